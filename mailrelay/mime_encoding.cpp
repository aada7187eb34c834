/*
 * Builds the encoded pieces of a mail message: header lines, the quoted-printable body, the date
 * and base64 lines. The header functions start from "Name:" and carry a running line length
 * through the append helpers, which decide where to fold. Base64Lines is the one piece with state
 * between calls: feed it in order, then call finish() once the input ends.
 */
#include "mime_encoding.h"

#include "mail_address.h"

#include <QLocale>

namespace mime {

namespace {

const char hex_digits[] = "0123456789ABCDEF";

bool is_ascii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Characters left as they are inside a Q-encoded word; safe in both phrases
// and unstructured text.
bool q_literal(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!'
           || c == '*' || c == '+' || c == '-' || c == '/';
}

// Takes one whole character and returns all its UTF-8 bytes encoded, so the caller can keep them
// in one word. A space becomes '_', which leaves a literal underscore to be escaped as =5F.
QByteArray q_encode_char(const QString& ch)
{
    QByteArray out;
    for (char c : ch.toUtf8()) {
        if (c == ' ')
            out += '_';
        else if (q_literal(c))
            out += c;
        else {
            const auto b = static_cast<unsigned char>(c);
            out += '=';
            out += hex_digits[b >> 4];
            out += hex_digits[b & 15];
        }
    }
    return out;
}

// Appends `word` to the header being built, folding before it when the line
// would pass the limit.
void append_folded(QByteArray* header, int* line_length, const QByteArray& word, bool space_before)
{
    const int extra = word.size() + (space_before ? 1 : 0);
    // Folding needs space_before because the blank that opens the continuation line stands in for
    // that space. At length 70 a word of 8 would reach 79, so it moves to a new line whose length
    // is then 9, blank included.
    if (*line_length + extra > line_limit && *line_length > 0 && space_before) {
        *header += "\r\n ";
        *header += word;
        *line_length = 1 + word.size();
        return;
    }
    if (space_before)
        *header += ' ';
    *header += word;
    *line_length += extra;
}

// Encoded words for `text`, none longer than 75 characters and no character
// split between two words, folded onto continuation lines.
void append_encoded_words(QByteArray* header, int* line_length, const QString& text)
{
    const QByteArray prefix = "=?UTF-8?q?";
    const QByteArray suffix = "?=";
    // Prefix and suffix take 12 of the 75 characters and leave 63. A Cyrillic letter is two bytes,
    // six characters once encoded, so ten letters fit in a word and the eleventh starts another.
    const int max_word = 75;
    QByteArray word = prefix;
    auto emit_word = [&] {
        word += suffix;
        append_folded(header, line_length, word, true);
        word = prefix;
    };
    for (int i = 0; i < text.size();) {
        // A surrogate pair is taken as one unit, since its halves have no valid UTF-8 form on
        // their own.
        const int n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray encoded = q_encode_char(text.mid(i, n));
        if (word.size() + encoded.size() + suffix.size() > max_word && word.size() > prefix.size())
            emit_word();
        word += encoded;
        i += n;
    }
    if (word.size() > prefix.size())
        emit_word();
}

void append_text(QByteArray* header, int* line_length, const QString& text)
{
    if (!is_ascii(text)) {
        append_encoded_words(header, line_length, text);
        return;
    }
    // ASCII text is folded at its own blanks; a blank run stays with the word
    // after it so unfolding gives the text back.
    const QByteArray bytes = text.trimmed().toLatin1();
    // Words are the spans i..j. "Re  ok" gives "Re" and then "  ok": the first gets the space
    // after the colon from append_folded, the second brings its own blanks, which also serve as
    // the leading blank of a continuation line if it is folded.
    int i = 0;
    bool first = true;
    while (i < bytes.size()) {
        int j = i;
        if (!first) {
            while (j < bytes.size() && bytes.at(j) == ' ')
                ++j;
        }
        while (j < bytes.size() && bytes.at(j) != ' ')
            ++j;
        const QByteArray word = bytes.mid(i, j - i);
        if (first) {
            append_folded(header, line_length, word, true);
            first = false;
        } else {
            // The word carries its own leading blank(s): fold before it.
            if (*line_length + word.size() > line_limit) {
                *header += "\r\n";
                *line_length = 0;
            }
            *header += word;
            *line_length += word.size();
        }
        i = j;
    }
}

// Other ASCII punctuation, a dot included, makes the caller quote the name, so "J. Smith" is
// written in quotes.
bool needs_quoting(const QString& phrase)
{
    for (QChar c : phrase)
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(c)))
            return true;
    return false;
}

} // namespace

