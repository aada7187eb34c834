#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTcpSocket;

// The workstation's side of the mail relay (sendrik): starts the relay beside
// the executable with a fresh access token and hands it one mail order per
// loopback connection. The relay accepts only orders carrying that token, so
// no other local program can send mail through it.
class post_client : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 default_relay_port = 8081;
    static constexpr int connect_wait_ms = 300;

    // Ends the relay an earlier client started and starts a new one that
    // listens on relay_port (tests choose a free one).
    explicit post_client(QObject *parent = nullptr, quint16 relay_port = default_relay_port);
    // Ends the relay this client started: left running it would hold the
    // port with a token no later start knows.
    ~post_client() override;

    // Whether the latest send reached the relay; true until a send fails.
    // False from the start when the relay's port was held by a program this
    // one did not start (then nothing is sent).
    bool is_connected() const { return relay_reachable; }
    bool relay_port_held_by_stranger() const { return port_held_by_stranger; }

    // The relay program beside the executable.
    static QString relay_program();
    // The order as written on the wire: indented JSON and one line feed.
    static QByteArray mail_order(const QStringList &images, const QString &to, const QString &from,
                                 const QString &serv, const QString &port, const QString &pass,
                                 const QByteArray &token);

    quint16 relay_port() const { return port; }
    qint64 relay_pid() const { return pid; }

public slots:
    // Ends the relay started by this program, by the id the launcher
    // remembers.
    void killSendrik();
    // Writes one mail order to the relay; false when the relay was not
    // reachable within connect_wait_ms or the order could not be written.
    bool sendEmail(QStringList images, QString to, QString from, QString serv, QString port, QString pass);

private:
    void start_relay();

    QPointer<QTcpSocket> socket;
    bool relay_reachable = true;
    bool port_held_by_stranger = false;
    quint16 port;
    QByteArray token;
    qint64 pid = 0;
};
