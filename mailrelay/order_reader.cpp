/*
 * Turns the raw bytes of one order into a MailOrder, or into a description of why they were
 * refused, and builds the console summary of a decoded order. The parser descends recursively over
 * a single position in the bytes: each value routine starts at the first byte of its value and
 * leaves the position just behind it, or records a syntax error and returns false, which ends the
 * whole parse. Values of the wrong type are noted apart from syntax errors. Containers and skipped
 * values call one another, so the nesting limit also bounds the use of the stack.
 */
#include "order_reader.h"

#include "mail_address.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

enum class Field { none, from, to, server, port, password, files, token };

// A key such as "PORT" fails the first pass and becomes Field::port in the second; "ports" matches
// in neither, so its value is checked and skipped.
Field field_for_key(const QString& key)
{
    static const struct { const char* name; Field field; } fields[] = {
        {"from", Field::from}, {"to", Field::to}, {"server", Field::server}, {"port", Field::port},
        {"password", Field::password}, {"files", Field::files}, {"token", Field::token}};
    for (const auto& f : fields)
        if (key == QLatin1String(f.name))
            return f.field;
    for (const auto& f : fields)
        if (key.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.field;
    return Field::none;
}

// A strict JSON reader over the raw bytes. Values of unknown keys are checked
// for syntax and skipped.
class Parser
{
public:
    explicit Parser(const QByteArray& bytes) : data_(bytes) {}

    bool parse_order(MailOrder* order)
    {
        skip_space();
        if (peek() != '{')
            return fail(QStringLiteral("заказ должен быть объектом JSON"));
        if (!parse_object(order))
            return false;
        skip_space();
        // The object must be the only value: the text {} {} is refused here, with the position on
        // the second opening brace, byte 3.
        if (pos_ != data_.size())
            return fail(QStringLiteral("лишние символы после объекта JSON"));
        return type_error_.isEmpty() ? true : fail(type_error_);
    }

    QString error() const { return error_; }

private:
    enum class Kind { null, boolean, number, string, array, object };

    // Only a reference, so the bytes must outlive the parser; OrderReader::read keeps both within
    // one call.
    const QByteArray& data_;
    int pos_ = 0;
    // Containers open at the current position. It is not wound back on a failure, because the
    // parser is not used again after one.
    int depth_ = 0;
    QString error_;
    QString type_error_;

    // Gives NUL at the end of the data, which no syntax test accepts, so callers can look ahead
    // without checking the length. A real NUL byte looks the same; at_end() tells the two apart.
    char peek() const { return pos_ < data_.size() ? data_.at(pos_) : '\0'; }
    // The comparison must allow for a position beyond the size: a backslash as the last byte makes
    // parse_string step one past the end before it fails.
    bool at_end() const { return pos_ >= data_.size(); }

    // The result is false in every case, so callers can return it directly. The byte offset counts
    // from zero and is left out once the input is used up, as it is for a type error reported by
    // parse_order.
    bool fail(const QString& what)
    {
        if (error_.isEmpty())
            error_ = at_end() ? what : QStringLiteral("%1 (байт %2)").arg(what).arg(pos_);
        return false;
    }

    void type_mismatch(const QString& what)
    {
        // Like a wrong type anywhere: the order is refused, but only once the
        // whole text has been read, so a syntax error is reported first.
        if (type_error_.isEmpty())
            type_error_ = what;
    }

    void skip_space()
    {
        while (!at_end()) {
            const char c = peek();
            // Only JSON's own four white space bytes are skipped; a byte order mark before the
            // opening brace therefore refuses the order.
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++pos_;
        }
    }

    bool expect_literal(const char* word)
    {
        const int n = static_cast<int>(qstrlen(word));
        // mid() stops at the end of the data, so a cut-off "tru" compares unequal instead of
        // reading too far. In "truex" the word passes here and the container refuses the x.
        if (data_.mid(pos_, n) != word)
            return fail(QStringLiteral("недопустимый символ"));
        pos_ += n;
        return true;
    }

    // An object or an array from its opening bracket on: element() reads
    // each member or element, found after any white space.
    template <typename Element> bool parse_container(char close, Element element)
    {
        // With the limit at 1000, the 1001st nested bracket is refused before anything inside it
        // is read.
        if (++depth_ > max_depth_allowed())
            return fail(QStringLiteral("слишком глубокая вложенность"));
        ++pos_; // '{' or '['
        skip_space();
        // The empty container has to be settled before the loop, which insists on an element each
        // time round: [] passes, while in [1,] the element reader meets the bracket and fails.
        if (peek() == close) {
            ++pos_;
            --depth_;
            return true;
        }
        for (;;) {
            skip_space();
            if (!element())
                return false;
            skip_space();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == close) {
                ++pos_;
                --depth_;
                return true;
            }
            return fail(QStringLiteral("ожидалось «,» или «%1»").arg(QLatin1Char(close)));
        }
    }

    bool parse_object(MailOrder* order)
    {
        return parse_container('}', [this, order] {
            if (peek() != '"')
                return fail(QStringLiteral("ожидалось имя ключа"));
            QString key;
            if (!parse_string(&key))
                return false;
            skip_space();
            if (peek() != ':')
                return fail(QStringLiteral("ожидалось «:»"));
            ++pos_;
            skip_space();
            // Inside a nested object order is null, so a key "to" there is skipped like an unknown
            // one and cannot overwrite the order's own field.
            const Field field = order ? field_for_key(key) : Field::none;
            return parse_field(field, order);
        });
    }

    // A value of another type than a field's: null clears the field, anything
    // else refuses the order once the whole text is read.
    template <typename Target> bool skip_mismatched(Target* target, const QString& what)
    {
        Kind kind;
        if (!skip_value(&kind))
            return false;
        // With a repeated key, a later null wipes the earlier value. A recorded mismatch, in
        // contrast, stays even if a later duplicate has the right type.
        if (kind == Kind::null)
            target->clear();
        else
            type_mismatch(what);
        return true;
    }

    bool starts_number() const { return peek() == '-' || is_digit(peek()); }

    static int max_depth_allowed() { return OrderReader::max_depth; }

    // Port and files have readers of their own. The other five fields are strings and differ only
    // in their target and in the name used for the message.
    bool parse_field(Field field, MailOrder* order)
    {
        switch (field) {
        case Field::none:
            return skip_value();
        case Field::port:
            return parse_port(&order->port);
        case Field::files:
            return parse_files(&order->files);
        default:
            break;
        }
        QString* target = nullptr;
        const char* name = "";
        switch (field) {
        case Field::from: target = &order->from; name = "from"; break;
        case Field::to: target = &order->to; name = "to"; break;
        case Field::server: target = &order->server; name = "server"; break;
        case Field::password: target = &order->password; name = "password"; break;
        case Field::token: target = &order->token; name = "token"; break;
        default: break;
        }
        if (peek() == '"')
            return parse_string(target);
        return skip_mismatched(target, QStringLiteral("поле %1 должно быть строкой").arg(QLatin1String(name)));
    }

    bool parse_port(qint64* port)
    {
        // The number is converted from its source text once its end is known, so no digit is lost
        // on the way through a double.
        const int start = pos_;
        Kind kind;
        bool integral = false;
        // parse_number is called directly because skip_value would drop the integral flag, which
        // is needed below.
        if (starts_number()) {
            if (!parse_number(&integral))
                return false;
            kind = Kind::number;
        } else if (!skip_value(&kind)) {
            return false;
        }
        if (kind == Kind::null) {
            *port = 0;
            return true;
        }
        if (kind != Kind::number || !integral) {
            type_mismatch(QStringLiteral("поле port должно быть целым числом"));
            // The value has been consumed, so true lets the reading go on and find a later syntax
            // error.
            return true;
        }
        bool ok = false;
        // 9223372036854775807 is the largest value that converts; one more clears ok and refuses
        // the order.
        const qint64 value = data_.mid(start, pos_ - start).toLongLong(&ok);
        if (!ok) {
            type_mismatch(QStringLiteral("поле port вне 64-битного диапазона"));
            return true;
        }
        *port = value;
        return true;
    }

    bool parse_files(QStringList* files)
    {
        const QString mismatch = QStringLiteral("поле files должно быть массивом строк");
        if (peek() != '[')
            return skip_mismatched(files, mismatch);
        // Collected apart and assigned at the end, so a repeated files key replaces the earlier
        // list instead of adding to it.
        QStringList list;
        const bool read = parse_container(']', [this, &list, &mismatch] {
            if (peek() != '"') {
                // A null here does not clear anything, unlike a null in place of the whole array:
                // [null] refuses the order just as [1] does.
                if (!skip_value())
                    return false;
                type_mismatch(mismatch);
                return true;
            }
            QString path;
            if (!parse_string(&path))
                return false;
            list.append(path);
            return true;
        });
        if (read)
            *files = list;
        return read;
    }

    bool skip_value(Kind* kind = nullptr)
    {
        Kind dummy;
        // The kind is set before the value has been checked, so it means something only when the
        // call returns true.
        Kind& k = kind ? *kind : dummy;
        switch (peek()) {
        case '{':
            k = Kind::object;
            return parse_object(nullptr);
        case '[':
            k = Kind::array;
            return parse_container(']', [this] { return skip_value(); });
        case '"':
            k = Kind::string;
            return parse_string(nullptr);
        case 't':
            k = Kind::boolean;
            return expect_literal("true");
        case 'f':
            k = Kind::boolean;
            return expect_literal("false");
        case 'n':
            k = Kind::null;
            return expect_literal("null");
        default:
            if (starts_number()) {
                k = Kind::number;
                bool integral;
                return parse_number(&integral);
            }
            return fail(at_end() ? QStringLiteral("неожиданный конец данных") : QStringLiteral("недопустимый символ"));
        }
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    bool parse_number(bool* integral)
    {
        *integral = true;
        if (peek() == '-')
            ++pos_;
        // A leading zero stands alone: in 0465 the number ends after the 0, and the container then
        // refuses the 4 where it expects a comma or its closing bracket.
        if (peek() == '0') {
            ++pos_;
        } else if (is_digit(peek())) {
            while (is_digit(peek()))
                ++pos_;
        } else {
            return fail(QStringLiteral("недопустимое число"));
        }
        if (peek() == '.') {
            *integral = false;
            ++pos_;
            // A digit must follow the point, so 1. is refused; the exponent below has the same
            // rule, which refuses 1e+.
            if (!is_digit(peek()))
                return fail(QStringLiteral("недопустимое число"));
            while (is_digit(peek()))
                ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            *integral = false;
            ++pos_;
            if (peek() == '+' || peek() == '-')
                ++pos_;
            if (!is_digit(peek()))
                return fail(QStringLiteral("недопустимое число"));
            while (is_digit(peek()))
                ++pos_;
        }
        return true;
    }

    // Leaves the position alone, so the caller can look at a second escape before consuming it.
    // Too few bytes or a byte that is no hex digit gives -1. The digits 00e9 build up as 0, 0, 14
    // and 14 * 16 + 9 = 233.
    int hex4(int at) const
    {
        if (at + 4 > data_.size())
            return -1;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = data_.at(at + i);
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return -1;
        }
        return v;
    }

    // Raw bytes are gathered and decoded run by run, so a malformed UTF-8
    // sequence turns into U+FFFD while the rest of the text survives.
    bool parse_string(QString* out)
    {
        ++pos_; // opening quote
        QString text;
        QByteArray run;
        auto flush = [&] {
            if (!run.isEmpty()) {
                text += QString::fromUtf8(run);
                run.clear();
            }
        };
        for (;;) {
            if (at_end())
                return fail(QStringLiteral("незакрытая строка"));
            const char c = data_.at(pos_);
            if (c == '"') {
                ++pos_;
                break;
            }
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
            // and would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail(QStringLiteral("управляющий символ в строке"));
            if (c != '\\') {
                run.append(c);
                ++pos_;
                continue;
            }
            // The bytes gathered so far stand before the escape, so they must be decoded into the
            // text first to keep the order.
            flush();
            ++pos_;
            const char e = peek();
            ++pos_;
            switch (e) {
            case '"': text += QLatin1Char('"'); break;
            case '\\': text += QLatin1Char('\\'); break;
            case '/': text += QLatin1Char('/'); break;
            case 'b': text += QLatin1Char('\b'); break;
            case 'f': text += QLatin1Char('\f'); break;
            case 'n': text += QLatin1Char('\n'); break;
            case 'r': text += QLatin1Char('\r'); break;
            case 't': text += QLatin1Char('\t'); break;
            case 'u': {
                const int unit = hex4(pos_);
                if (unit < 0)
                    return fail(QStringLiteral("недопустимая escape-последовательность"));
                pos_ += 4;
                if (QChar::isHighSurrogate(static_cast<uint>(unit)) && peek() == '\\'
                    && pos_ + 1 < data_.size() && data_.at(pos_ + 1) == 'u') {
                    const int low = hex4(pos_ + 2);
                    if (low >= 0 && QChar::isLowSurrogate(static_cast<uint>(low))) {
                        text += QChar(static_cast<ushort>(unit));
                        text += QChar(static_cast<ushort>(low));
                        // Passes the backslash, the u and the four digits of the low half; the
                        // high half's digits were passed above.
                        pos_ += 6;
                        break;
                    }
                }
                if (QChar::isSurrogate(static_cast<uint>(unit)))
                    text += QChar(QChar::ReplacementCharacter);
                else
                    text += QChar(static_cast<ushort>(unit));
                break;
            }
            default:
                return fail(QStringLiteral("недопустимая escape-последовательность"));
            }
        }
        flush();
        // A skipped string runs through the same checks and only its text is discarded, so a bad
        // escape under an unknown key still refuses the order.
        if (out)
            *out = text;
        return true;
    }
};

} // namespace

