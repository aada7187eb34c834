#pragma once

#include "relay_settings.h"

#include <QList>
#include <QTcpServer>
#include <QThreadPool>

class OrderConnection;

// Listens on the loopback address. Orders are read in the server's thread,
// every connection at once and each against its own deadlines, so a peer
// that sends nothing or dribbles holds no other order back; each whole order
// is then decoded and sent by a task of its own. A failed accept is reported
// and accepting resumes after a pause, so one bad moment (too many open
// files) does not end the service.
class RelayServer : public QTcpServer
{
    Q_OBJECT
public:
    // Orders beyond this many at once wait in the pool's queue.
    static constexpr int max_parallel_orders = 64;
    // Connections still being read; a new one beyond this drops the oldest,
    // which has had the longest to send its order.
    static constexpr int max_open_connections = 256;

    explicit RelayServer(const RelaySettings& settings, QObject* parent = nullptr);
    ~RelayServer() override;

    bool start(QString* error);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void on_accept_error(QAbstractSocket::SocketError error);
    void on_order_read(OrderConnection* connection, const QByteArray& order, bool whole);

    const RelaySettings& settings_;
    QThreadPool pool_;
    // In the order they were accepted.
    QList<OrderConnection*> reading_;
};
