#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A reader of the mails the relay writes, independent of its writer: enough
// MIME to check what a mail client would show.
struct ParsedPart
{
    QMap<QByteArray, QByteArray> headers; // lower-case name -> unfolded value
    QByteArray body;                      // as transmitted
    QByteArray decoded;                   // after its transfer encoding

    QByteArray header(const char* name) const { return headers.value(QByteArray(name).toLower()); }
    QByteArray media_type() const; // "image/jpeg", without parameters
    QString parameter(const char* header_name, const char* parameter_name) const;
};

struct ParsedMail
{
    ParsedPart top;
    QList<ParsedPart> parts; // empty for a single-part mail
    QStringList problems;    // malformed pieces: overlong lines, bad encodings

    QString subject() const;
};

ParsedMail parse_mail(const QByteArray& message);

// RFC 2047 words of a header value decoded to text.
QString decode_encoded_words(const QByteArray& value);
QByteArray decode_quoted_printable(const QByteArray& body, QStringList* problems);
