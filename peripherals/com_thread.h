#pragma once

#include "frame_builder.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSerialPort>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>

// Opens the port thread's serial port; on failure gives the port's error
// code and the system's reason. Tests put a port that refuses in its place.
using serial_port_opener =
    std::function<bool(QSerialPort &port, QSerialPort::SerialPortError *code, QString *reason)>;

// The light controller's port thread. Request frames queue up (newest at the
// front) and go out oldest first, each followed by a short wait for the
// controller's answer; a silent request is sent again at once, and the third
// read time-out empties the queue and closes the port. The serial port
// object lives in this thread only.
class ComThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kept_after_trim = 20;
    static constexpr int read_timeouts_before_reset = 3;
    // The controller answers quickly; the builder's 500 ms is only a ceiling.
    static constexpr int write_wait_ms = 50;

    ComThread();
    ~ComThread() override;

    // Written by the GUI thread; the port thread only sees copies.
    FrameBuilder builder;

    // Queues the builder's frame for the port and wakes (or starts) the thread.
    void transaction(const QString &portName);
    // Drops all but the newest requests before the next one is sent.
    void requestTrim();

    // An answer is read for at most this long and this many bytes, so a
    // device that keeps streaming cannot hold the thread.
    void setAnswerLimits(int maxMs, int maxBytes);
    int pendingRequests();
    void setPortOpener(serial_port_opener opener);

signals:
    void request(QString s);
    void response(QString s);
    void error(QString s);
    void timeout(QString s);
    void comportthreadisfinished();
    void needrestarttimer();
    // A named port that exists could not be opened: every request to it is
    // dropped until it can.
    void portOpenFailed(QString portName, int code, QString reason);

protected:
    void run() override;

private:
    bool quitting();
    void pause(int ms);

    QMutex mutex;
    QWaitCondition condition;
    QString portName;
    QList<QByteArray> requestQueue;
    bool trimRequested = false;
    bool quitRequested = false;
    QByteArray connectCommand;
    int answerMaxMs = 500;
    int answerMaxBytes = 4096;
    serial_port_opener portOpener;
    // The port thread's own.
    int readTimeoutCount = 0;
};
