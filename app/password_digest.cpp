/*
 * Hashes the password joined with the login, so one password gives different digests for different
 * logins, while the shape check cannot tell whose digest a text is.
 */
#include "password_digest.h"

#include <QCryptographicHash>

QString password_digest(const QString &password, const QString &login)
{
    const QByteArray bytes = (password + login).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool is_password_digest(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Uppercase A to F fails the check.
        const bool hex = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        if (!digit && !hex)
            return false;
    }
    return true;
}
