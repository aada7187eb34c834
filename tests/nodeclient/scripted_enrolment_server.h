#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

// What the server does after the client's n-th message: writes the chunks
// one by one (gapMs apart, so each arrives in a read of its own) and then,
// when asked, closes the connection. A step without chunks is silence.
struct ServerStep
{
    QList<QByteArray> chunks;
    bool close = false;
    int gapMs = 150;
    // When set, written again and again after the chunks, as fast as the
    // client takes it, until the connection ends.
    QByteArray flood;
};

// A stand-in for the central enrolment server on the loopback address. It
// takes the client's frames apart with its own few lines, so a fault of the
// client's codec cannot hide behind the same fault here.
class ScriptedEnrolmentServer : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedEnrolmentServer(QObject *parent = nullptr);

    bool listen();
    quint16 port() const { return server.serverPort(); }

    void set_script(const QList<ServerStep> &steps) { script = steps; }

    // The client's messages so far: code byte and text.
    const QList<QByteArray> &received() const { return messages; }
    QList<quint8> received_codes() const;
    int connections() const { return connectionCount; }
    // Bytes of a flood written so far.
    qint64 flooded() const { return floodedBytes; }

    // A frame built by hand: little-endian signed length, code, text.
    static QByteArray frame(quint8 code, const QByteArray &text = {});
    static QByteArray length_only(qint32 length);

private:
    void accept_connection();
    void read_client();
    void play(const ServerStep &step, int chunk);
    void keep_flooding(const QByteArray &bytes);

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray buffer;
    QList<ServerStep> script;
    QList<QByteArray> messages;
    int connectionCount = 0;
    qint64 floodedBytes = 0;
};
