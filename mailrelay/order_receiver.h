#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

// Reads one order from its connection until the peer ends its side. A peer
// that goes silent for the idle time, or sends more than an order can hold,
// is dropped.
class OrderReceiver
{
public:
    enum class Outcome { complete, read_error, idle, too_large };

    OrderReceiver(QTcpSocket* socket, int idle_ms, qint64 max_bytes);

    Outcome receive();
    const QByteArray& bytes() const { return bytes_; }
    QString error() const { return error_; }

    static constexpr int chunk_size = 1024;

private:
    QTcpSocket* socket_;
    int idle_ms_;
    qint64 max_bytes_;
    QByteArray bytes_;
    QString error_;
};
