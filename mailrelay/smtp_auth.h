#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Which SMTP AUTH mechanism to use, whether it may run on the link, and the
// answers each one sends.
namespace smtp_auth {

enum class Mechanism { plain, login, cram_md5 };

// From the mechanisms listed after AUTH in the EHLO reply: CRAM-MD5 when
// listed; else LOGIN when listed without PLAIN; else PLAIN.
Mechanism choose(const QStringList& offered);

QByteArray name(Mechanism mechanism);

// localhost, 127.0.0.1 and ::1: a link that never leaves the machine.
bool is_local_server(const QString& server);

// PLAIN and LOGIN put the password itself on the wire, so they run only over
// an encrypted link or to this machine. CRAM-MD5 never sends the password.
bool permitted(Mechanism mechanism, bool encrypted, const QString& server, QString* error);

// The initial response of PLAIN (already base64).
QByteArray plain_response(const QString& user, const QString& password);

// The answer to a decoded CRAM-MD5 challenge (before base64): the user name,
// a blank and the hexadecimal HMAC-MD5 of the challenge keyed by the password.
QByteArray cram_md5_response(const QString& user, const QString& password, const QByteArray& challenge);

} // namespace smtp_auth
