#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <functional>

// A small SMTP server on a loopback address, run by the test's event loop.
// It speaks plain SMTP, offers STARTTLS, or starts TLS on connect, checks
// AUTH PLAIN, LOGIN and CRAM-MD5 against one account, and keeps what each
// session received.
class FakeSmtpServer : public QTcpServer
{
    Q_OBJECT
public:
    enum class Tls { none, starttls, on_connect };

    struct Options
    {
        Tls tls = Tls::none;
        QStringList mechanisms; // listed after AUTH; empty lists no AUTH
        QString user = QStringLiteral("doctor@clinic.test");
        QString password = QStringLiteral("s3cret-Пароль");
        bool silent = false; // accepts, never greets
        // Runs when a client says hello, before the answer: the client has
        // been greeted and waits, and whatever it prepared before dialling
        // is settled by then.
        std::function<void()> on_hello;
    };

    struct Session
    {
        QList<QByteArray> commands; // every command line, as received
        QByteArray received;        // every byte after TLS, commands and data
        bool used_starttls = false;
        QByteArray auth_mechanism;
        bool auth_ok = false;
        bool encrypted_at_auth = false;
        QByteArray mail_from;
        QList<QByteArray> recipients;
        QByteArray message; // the data with dot-stuffing undone
        bool message_complete = false;
        bool ended = false;
    };

    FakeSmtpServer(const Options& options, const QSslCertificate& certificate, const QSslKey& key,
                   QObject* parent = nullptr);
    ~FakeSmtpServer() override;

    bool start(const QHostAddress& address = QHostAddress::LocalHost);

    const QList<Session>& sessions() const { return sessions_; }
    // The first session that greeted with EHLO or HELO, or an empty one.
    // Other tests running at the same time pick free loopback ports too, and
    // a stray connection of theirs can reach this server before the relay.
    const Session& smtp_client_session() const;
    int completed_messages() const;
    int connection_count() const { return sessions_.size(); }

signals:
    void message_received();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    class Connection;
    Options options_;
    QSslCertificate certificate_;
    QSslKey key_;
    QList<Session> sessions_;
};