// Decodes into a local order and copies it out on success only, so a refused text leaves the
// caller's order as it was. error may be null.
bool OrderReader::read(const QByteArray& bytes, MailOrder* order, QString* error)
{
    MailOrder decoded;
    Parser parser(bytes);
    if (!parser.parse_order(&decoded)) {
        if (error)
            *error = parser.error();
        return false;
    }
    *order = decoded;
    return true;
}

// The result is compact JSON on a single line. The token is not included at all, not even as a
// mask.
QString MailOrder::masked_echo() const
{
    // An order may carry a megabyte of addresses or file names: the console
    // gets a bounded summary of each field, never the whole of it.
    const int text_limit = 200;
    const int files_shown = 10;
    const QString mask = QStringLiteral("********");
    QJsonObject o;
    o.insert(QStringLiteral("from"), for_console(from, text_limit));
    o.insert(QStringLiteral("to"), for_console(to, text_limit));
    o.insert(QStringLiteral("server"), for_console(server, text_limit));
    // A port beyond 2^53 would lose digits as a double; the text keeps it exact.
    const qint64 exact = qint64(1) << 53;
    // Both limits are excluded, so 9007199254740991 is the largest port written as a number and
    // 9007199254740992 becomes a string.
    if (port > -exact && port < exact)
        o.insert(QStringLiteral("port"), static_cast<double>(port));
    else
        o.insert(QStringLiteral("port"), QString::number(port));
    // Always the mask, so not even the password's absence shows.
    o.insert(QStringLiteral("password"), mask);
    QJsonArray shown;
    for (int i = 0; i < files.size() && i < files_shown; ++i)
        shown.append(for_console(files.at(i), text_limit));
    // With 13 files the first ten are listed and an eleventh entry counts the remaining 3.
    if (files.size() > files_shown)
        shown.append(QStringLiteral("… ещё %1 файлов").arg(files.size() - files_shown));
    o.insert(QStringLiteral("files"), shown);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
