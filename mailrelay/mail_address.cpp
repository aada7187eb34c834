/*
 * Parses a single mailbox by hand and holds the text checks applied before outside text reaches a
 * header or the console. MailAddress::parse refuses control characters first, trims, splits off a
 * display name at the last '<', and then tests both pieces with the small grammar predicates. The
 * result is assigned only after the checks have passed, so a refused value leaves the caller's
 * object untouched.
 */
#include "mail_address.h"

bool has_line_break(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool has_control_character(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t') || (u >= 0x7f && u <= 0x9f))
            return true;
    }
    return false;
}

QString for_console(const QString& text, int limit)
{
    QString shown = text.left(limit);
    for (QChar& c : shown) {
        // The tab is tested separately because has_control_character lets it through. One
        // character replaces one, so the length stays as cut.
        if (has_control_character(QString(c)) || c == QLatin1Char('\t'))
            c = QChar::ReplacementCharacter;
    }
    // With the default limit, a text of 250 characters shows the first 200 and reports 50 left
    // out.
    if (text.size() > limit)
        shown += QStringLiteral("… (ещё %1 знаков)").arg(text.size() - limit);
    return shown;
}

namespace {

bool is_atext(QChar c)
{
    if (c.unicode() >= 0x80)
        return c.isLetterOrNumber() || c.isMark() || c.isSymbol() || c.isPunct();
    if (c.isLetterOrNumber())
        return true;
    return QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(c);
}

bool is_dot_atom(const QString& s)
{
    if (s.isEmpty() || s.startsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char('.'))
        || s.contains(QLatin1String("..")))
        return false;
    for (QChar c : s)
        if (c != QLatin1Char('.') && !is_atext(c))
            return false;
    return true;
}

bool is_quoted_string(const QString& s)
{
    if (s.size() < 2 || !s.startsWith(QLatin1Char('"')) || !s.endsWith(QLatin1Char('"')))
        return false;
    for (int i = 1; i < s.size() - 1; ++i) {
        if (s.at(i) == QLatin1Char('\\')) {
            // A backslash takes the next character with it. If that is the final quote, the string
            // has no real end: in "a\" the escape swallows the closing quote and the value is
            // refused.
            if (++i >= s.size() - 1)
                return false;
        } else if (s.at(i) == QLatin1Char('"')) {
            return false;
        }
    }
    return true;
}

bool is_domain_literal(const QString& s)
{
    if (s.size() < 2 || !s.startsWith(QLatin1Char('[')) || !s.endsWith(QLatin1Char(']')))
        return false;
    for (int i = 1; i < s.size() - 1; ++i) {
        const ushort c = s.at(i).unicode();
        if (c < 33 || c > 126 || c == '[' || c == ']' || c == '\\')
            return false;
    }
    return true;
}

bool is_addr_spec(const QString& s)
{
    // Splitting at the last '@' lets a quoted local part hold one itself: "a@b"@host gives the
    // local part "a@b" and the domain host.
    const int at = s.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == s.size() - 1)
        return false;
    const QString local = s.left(at);
    const QString domain = s.mid(at + 1);
    if (!is_dot_atom(local) && !is_quoted_string(local))
        return false;
    return is_dot_atom(domain) || is_domain_literal(domain);
}

// A display name: words of atom characters (dots allowed, as mailers write
// "J. Smith") and quoted strings, separated by blanks.
bool parse_phrase(const QString& s, QString* unquoted)
{
    // Quotes and escapes are dropped while the text is collected, and simplified() later trims it
    // and joins blank runs. An empty phrase is accepted, so "<user@host>" parses with no display
    // name.
    QString out;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            out += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s.at(i) == QLatin1Char('\\') && i + 1 < s.size()) {
                    out += s.at(i + 1);
                    i += 2;
                } else if (s.at(i) == QLatin1Char('"')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    out += s.at(i++);
                }
            }
            if (!closed)
                return false;
        } else if (c == QLatin1Char('.') || is_atext(c)) {
            out += c;
            ++i;
        } else {
            return false;
        }
    }
    *unquoted = out.simplified();
    return true;
}

} // namespace

bool MailAddress::parse(const QString& text, MailAddress* out, QString* error)
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("адрес «%1»: %2").arg(for_console(text), why);
        return false;
    };
    if (has_line_break(text))
        return refuse(QStringLiteral("содержит перевод строки"));
    if (has_control_character(text))
        return refuse(QStringLiteral("содержит управляющий символ"));
    const QString value = text.trimmed();
    if (value.isEmpty())
        return refuse(QStringLiteral("нет адреса"));

    // Work goes into a local object because parse_phrase and the address test can still refuse.
    MailAddress result;
    if (value.endsWith(QLatin1Char('>'))) {
        const int open = value.lastIndexOf(QLatin1Char('<'));
        if (open < 0)
            return refuse(QStringLiteral("непарная угловая скобка"));
        result.address = value.mid(open + 1, value.size() - open - 2);
        if (!parse_phrase(value.left(open), &result.display_name))
            return refuse(QStringLiteral("должен быть ровно один адрес"));
    } else {
        result.address = value;
    }
    // The comma only selects the message: "a@b, c@d" has already failed as one address, and the
    // comma suggests a list.
    if (!is_addr_spec(result.address))
        return refuse(value.contains(QLatin1Char(',')) ? QStringLiteral("должен быть ровно один адрес")
                                                       : QStringLiteral("недопустимый адрес"));
    *out = result;
    return true;
}
