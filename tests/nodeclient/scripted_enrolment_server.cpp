/*
 * Plays the server's side of an exchange on the loopback address from a prepared script. Bytes
 * from the first connection gather in a buffer, are cut into messages, and the n-th message starts
 * the n-th step, whose chunks go out one per timer shot. Sockets and timers work through the event
 * loop of the owning thread, so a test must keep that loop turning while the client runs.
 */
#include "scripted_enrolment_server.h"

#include <QTcpSocket>
#include <QTimer>

ScriptedEnrolmentServer::ScriptedEnrolmentServer(QObject *parent) : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &ScriptedEnrolmentServer::accept_connection);
}

bool ScriptedEnrolmentServer::listen()
{
    return server.listen(QHostAddress::LocalHost, 0);
}

QList<quint8> ScriptedEnrolmentServer::received_codes() const
{
    QList<quint8> codes;
    // Taking the first byte needs no size check, because read_client stores only messages of
    // length 1 or more.
    for (const QByteArray &message : messages)
        codes << static_cast<quint8>(message.at(0));
    return codes;
}

QByteArray ScriptedEnrolmentServer::length_only(qint32 length)
{
    const quint32 bits = static_cast<quint32>(length);
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>((bits >> shift) & 0xff));
    return bytes;
}

QByteArray ScriptedEnrolmentServer::frame(quint8 code, const QByteArray &text)
{
    return length_only(1 + text.size()) + static_cast<char>(code) + text;
}

void ScriptedEnrolmentServer::accept_connection()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        ++connectionCount;
        socket->setParent(this);
        if (peer) {
            socket->abort();
            continue;
        }
        peer = socket;
        connect(socket, &QIODevice::readyRead, this, &ScriptedEnrolmentServer::read_client);
    }
}

void ScriptedEnrolmentServer::read_client()
{
    buffer += peer->readAll();
    while (buffer.size() >= 4) {
        const auto *b = reinterpret_cast<const uchar *>(buffer.constData());
        const qint32 length = static_cast<qint32>(b[0] | (b[1] << 8) | (b[2] << 16) | (quint32(b[3]) << 24));
        // An incomplete frame waits here for the next readyRead; a length of zero or less stays in
        // the buffer and stops all further cutting.
        if (length <= 0 || buffer.size() < 4 + length)
            break;
        messages << buffer.mid(4, length);
        buffer.remove(0, 4 + length);
        const int index = messages.size() - 1;
        if (index < script.size())
            play(script.at(index), 0);
    }
}

void ScriptedEnrolmentServer::play(const ServerStep &step, int chunk)
{
    if (!peer)
        return;
    if (chunk < step.chunks.size()) {
        peer->write(step.chunks.at(chunk));
        peer->flush();
        // With close set, the last chunk schedules one more call, so two chunks go out at 0 and
        // 150 ms and the disconnect follows at about 300.
        if (chunk + 1 < step.chunks.size() || step.close)
            QTimer::singleShot(step.gapMs, this, [this, step, chunk] { play(step, chunk + 1); });
        return;
    }
    if (!step.flood.isEmpty()) {
        connect(peer, &QTcpSocket::bytesWritten, this, [this, flood = step.flood] { keep_flooding(flood); });
        keep_flooding(step.flood);
        return;
    }
    if (step.close)
        peer->disconnectFromHost();
}

void ScriptedEnrolmentServer::keep_flooding(const QByteArray &bytes)
{
    // A few pieces queued at a time: the flood is as fast as the client
    // reads, without this process buffering without end.
    while (peer && peer->state() == QAbstractSocket::ConnectedState && peer->bytesToWrite() < 4 * bytes.size()) {
        peer->write(bytes);
        floodedBytes += bytes.size();
    }
}
