#pragma once

#include "relay_settings.h"

#include <QTcpServer>
#include <QThreadPool>

// Listens on the loopback address and hands each connection to a task of
// its own. A failed accept is reported and accepting resumes after a pause,
// so one bad moment (too many open files) does not end the service.
class RelayServer : public QTcpServer
{
    Q_OBJECT
public:
    // Orders beyond this many at once wait in the pool's queue; the kernel
    // holds their bytes meanwhile.
    static constexpr int max_parallel_orders = 64;

    explicit RelayServer(const RelaySettings& settings, QObject* parent = nullptr);
    ~RelayServer() override;

    bool start(QString* error);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void on_accept_error(QAbstractSocket::SocketError error);

    const RelaySettings& settings_;
    QThreadPool pool_;
};
