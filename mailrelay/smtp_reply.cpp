/*
 * Assembles a server reply from single lines and reads the extension list out of a finished EHLO
 * reply. The caller feeds take_line until it returns something other than `more`, and starts each
 * reply with a fresh object, since code and lines pile up.
 */
#include "smtp_reply.h"

QString SmtpReply::text() const
{
    return lines.join(QLatin1Char(' '));
}

SmtpReply::Step SmtpReply::take_line(const QByteArray& line, QString* error)
{
    const auto bad = [&](const QString& why) {
        if (error)
            *error = why;
        return Step::bad;
    };
    bool ok = false;
    const int line_code = line.left(3).toInt(&ok);
    if (!ok || line_code < 200 || line_code > 599 || (line.size() > 3 && line.at(3) != ' ' && line.at(3) != '-'))
        return bad(QStringLiteral("непонятный ответ сервера: %1").arg(QString::fromUtf8(line.left(200))));
    if (!lines.isEmpty() && line_code != code)
        return bad(QStringLiteral("непонятный ответ сервера: %1").arg(QString::fromUtf8(line.left(200))));
    code = line_code;
    // Drops the code and its separator: "250-SIZE 1000" leaves "SIZE 1000", and a bare "250"
    // leaves an empty text.
    lines.append(QString::fromUtf8(line.mid(4)));
    if (line.size() <= 3 || line.at(3) == ' ')
        return Step::done;
    // A closing line has returned already, so 200 continuation lines plus the closing one pass and
    // the 201st continuation line is refused.
    if (lines.size() > max_lines)
        return bad(QStringLiteral("слишком длинный ответ сервера"));
    return Step::more;
}

void SmtpReply::extensions(QStringList* keywords, QStringList* auth_mechanisms) const
{
    keywords->clear();
    auth_mechanisms->clear();
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList words = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString keyword = words.first().toUpper();
        keywords->append(keyword);
        if (keyword == QLatin1String("AUTH"))
            *auth_mechanisms = words.mid(1);
    }
}
