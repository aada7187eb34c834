#pragma once

#include "mail_order.h"
#include "relay_settings.h"
#include "smtp_reply.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QList>
#include <QSslSocket>
#include <QString>
#include <QStringList>

class MimeWriter;

// Sends one mail over one SMTP connection, blocking, in the thread that owns
// it. Every step waits at most the step time-out, so a silent server cannot
// hold an order forever.
class SmtpSession
{
public:
    explicit SmtpSession(const RelaySettings& settings);

    // False with a description of the failed step. The password never
    // appears in the description.
    bool send(const MailOrder& order, QString* error);

    static constexpr qint64 write_buffer_limit = 256 * 1024;

private:
    using Reply = SmtpReply;

    void use_tls_configuration();
    bool connect_to(const QString& server, quint16 port);
    bool read_line(QByteArray* line, const QDeadlineTimer& deadline);
    bool read_reply(Reply* reply);
    bool write_bytes(const QByteArray& bytes);
    bool command(const QByteArray& line, const QString& step, std::initializer_list<int> accepted,
                 Reply* reply = nullptr);
    bool greet();
    bool start_tls();
    bool authenticate(const QString& server, const QString& user, const QString& password);
    bool transmit(const MimeWriter& writer, const QList<QIODevice*>& attachments);
    void quit();
    bool fail(const QString& what);
    bool socket_failure(const QString& step);

    const RelaySettings& settings_;
    QSslSocket socket_;
    QStringList extensions_;
    QStringList auth_mechanisms_;
    QString error_;
};
