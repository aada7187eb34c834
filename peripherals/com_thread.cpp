/*
 * Exchanges requests and answers with a serial port on a thread of its own, reporting results as
 * signals. New requests enter the queue at the front and are taken from the back, so they leave in
 * the order they came. One mutex guards the queue, the port name, the limits and the flags; run()
 * copies what it needs under it and does the port work with it released. The first transaction
 * starts the thread, which then sleeps between requests until the destructor asks it to quit.
 */
#include "com_thread.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSerialPort>
#include <QTime>

namespace {

bool open_for_reading_and_writing(QSerialPort &port, QSerialPort::SerialPortError *code, QString *reason)
{
    if (port.open(QIODevice::ReadWrite))
        return true;
    *code = port.error();
    *reason = port.errorString();
    return false;
}

} // namespace

ComThread::ComThread() : portOpener(open_for_reading_and_writing) {}

ComThread::~ComThread()
{
    {
        // Set under the mutex, so run() cannot miss the wake between checking the flag and
        // waiting. The lock is dropped before wait(), because run() needs it to finish.
        QMutexLocker lock(&mutex);
        quitRequested = true;
        condition.wakeAll();
    }
    wait();
}

void ComThread::transaction(const QString &name)
{
    // The builder must already hold the frame to send.
    QMutexLocker lock(&mutex);
    portName = name;
    connectCommand = builder.connectCommand;
    requestQueue.prepend(builder.frame);
    if (!isRunning())
        start(QThread::InheritPriority);
    else
        condition.wakeOne();
}

void ComThread::requestTrim()
{
    // Only a flag: run() trims when it next takes a request.
    QMutexLocker lock(&mutex);
    trimRequested = true;
}

void ComThread::setAnswerLimits(int maxMs, int maxBytes)
{
    QMutexLocker lock(&mutex);
    answerMaxMs = maxMs;
    answerMaxBytes = maxBytes;
}

int ComThread::pendingRequests()
{
    QMutexLocker lock(&mutex);
    return requestQueue.size();
}

void ComThread::setPortOpener(serial_port_opener opener)
{
    // An empty opener restores the default. run() copies the opener before each opening, so a port
    // already open is unaffected.
    QMutexLocker lock(&mutex);
    portOpener = opener ? std::move(opener) : serial_port_opener(open_for_reading_and_writing);
}

bool ComThread::quitting()
{
    QMutexLocker lock(&mutex);
    return quitRequested;
}

void ComThread::pause(int ms)
{
    // Sleeps in slices of at most 20 ms, so a quit cuts a long pause short.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !quitting())
        msleep(qMin<qint64>(20, ms - clock.elapsed()));
}

void ComThread::run()
{
    // Created inside run(), so the port belongs to the thread that uses it.
    QSerialPort port;
    QString inUse;
    {
        QMutexLocker lock(&mutex);
        inUse = portName;
    }
    for (;;) {
        if (quitting())
            break;
        if (!port.isOpen()) {
            port.setPortName(inUse);
            serial_port_opener open;
            {
                QMutexLocker lock(&mutex);
                open = portOpener;
            }
            QSerialPort::SerialPortError code = QSerialPort::NoError;
            QString reason;
            // A failed opening does not end the cycle: the requests below then fail their write,
            // are reported as timeouts and are dropped.
            if (!open(port, &code, &reason)) {
                emit error(QStringLiteral("Can't open %1, error code 111 %2").arg(inUse).arg(int(code)));
                if (!inUse.isEmpty())
                    emit portOpenFailed(inUse, int(code), reason);
            }
        }
        for (;;) {
            QByteArray req;
            QByteArray connectFrame;
            int maxMs = 0;
            int maxBytes = 0;
            {
                QMutexLocker lock(&mutex);
                if (quitRequested || requestQueue.isEmpty())
                    break;
                if (trimRequested) {
                    // The oldest requests sit at the back, so trimming drops those and keeps the
                    // newest.
                    while (requestQueue.size() > kept_after_trim)
                        requestQueue.removeLast();
                    trimRequested = false;
                }
                req = requestQueue.takeLast();
                connectFrame = connectCommand;
                maxMs = answerMaxMs;
                maxBytes = answerMaxBytes;
            }
            bool broken = false;
            const bool written = port.isOpen() && port.write(req) == req.size() && port.waitForBytesWritten(write_wait_ms);
            if (!written) {
                emit timeout(QStringLiteral("Wait write request timeout %1")
                                 .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
                if (port.isOpen())
                    port.clear(QSerialPort::Output);
            } else if (port.waitForReadyRead(50)) {
                emit needrestarttimer();
                QByteArray answer = port.read(maxBytes);
                QElapsedTimer clock;
                clock.start();
                // The answer is complete after 20 ms of silence, at maxBytes, or once maxMs has
                // passed.
                while (answer.size() < maxBytes && clock.elapsed() < maxMs && !quitting() && port.waitForReadyRead(20))
                    answer += port.read(maxBytes - answer.size());
                // Whatever else a streaming device sent is not this answer.
                port.clear(QSerialPort::Input);
                // The text stops at the first zero byte: the bytes O, K, 0, X give "OK".
                const int zero = answer.indexOf('\0');
                emit response(QString::fromUtf8(zero < 0 ? answer : answer.left(zero)));
            } else {
                {
                    QMutexLocker lock(&mutex);
                    // Back at the end it was taken from, the request is tried again before the
                    // others. When the count reaches its bound, it is dropped with the whole
                    // queue.
                    requestQueue.append(req);
                    if (++readTimeoutCount >= read_timeouts_before_reset) {
                        readTimeoutCount = 0;
                        requestQueue.clear();
                        broken = true;
                    }
                }
                if (broken) {
                    emit error(QStringLiteral("3 times read timeout"));
                    emit response(QStringLiteral("3 times read timeout "));
                    port.close();
                }
            }
            // The connect command is followed by a pause before the next request, whether or not
            // it was answered.
            if (!connectFrame.isEmpty() && req == connectFrame)
                pause(200);
            // Later requests wait for the next cycle, which opens the port again.
            if (broken)
                break;
        }
        QMutexLocker lock(&mutex);
        // Checked again after each wake, since a wait can end with nothing queued.
        while (requestQueue.isEmpty() && !quitRequested)
            condition.wait(&mutex);
        if (portName != inUse) {
            inUse = portName;
            // Callers need not wait for the mutex while the port closes; the next cycle opens the
            // new name.
            lock.unlock();
            port.close();
        }
    }
    port.close();
}
