#include "relay_server.h"

#include "console.h"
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
    pool_.start(new OrderTask(descriptor, settings_));
}

void RelayServer::on_accept_error(QAbstractSocket::SocketError)
{
    console::print_line(QStringLiteral("Server failed to accept connection - %1").arg(errorString()));
    pauseAccepting();
    QTimer::singleShot(settings_.accept_retry_ms, this, [this] { resumeAccepting(); });
}
