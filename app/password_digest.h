#pragma once

#include <QString>

// The form in which user passwords are stored and compared: the lowercase
// hexadecimal MD5 of the UTF-8 bytes of the password followed directly by the
// login (32 characters). Stored rows and other stations depend on this exact
// rule, so it must never change.
QString password_digest(const QString &password, const QString &login);

// True when the text has the shape of a digest (32 lowercase hex digits).
bool is_password_digest(const QString &text);