QByteArray quoted_printable(const QByteArray& text)
{
    QByteArray out;
    QByteArray line;
    auto soft_break = [&] {
        out += line;
        out += "=\r\n";
        line.clear();
    };
    // A token is one literal byte or a complete =XX escape, so a soft break cannot split an
    // escape. With 74 characters on the line an escape would make 77, over the 75 allowed before
    // the '=', and goes to the next line.
    auto put = [&](const QByteArray& token) {
        // Keep room for the soft-break '=' at the end of a line.
        if (line.size() + token.size() > line_limit - 1)
            soft_break();
        line += token;
    };
    auto encoded = [](unsigned char b) {
        QByteArray t("=");
        t += hex_digits[b >> 4];
        t += hex_digits[b & 15];
        return t;
    };
    for (int i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text.at(i));
        // Only a carriage return directly before a line feed is dropped; a lone one falls through
        // and is written as =0D.
        if (b == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
            continue; // the line feed ends the line
        if (b == '\n') {
            out += line;
            out += "\r\n";
            line.clear();
            continue;
        }
        // Looks past the current byte for the end of the text, LF or CRLF, so a blank before each
        // of them is written as an escape, =20 for a space.
        const bool line_ends_here = i + 1 == text.size() || text.at(i + 1) == '\n'
                                    || (text.at(i + 1) == '\r' && i + 2 < text.size() && text.at(i + 2) == '\n');
        if ((b == ' ' || b == '\t') && line_ends_here)
            put(encoded(b)); // trailing blanks would be stripped in transit
        else if ((b >= 33 && b <= 126 && b != '=') || b == ' ' || b == '\t')
            put(QByteArray(1, static_cast<char>(b)));
        else
            put(encoded(b));
    }
    // The last line gets no line break of its own; a caller that needs one adds it.
    out += line;
    return out;
}

QByteArray unstructured_header(const QByteArray& name, const QString& value)
{
    QByteArray header = name + ':';
    int length = header.size();
    append_text(&header, &length, value);
    return header + "\r\n";
}

QByteArray address_header(const QByteArray& name, const QString& value)
{
    MailAddress mailbox;
    // A bare address and a value that does not parse both go out as plain header text; the parse
    // error is not reported here, so callers that care must check the value beforehand.
    if (!MailAddress::parse(value, &mailbox, nullptr) || mailbox.display_name.isEmpty())
        return unstructured_header(name, value.trimmed());
    QByteArray header = name + ':';
    int length = header.size();
    const QString& display = mailbox.display_name;
    if (!is_ascii(display)) {
        append_encoded_words(&header, &length, display);
    } else if (needs_quoting(display)) {
        QString quoted = display;
        // Backslashes are doubled first. In the other order, the ones added before quotes would be
        // doubled too.
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        append_folded(&header, &length, '"' + quoted.toLatin1() + '"', true);
    } else {
        append_text(&header, &length, display);
    }
    // The address is appended as one token, so a fold can fall before it but not inside it.
    append_folded(&header, &length, '<' + mailbox.address.toUtf8() + '>', true);
    return header + "\r\n";
}

QByteArray rfc5322_date(const QDateTime& when)
{
    // The C locale keeps day and month names in English whatever the system language.
    const QLocale c = QLocale::c();
    // The sign is kept apart from the digits so that division and remainder do not each bring a
    // minus: -12600 seconds is -210 minutes, 210 / 60 = 3 and 210 % 60 = 30, giving "-0330".
    const int offset = when.offsetFromUtc() / 60;
    const int magnitude = qAbs(offset);
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                             .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray Base64Lines::feed(const QByteArray& bytes)
{
    pending_ += bytes;
    // 57 bytes are 19 groups of three and encode to exactly 76 characters without padding, so no
    // '=' appears before the end of the data. With 130 bytes pending, 114 leave as two lines and
    // 16 wait.
    const int whole = pending_.size() / 57 * 57;
    if (whole == 0)
        return QByteArray();
    const QByteArray encoded = pending_.left(whole).toBase64();
    pending_.remove(0, whole);
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2);
    for (int i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

// feed() leaves fewer than 57 bytes behind, so the rest fits on one line, padded if needed.
// Clearing it makes the encoder ready for new data.
QByteArray Base64Lines::finish()
{
    if (pending_.isEmpty())
        return QByteArray();
    QByteArray out = pending_.toBase64() + "\r\n";
    pending_.clear();
    return out;
}

} // namespace mime
