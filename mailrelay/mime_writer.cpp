/*
 * Composes the report mail and pushes it piece by piece into a sink, so attachments are never held
 * whole in memory. Both public write() forms go through write_parts(), differing only in the
 * source that supplies each attachment: one opens the files itself, the other uses devices the
 * caller has opened. Header text is checked before the first byte is sent. Date and boundary are
 * fixed at construction, so they stay the same for each write.
 */
#include "mime_writer.h"

#include "attachment_file.h"
#include "mail_address.h"
#include "mime_encoding.h"

#include <QFile>
#include <QMimeDatabase>
#include <QRandomGenerator>

const QString MimeWriter::subject = QStringLiteral("Отчет");
const QString MimeWriter::html_body = QStringLiteral("<b>Отчет</b>");

MimeWriter::MimeWriter(const MailContent& content, const QDateTime& date, const QByteArray& boundary)
    : content_(content), date_(date), boundary_(boundary)
{
}

MimeWriter::MimeWriter(const MailContent& content)
    : MimeWriter(content, QDateTime::currentDateTime(), random_boundary())
{
}

// Fills the 24 bytes as six 32-bit values from the system generator. The resulting 48 hex digits
// can stand unquoted in the boundary parameter.
QByteArray MimeWriter::random_boundary()
{
    QByteArray random(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    return random.toHex();
}

QString MimeWriter::base_name(const QString& path)
{
    QString p = path;
    // Drops an ASCII drive prefix, so "C:report.pdf" becomes "report.pdf" even with no slash after
    // the colon.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() && p.at(0).unicode() < 0x80)
        p.remove(0, 2);
    // Both separators count whatever the platform. With neither present the index is -1 and the
    // whole name is kept.
    const int slash = qMax(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
    return p.mid(slash + 1);
}

QString MimeWriter::content_type_for(const QString& base_name)
{
    static const QString fallback = QStringLiteral("application/octet-stream");
    const QMimeDatabase db;
    // MatchExtension decides from the name alone, without reading the file; an unknown extension
    // ends in the fallback type.
    const QMimeType type = db.mimeTypeForFile(base_name, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : fallback;
}

bool MimeWriter::check_header_text(QString* error) const
{
    auto refuse = [&](const QString& what) {
        if (error)
            *error = what;
        return false;
    };
    // Line breaks are tested before control characters, which include them, so that the more exact
    // reason is reported.
    if (has_line_break(content_.from))
        return refuse(QStringLiteral("адрес отправителя содержит перевод строки"));
    if (has_line_break(content_.to))
        return refuse(QStringLiteral("адрес получателя содержит перевод строки"));
    if (has_control_character(content_.from))
        return refuse(QStringLiteral("адрес отправителя содержит управляющий символ"));
    if (has_control_character(content_.to))
        return refuse(QStringLiteral("адрес получателя содержит управляющий символ"));
    for (const QString& path : content_.files) {
        if (has_line_break(path))
            return refuse(QStringLiteral("имя вложения «%1» содержит перевод строки").arg(for_console(path)));
        if (has_control_character(path))
            return refuse(QStringLiteral("имя вложения содержит управляющий символ"));
    }
    return true;
}

QByteArray MimeWriter::headers() const
{
    QByteArray h = "Mime-Version: 1.0\r\n";
    h += "Date: " + mime::rfc5322_date(date_) + "\r\n";
    h += mime::address_header("From", content_.from);
    h += mime::address_header("To", content_.to);
    h += mime::unstructured_header("Subject", subject);
    return h;
}

// The blank line that ends the headers is not included; write_parts() adds it.
QByteArray MimeWriter::body_part_headers() const
{
    return "Content-Type: text/html; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n";
}

namespace {

QByteArray quoted_parameter(const QByteArray& name, const QString& value)
{
    QByteArray v = value.toUtf8();
    // Backslashes go first, so those added for quotes are not escaped again.
    v.replace('\\', "\\\\").replace('"', "\\\"");
    return name + "=\"" + v + '"';
}

// "Field: value; param" with the parameter moved to a continuation line when
// the line would pass the limit.
QByteArray with_parameter(const QByteArray& field_and_value, const QByteArray& parameter)
{
    // The limit is compared without the CRLF: 76 characters stay on one line, 77 move the
    // parameter to the next.
    const QByteArray one_line = field_and_value + "; " + parameter;
    if (one_line.size() <= mime::line_limit)
        return one_line + "\r\n";
    return field_and_value + ";\r\n " + parameter + "\r\n";
}

} // namespace

QByteArray MimeWriter::attachment_headers(const QString& path) const
{
    const QString name = base_name(path);
    QByteArray h = with_parameter("Content-Type: " + content_type_for(name).toLatin1(), quoted_parameter("name", name));
    h += with_parameter("Content-Disposition: attachment", quoted_parameter("filename", name));
    h += "Content-Transfer-Encoding: base64\r\n";
    return h;
}

// Sends one device through the base64 encoder, from its current position to its end. A read error
// fills `error`; a sink that returns false leaves it as write_parts() cleared it, so an empty text
// tells the caller that the sink stopped the write.
bool MimeWriter::stream_file(const QString& path, QIODevice* file, const Sink& sink, QString* error) const
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("вложение «%1»: %2").arg(for_console(path), why);
        return false;
    };
    mime::Base64Lines encoder;
    QByteArray chunk(file_chunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file->read(chunk.data(), chunk.size());
        if (n < 0)
            return refuse(QStringLiteral("ошибка чтения: %1").arg(file->errorString()));
        if (n == 0)
            break;
        // The array is a view of the chunk, not a copy, and its bytes hold only until the next
        // read. A short read may produce no full line, and then the sink is not called.
        const QByteArray lines = encoder.feed(QByteArray::fromRawData(chunk.constData(), static_cast<int>(n)));
        if (!lines.isEmpty() && !sink(lines))
            return false;
    }
    const QByteArray tail = encoder.finish();
    return tail.isEmpty() || sink(tail);
}

bool MimeWriter::write(const Sink& sink, QString* error) const
{
    // Declared outside the lambda so that the file stays open while it is streamed. Opening the
    // next one replaces it and closes the previous.
    std::unique_ptr<QFile> current;
    return write_parts(sink, [&](int index, QString* why) {
        current = attachment_file::open(content_.files.at(index), nullptr, why);
        return current.get();
    }, error);
}

bool MimeWriter::write(const Sink& sink, const QList<QIODevice*>& attachments, QString* error) const
{
    return write_parts(sink, [&](int index, QString* why) -> QIODevice* {
        // Devices match content_.files by index and remain the caller's; a short list or a null
        // entry fails at that attachment.
        if (index < attachments.size() && attachments.at(index))
            return attachments.at(index);
        *why = QStringLiteral("файл не открыт");
        return nullptr;
    }, error);
}

bool MimeWriter::write_parts(const Sink& sink, const Source& source, QString* error) const
{
    if (error)
        error->clear();
    if (!check_header_text(error))
        return false;
    const QByteArray body = mime::quoted_printable(html_body.toUtf8());
    // Without attachments the message is a single HTML part and the boundary is not used.
    if (content_.files.isEmpty())
        return sink(headers() + body_part_headers() + "\r\n" + body + "\r\n");

    const QByteArray delimiter = "--" + boundary_;
    QByteArray head = headers();
    head += "Content-Type: multipart/mixed;\r\n boundary=" + boundary_ + "\r\n\r\n";
    head += delimiter + "\r\n" + body_part_headers() + "\r\n" + body;
    if (!sink(head))
        return false;
    for (int i = 0; i < content_.files.size(); ++i) {
        const QString& path = content_.files.at(i);
        // The leading CRLF belongs to the delimiter, so the previous part needs no line break of
        // its own at its end.
        if (!sink("\r\n" + delimiter + "\r\n" + attachment_headers(path) + "\r\n"))
            return false;
        QString why;
        // The attachment is fetched after its headers have gone out, so a false result can follow
        // a partly sent message, and the caller must treat that output as incomplete.
        QIODevice* file = source(i, &why);
        if (!file) {
            if (error)
                *error = QStringLiteral("вложение «%1»: %2").arg(for_console(path), why);
            return false;
        }
        if (!stream_file(path, file, sink, error))
            return false;
    }
    // The two extra dashes mark the end of the last part.
    return sink("\r\n" + delimiter + "--\r\n");
}
