#pragma once

#include "relay_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

// Reads one order from its connection, in the server's thread and without
// blocking it, until the peer ends its side. A peer that goes silent for
// the idle time, takes longer than the read deadline in all, or sends more
// than an order can hold is dropped; meanwhile every other connection is
// served, so idle or slow peers hold no order back.
class OrderConnection : public QObject
{
    Q_OBJECT
public:
    OrderConnection(qintptr descriptor, const RelaySettings& settings, QObject* parent = nullptr);

    // Drops the connection unheard (the relay needs its place).
    void drop(const QString& reason);

signals:
    // Emitted once: the bytes of a whole order (also what arrived before a
    // read error), or nothing when the order is not to be sent. The
    // connection deletes itself afterwards.
    void finished(OrderConnection* connection, const QByteArray& order, bool whole);

private:
    void read_available();
    void on_ended();
    void refuse(const QString& reason);
    void finish(bool whole);

    QTcpSocket socket_;
    QTimer idle_;
    QTimer deadline_;
    QByteArray bytes_;
    bool done_ = false;
};
