/*
 * Collects an order by blocking reads on a socket: it drains what is buffered, then waits for more
 * within what is left of the idle time, until the peer ends or a limit is hit. The outcome tells
 * which; the bytes gathered so far stay available in each case.
 */
#include "order_receiver.h"

#include <QElapsedTimer>

OrderReceiver::OrderReceiver(QTcpSocket* socket, int idle_ms, qint64 max_bytes)
    : socket_(socket), idle_ms_(idle_ms), max_bytes_(max_bytes)
{
}

OrderReceiver::Outcome OrderReceiver::receive()
{
    char chunk[chunk_size];
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        const qint64 n = socket_->read(chunk, sizeof chunk);
        if (n > 0) {
            if (bytes_.size() + n > max_bytes_) {
                error_ = QStringLiteral("заказ больше %1 байт, соединение закрыто").arg(max_bytes_);
                return Outcome::too_large;
            }
            bytes_.append(chunk, static_cast<int>(n));
            // The limit is on silence, so each piece of data starts it afresh.
            idle.restart();
            continue;
        }
        // Nothing buffered. A socket no longer connected has delivered all it
        // will: its end of stream, or an error.
        if (n < 0 || socket_->state() != QAbstractSocket::ConnectedState) {
            const auto error = socket_->error();
            if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::UnknownSocketError)
                return Outcome::complete;
            error_ = socket_->errorString();
            return Outcome::read_error;
        }
        const qint64 left = idle_ms_ - idle.elapsed();
        if (left <= 0) {
            error_ = QStringLiteral("нет данных %1 мс, соединение закрыто").arg(idle_ms_);
            return Outcome::idle;
        }
        // The result can be ignored: the next round finds data, the end of the connection or no
        // time left.
        socket_->waitForReadyRead(static_cast<int>(left));
    }
}
