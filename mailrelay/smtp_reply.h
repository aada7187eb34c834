#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One reply of an SMTP server, taken a line at a time as it arrives: the
// three-digit code and the text of each line ("250-" lines go on, a "250 "
// line ends the reply).
struct SmtpReply
{
    enum class Step { more, done, bad };
    static constexpr int max_lines = 200;

    int code = 0;
    QStringList lines;

    QString text() const;
    // Takes the next line (its line end removed). `bad`, with the reason,
    // when it is no reply line, its code differs from the lines before, or
    // the reply runs past max_lines.
    Step take_line(const QByteArray& line, QString* error);
    // The keywords (upper-cased) an EHLO reply lists after its greeting
    // line, and the mechanisms of its AUTH line.
    void extensions(QStringList* keywords, QStringList* auth_mechanisms) const;
};
