/*
 * Turns a raw message back into headers, bodies and decoded contents, and notes what is malformed
 * on the way. parse_mail reads the message as one part with parse_part and, for multipart/mixed,
 * cuts the body at its delimiters and hands the pieces to the same function; parts inside those
 * pieces are not split further. Findings from the top and the pieces gather in one problems list.
 * A bad line or encoding is noted there and reading goes on, so a caller has to look at the list
 * as well as at the values.
 */
#include "mail_parser.h"

#include <QRegularExpression>

namespace {

// The first empty line divides headers from body; without one, the whole text counts as headers
// and the body is empty. A header that occurs twice keeps its last value. problems is written to
// without a check, so it must not be null.
ParsedPart parse_part(const QByteArray& text, QStringList* problems)
{
    ParsedPart part;
    int split = text.indexOf("\r\n\r\n");
    QByteArray head = split < 0 ? text : text.left(split);
    part.body = split < 0 ? QByteArray() : text.mid(split + 4);
    const QList<QByteArray> lines = head.split('\n');
    QByteArray current_name;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > 78)
            problems->append(QStringLiteral("header line of %1 characters").arg(line.size()));
        if (line.startsWith(' ') || line.startsWith('\t')) {
            if (current_name.isEmpty())
                problems->append(QStringLiteral("continuation without a header"));
            else
                part.headers[current_name] += line; // unfolding keeps the blank
            continue;
        }
        const int colon = line.indexOf(':');
        if (colon <= 0) {
            if (!line.isEmpty())
                problems->append(QStringLiteral("header line without a name: %1").arg(QString::fromUtf8(line)));
            continue;
        }
        current_name = line.left(colon).trimmed().toLower();
        part.headers[current_name] = line.mid(colon + 1).trimmed();
    }
    const QByteArray encoding = part.header("content-transfer-encoding").toLower();
    if (encoding == "base64") {
        const QList<QByteArray> body_lines = part.body.split('\n');
        for (int i = 0; i < body_lines.size(); ++i) {
            QByteArray l = body_lines.at(i);
            if (l.endsWith('\r'))
                l.chop(1);
            // Full base64 lines have 76 characters and the last one may be shorter: 100 bytes give
            // 136 characters, a line of 76 and one of 60. The last line is the one with nothing or
            // a blank line after it.
            const bool last_text_line = i + 1 >= body_lines.size() || body_lines.at(i + 1).trimmed().isEmpty();
            if (l.size() > 76 || (!last_text_line && !l.isEmpty() && l.size() != 76))
                problems->append(QStringLiteral("base64 line of %1 characters").arg(l.size()));
        }
        // The strict decoder rejects line breaks, so they are taken out first, in a copy that
        // leaves body as transmitted.
        const auto result = QByteArray::fromBase64Encoding(QByteArray(part.body).replace("\r\n", ""),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            problems->append(QStringLiteral("bad base64"));
        part.decoded = result.decoded;
    } else if (encoding == "quoted-printable") {
        part.decoded = decode_quoted_printable(part.body, problems);
    } else {
        part.decoded = part.body;
    }
    return part;
}

} // namespace

QByteArray ParsedPart::media_type() const
{
    return header("content-type").split(';').first().trimmed().toLower();
}

// The leading semicolon in the pattern keeps a search for "name" from matching inside "filename".
// Group 1 is the whole value, group 2 the text between quotes. Encoded words in the value are left
// as they are.
QString ParsedPart::parameter(const char* header_name, const char* parameter_name) const
{
    const QByteArray value = header(header_name);
    const QRegularExpression re(QStringLiteral(";\\s*%1=(\"((?:[^\"\\\\]|\\\\.)*)\"|[^;\\s]+)")
                                    .arg(QLatin1String(parameter_name)),
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromUtf8(value));
    if (!m.hasMatch())
        return QString();
    // An empty quoted value leaves group 2 empty, so the opening quote in group 1 tells it from an
    // unquoted one. Backslash escapes are then undone: \" becomes ".
    if (m.capturedLength(2) > 0 || m.captured(1).startsWith(QLatin1Char('"'))) {
        QString v = m.captured(2);
        v.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
        return v;
    }
    return m.captured(1);
}

