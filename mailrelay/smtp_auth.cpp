/*
 * Picks an SMTP AUTH mechanism from the server's offer, decides whether the link may carry it and
 * forms the client's answers, all without keeping state. The session calls choose first, puts the
 * result to permitted before any credentials go out, and builds a response after that.
 */
#include "smtp_auth.h"

#include <QMessageAuthenticationCode>

namespace smtp_auth {

namespace {

bool listed(const QStringList& offered, const char* mechanism)
{
    for (const QString& m : offered)
        if (m.compare(QLatin1String(mechanism), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

Mechanism choose(const QStringList& offered)
{
    if (listed(offered, "CRAM-MD5"))
        return Mechanism::cram_md5;
    if (listed(offered, "LOGIN") && !listed(offered, "PLAIN"))
        return Mechanism::login;
    // Also the answer when nothing known is offered, an empty list included; the server's reply to
    // AUTH PLAIN then settles the matter.
    return Mechanism::plain;
}

QByteArray name(Mechanism mechanism)
{
    switch (mechanism) {
    case Mechanism::cram_md5: return "CRAM-MD5";
    case Mechanism::login: return "LOGIN";
    case Mechanism::plain: break;
    }
    return "PLAIN";
}

bool is_local_server(const QString& server)
{
    return server == QLatin1String("localhost") || server == QLatin1String("127.0.0.1")
           || server == QLatin1String("::1");
}

bool permitted(Mechanism mechanism, bool encrypted, const QString& server, QString* error)
{
    if (mechanism == Mechanism::cram_md5 || encrypted || is_local_server(server))
        return true;
    if (error)
        *error = QStringLiteral("AUTH %1 по незашифрованному соединению с %2 отклонён: пароль не отправлен")
                     .arg(QString::fromLatin1(name(mechanism)), server);
    return false;
}

QByteArray plain_response(const QString& user, const QString& password)
{
    // The NUL bytes are built by count because a "\0" literal would read as an empty string. User
    // "a" with password "b" gives the bytes 0, a, 0, b, sent as "AGEAYg==".
    return (QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8()).toBase64();
}

QByteArray cram_md5_response(const QString& user, const QString& password, const QByteArray& challenge)
{
    const QByteArray digest =
        QMessageAuthenticationCode::hash(challenge, password.toUtf8(), QCryptographicHash::Md5).toHex();
    return user.toUtf8() + ' ' + digest;
}

} // namespace smtp_auth
