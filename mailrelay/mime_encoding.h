#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The encodings of an Internet mail message (RFC 2045, 2047, 5322).
namespace mime {

constexpr int line_limit = 76;

// Quoted-printable of UTF-8 text: line breaks of the text become CRLF, other
// lines are broken softly so none exceeds 76 characters.
QByteArray quoted_printable(const QByteArray& text);

// "Name: value" as one or more CRLF-ended lines folded near 76 characters.
// Non-ASCII text travels as UTF-8 Q-encoded words.
QByteArray unstructured_header(const QByteArray& name, const QString& value);

// An address header: a display name is encoded or quoted as needed, the
// address itself stays as written.
QByteArray address_header(const QByteArray& name, const QString& value);

// The date in the RFC 5322 form with a numeric zone offset.
QByteArray rfc5322_date(const QDateTime& when);

// Base64 in lines of 76 characters, fed in pieces of any size.
class Base64Lines
{
public:
    QByteArray feed(const QByteArray& bytes);
    QByteArray finish();

private:
    QByteArray pending_;
};

} // namespace mime