QString ParsedMail::subject() const
{
    return decode_encoded_words(top.header("subject"));
}

QByteArray decode_quoted_printable(const QByteArray& body, QStringList* problems)
{
    QByteArray out;
    const QList<QByteArray> lines = body.split('\n');
    for (int li = 0; li < lines.size(); ++li) {
        QByteArray line = lines.at(li);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > 76)
            problems->append(QStringLiteral("quoted-printable line of %1 characters").arg(line.size()));
        bool soft = false;
        for (int i = 0; i < line.size(); ++i) {
            const char c = line.at(i);
            if (c != '=') {
                if (static_cast<unsigned char>(c) > 126)
                    problems->append(QStringLiteral("raw byte in quoted-printable"));
                out += c;
                continue;
            }
            // An equals sign at the end of a line is a soft break: the next line continues this
            // one without a line end.
            if (i == line.size() - 1) {
                soft = true;
                break;
            }
            bool ok = false;
            const int v = line.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok || i + 2 >= line.size())
                problems->append(QStringLiteral("bad quoted-printable escape"));
            out += static_cast<char>(v);
            i += 2;
        }
        // A body ending in CRLF splits into a last empty piece, so "a\r\n" gives "a" and "", and
        // the line end is added once, after "a".
        if (!soft && li + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

// Each word is decoded to text by itself, so a character whose bytes are split over two words
// comes out as replacement characters.
QString decode_encoded_words(const QByteArray& value)
{
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([qQbB])\\?([^?]*)\\?="));
    const QString text = QString::fromUtf8(value);
    QString out;
    int pos = 0;
    bool previous_was_word = false;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = text.mid(pos, m.capturedStart() - pos);
        // Blanks between two neighbouring encoded words belong to the folding and are dropped;
        // other text between words is kept.
        if (!(previous_was_word && between.trimmed().isEmpty()))
            out += between;
        QByteArray bytes;
        const QByteArray payload = m.captured(3).toLatin1();
        if (m.captured(2).toLower() == QLatin1String("b")) {
            bytes = QByteArray::fromBase64(payload);
        } else {
            for (int i = 0; i < payload.size(); ++i) {
                if (payload.at(i) == '_')
                    bytes += ' ';
                else if (payload.at(i) == '=' && i + 2 < payload.size()) {
                    bytes += static_cast<char>(payload.mid(i + 1, 2).toInt(nullptr, 16));
                    i += 2;
                } else
                    bytes += payload.at(i);
            }
        }
        out += QString::fromUtf8(bytes);
        pos = m.capturedEnd();
        previous_was_word = true;
    }
    out += text.mid(pos);
    return out;
}

ParsedMail parse_mail(const QByteArray& message)
{
    ParsedMail mail;
    mail.top = parse_part(message, &mail.problems);
    if (mail.top.media_type() != "multipart/mixed")
        return mail;
    const QByteArray boundary = mail.top.parameter("content-type", "boundary").toUtf8();
    if (boundary.isEmpty()) {
        mail.problems.append(QStringLiteral("multipart without boundary"));
        return mail;
    }
    const QByteArray delimiter = "--" + boundary;
    const QByteArray& body = mail.top.body;
    // The first delimiter may open the body, so it is searched for without a CRLF before it. Text
    // ahead of it is skipped.
    int start = body.indexOf(delimiter);
    if (start < 0) {
        mail.problems.append(QStringLiteral("no first delimiter"));
        return mail;
    }
    for (;;) {
        int content_start = body.indexOf("\r\n", start) + 2;
        // The CRLF before a delimiter belongs to the delimiter, not to the part, so the part's
        // content ends where that CRLF starts.
        int next = body.indexOf("\r\n" + delimiter, content_start);
        if (next < 0) {
            mail.problems.append(QStringLiteral("unterminated multipart"));
            return mail;
        }
        mail.parts.append(parse_part(body.mid(content_start, next - content_start), &mail.problems));
        start = next + 2;
        // Two hyphens right after the boundary mark the closing delimiter; what follows it is not
        // read.
        if (body.mid(start + delimiter.size(), 2) == "--")
            return mail;
    }
}
