/*
 * Accepts connections, lets an OrderConnection read each one, and hands whole orders to the thread
 * pool. The list of connections being read belongs to the server's thread; tasks get their own
 * order bytes but share the settings by reference.
 */
#include "relay_server.h"

#include "console.h"
#include "order_connection.h"
#include "order_task.h"

#include <QTimer>

RelayServer::RelayServer(const RelaySettings& settings, QObject* parent)
    : QTcpServer(parent), settings_(settings)
{
    pool_.setMaxThreadCount(max_parallel_orders);
    connect(this, &QTcpServer::acceptError, this, &RelayServer::on_accept_error);
}

RelayServer::~RelayServer()
{
    qDeleteAll(reading_);
    reading_.clear();
    // Queued and running tasks still refer to the settings, so the server waits for them.
    pool_.waitForDone();
}

bool RelayServer::start(QString* error)
{
    if (listen(QHostAddress::LocalHost, settings_.listen_port))
        return true;
    *error = errorString();
    return false;
}

void RelayServer::incomingConnection(qintptr descriptor)
{
    // drop() emits finished() before it returns, and on_order_read takes the oldest out of the
    // list, so 256 becomes 255 before the new one is added.
    if (reading_.size() >= max_open_connections)
        reading_.first()->drop(QStringLiteral("открыто %1 соединений, самое давнее закрыто").arg(max_open_connections));
    auto* connection = new OrderConnection(descriptor, settings_, this);
    reading_.append(connection);
    connect(connection, &OrderConnection::finished, this, &RelayServer::on_order_read);
}

void RelayServer::on_order_read(OrderConnection* connection, const QByteArray& order, bool whole)
{
    reading_.removeOne(connection);
    if (whole)
        pool_.start(new OrderTask(order, settings_));
}

void RelayServer::on_accept_error(QAbstractSocket::SocketError)
{
    console::print_line(QStringLiteral("Server failed to accept connection - %1").arg(errorString()));
    pauseAccepting();
    QTimer::singleShot(settings_.accept_retry_ms, this, [this] { resumeAccepting(); });
}
