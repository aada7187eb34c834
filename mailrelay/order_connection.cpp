#include "order_connection.h"

#include "console.h"

OrderConnection::OrderConnection(qintptr descriptor, const RelaySettings& settings, QObject* parent)
    : QObject(parent)
{
    // A coarse timer may end a 30 s limit up to 1.5 s early.
    idle_.setTimerType(Qt::PreciseTimer);
    deadline_.setTimerType(Qt::PreciseTimer);
    idle_.setSingleShot(true);
    idle_.setInterval(settings.idle_ms);
    deadline_.setSingleShot(true);
    deadline_.setInterval(settings.read_deadline_ms);
    const int idle_ms = settings.idle_ms;
    const int deadline_ms = settings.read_deadline_ms;
    connect(&idle_, &QTimer::timeout, this,
            [this, idle_ms] { refuse(QStringLiteral("нет данных %1 мс, соединение закрыто").arg(idle_ms)); });
    connect(&deadline_, &QTimer::timeout, this, [this, deadline_ms] {
        refuse(QStringLiteral("заказ не получен целиком за %1 мс, соединение закрыто").arg(deadline_ms));
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &OrderConnection::read_available);
    connect(&socket_, &QTcpSocket::disconnected, this, &OrderConnection::on_ended);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (socket_.state() == QAbstractSocket::UnconnectedState)
            on_ended();
    });
    if (!socket_.setSocketDescriptor(descriptor)) {
        console::print_line(QStringLiteral("Read error - %1").arg(socket_.errorString()));
        // Reported once the server has connected to finished().
        QTimer::singleShot(0, this, [this] {
            if (!done_) {
                done_ = true;
                emit finished(this, QByteArray(), false);
                deleteLater();
            }
        });
        return;
    }
    idle_.start();
    deadline_.start();
    // Bytes that came with the connection are read at the first turn of the loop.
    QTimer::singleShot(0, this, &OrderConnection::read_available);
}

void OrderConnection::read_available()
{
    if (done_)
        return;
    const QByteArray piece = socket_.readAll();
    if (piece.isEmpty()) {
        if (socket_.state() != QAbstractSocket::ConnectedState)
            on_ended();
        return;
    }
    if (bytes_.size() + piece.size() > RelaySettings::max_order_bytes) {
        refuse(QStringLiteral("заказ больше %1 байт, соединение закрыто").arg(RelaySettings::max_order_bytes));
        return;
    }
    bytes_.append(piece);
    idle_.start();
}

void OrderConnection::on_ended()
{
    if (done_)
        return;
    done_ = true; // closing the socket below reports its end again
    // Whatever the peer wrote before it ended is still buffered.
    const QByteArray rest = socket_.readAll();
    if (bytes_.size() + rest.size() > RelaySettings::max_order_bytes) {
        done_ = false;
        refuse(QStringLiteral("заказ больше %1 байт, соединение закрыто").arg(RelaySettings::max_order_bytes));
        return;
    }
    bytes_.append(rest);
    const auto error = socket_.error();
    if (error != QAbstractSocket::RemoteHostClosedError && error != QAbstractSocket::UnknownSocketError)
        // What arrived before the error is still decoded and, if whole, sent.
        console::print_line(QStringLiteral("Read error - %1").arg(socket_.errorString()));
    socket_.close();
    console::print_line(QStringLiteral("READ  %1 bytes").arg(bytes_.size()));
    finish(true);
}

void OrderConnection::drop(const QString& reason)
{
    refuse(reason);
}

void OrderConnection::refuse(const QString& reason)
{
    if (done_)
        return;
    done_ = true; // aborting the socket reports its end again
    // A half-received order is never sent.
    console::print_line(QStringLiteral("Read error - %1").arg(reason));
    socket_.abort();
    console::print_line(QStringLiteral("READ  %1 bytes").arg(bytes_.size()));
    console::print_line(QStringLiteral("err заказ не принят"));
    finish(false);
}

void OrderConnection::finish(bool whole)
{
    idle_.stop();
    deadline_.stop();
    emit finished(this, whole ? bytes_ : QByteArray(), whole);
    deleteLater();
}
