#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What the relay mails: always the same subject and HTML body, from and to
// the order's addresses, with the order's files attached in their order.
struct MailContent
{
    QString from;
    QString to;
    QStringList files;
};

// Writes the mail as a MIME message. Attachments are opened only while the
// message is written and streamed through base64 in chunks, never loaded
// whole.
class MimeWriter
{
public:
    // Takes each piece of the message; false stops the writing.
    using Sink = std::function<bool(const QByteArray&)>;

    static const QString subject;
    static const QString html_body;
    static constexpr int file_chunk = 57 * 1024;

    MimeWriter(const MailContent& content, const QDateTime& date, const QByteArray& boundary);
    explicit MimeWriter(const MailContent& content);

    // Refuses header text (addresses, attachment names) with a line break or
    // another control character.
    bool check_header_text(QString* error) const;

    // False on a sink failure (error left empty) or on an attachment that is
    // no readable regular file (error names the file). Each listed file is
    // opened while its part is written.
    bool write(const Sink& sink, QString* error) const;

    // The same with the attachments read from files the caller opened and
    // checked, one for each listed file, in their order; the listed names
    // only name the parts.
    bool write(const Sink& sink, const QList<QIODevice*>& attachments, QString* error) const;

    static QByteArray random_boundary();
    static QString base_name(const QString& path);
    static QString content_type_for(const QString& base_name);

private:
    QByteArray headers() const;
    QByteArray body_part_headers() const;
    QByteArray attachment_headers(const QString& path) const;
    // The attachment of the index, or null with the reason.
    using Source = std::function<QIODevice*(int index, QString* why)>;
    bool write_parts(const Sink& sink, const Source& source, QString* error) const;
    bool stream_file(const QString& path, QIODevice* file, const Sink& sink, QString* error) const;

    MailContent content_;
    QDateTime date_;
    QByteArray boundary_;
};
