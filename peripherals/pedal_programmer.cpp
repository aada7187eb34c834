/*
 * Reads what pedal 2 of the foot switch sends and rewrites the switch when that differs from the
 * wanted sequence. The sequence is split at "+" and checked part by part while the records in
 * memory are filled; nothing is written to the switch's configuration until all parts have been
 * accepted. The records are shared state of this unit, so they are reset at the start of each run.
 * Failures are shown to the user as warnings and end the run, and an opened device is closed in
 * either case.
 */
#include "pedal_programmer.h"

#include "message_presenter.h"
#include "pedal_device.h"
#include "pedal_key_names.h"

#include <QByteArray>
#include <QStringList>
#include <QThread>

#include <array>

namespace {

// What is sent for one pedal: the header report, then the first data_length bytes of data.
struct pedal_record
{
    QByteArray header;
    QByteArray data;
    int data_length = 9;
};

struct pedal_records_t
{
    QByteArray start;
    std::array<pedal_record, 3> pedals;
};

// Edited in place by set_pedal_modifier and set_pedal_key, so values from an earlier run would
// remain without reset_pedal_records.
pedal_records_t pedal_records;

QByteArray report(std::initializer_list<int> bytes)
{
    QByteArray r;
    for (int b : bytes)
        r.append(char(b));
    return r;
}

void reset_pedal_records()
{
    pedal_records.start = report({0x00, 0x01, 0x80, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00});
    for (int n = 1; n <= 3; ++n) {
        pedal_record &p = pedal_records.pedals[std::size_t(n - 1)];
        // Byte 4 carries the pedal number, 1 to 3, while the array index is one less.
        p.header = report({0x00, 0x01, 0x81, 0x08, n, 0x00, 0x00, 0x00, 0x00});
        p.data = report({0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        // Fills the buffer up to 49 bytes; with data_length 9 the added zeros are not sent.
        p.data.append(QByteArray(49 - 9, '\0'));
        p.data_length = 9;
    }
}

const QString failure_title = QStringLiteral("Не удалось инициализировать педаль");

void warn(const QString &text) { show_warning(nullptr, failure_title, text); }

struct vendor_product
{
    quint16 vendor;
    quint16 product;
};

constexpr vendor_product supported_switches[] = {{0x0C45, 0x7403}, {0x0C45, 0x7404}, {0x413D, 0x2107}};

// When no switch could be opened: the first one found that refused, with
// its reason, in *refusal.
bool open_pedal(QString *refusal)
{
    // A refusal does not end the search: a later id pair that opens still wins, and the refusal is
    // then ignored by the caller.
    for (const vendor_product &ids : supported_switches) {
        if (PedalDevice::instance().open(ids.vendor, ids.product, 1))
            return true;
        if (refusal->isEmpty())
            *refusal = PedalDevice::instance().open_refusal();
    }
    return false;
}

bool write_pedal_report(const QByteArray &r)
{
    // A short write counts as a failure as well as -1.
    if (PedalDevice::instance().write(r) == r.size())
        return true;
    warn(QStringLiteral("Ошибка записи: ") + PedalDevice::instance().last_error());
    return false;
}

bool read_pedal_key(int pedal, QString *text)
{
    if (!write_pedal_report(report({0x00, 0x01, 0x82, 0x08, pedal, 0x00, 0x00, 0x00, 0x00})))
        return false;
    bool ok = false;
    const QByteArray answer = PedalDevice::instance().read(8, pedal_timing::answer_timeout_ms, &ok);
    // Bytes 1 to 3 are read below, so a shorter answer cannot be decoded.
    if (!ok || answer.size() < 4) {
        warn(QStringLiteral("Ошибка чтения: ") + PedalDevice::instance().last_error());
        return false;
    }
    const uchar type = uchar(answer[1]);
    // For other types the text returned is one that a key sequence does not equal, so the pedal
    // gets programmed.
    if (type != 0x01 && type != 0x81) {
        *text = QStringLiteral("unconfigured");
        return true;
    }
    const uchar modifiers = uchar(answer[2]);
    const uchar key = uchar(answer[3]);
    QString decoded;
    // The prefixes are added in a fixed order, ctrl, shift, alt, because the caller compares the
    // whole text. Modifiers 3 with key 0x06 decode to "ctrl+shift+c".
    if (modifiers & 1)
        decoded += QStringLiteral("ctrl+");
    if (modifiers & 2)
        decoded += QStringLiteral("shift+");
    if (modifiers & 4)
        decoded += QStringLiteral("alt+");
    if (key == 0) {
        // With modifiers alone the last "+" has no key after it: modifiers 1 and key 0 give
        // "ctrl".
        if (decoded.endsWith(QLatin1Char('+')))
            decoded.chop(1);
    } else {
        decoded += pedal_key_name(key);
    }
    *text = decoded;
    return true;
}

bool set_pedal_modifier(const QString &name)
{
    QByteArray &data = pedal_records.pedals[1].data;
    int bit = 0;
    if (name.compare(QStringLiteral("ctrl"), Qt::CaseInsensitive) == 0)
        bit = 1;
    else if (name.compare(QStringLiteral("shift"), Qt::CaseInsensitive) == 0)
        bit = 2;
    else if (name.compare(QStringLiteral("alt"), Qt::CaseInsensitive) == 0)
        bit = 4;
    if (bit == 0)
        return false;
    // Or-ed in so that modifiers add up: ctrl sets 1, and shift after it makes 3. Bytes 2, 3 and 4
    // here match bytes 1, 2 and 3 of the switch's answer, since an output report begins with the
    // report number.
    data[3] = char(uchar(data[3]) | bit);
    data[2] = 1;
    return true;
}

bool set_pedal_key(const QString &name)
{
    QByteArray &data = pedal_records.pedals[1].data;
    data[2] = 1;
    uchar code = 0;
    // The record is half filled at this point, but the caller gives up on false and does not send
    // it.
    if (!pedal_key_code(name, &code))
        return false;
    data[4] = char(code);
    return true;
}

// Sends the start report, then header and data for each pedal in turn, stopping at the first
// failed write. The pauses add up to 30 + 1000 + 3 × 60 = 1210 ms.
bool write_pedals()
{
    if (!write_pedal_report(pedal_records.start))
        return false;
    QThread::msleep(pedal_timing::after_report_ms);
    QThread::msleep(pedal_timing::after_start_ms);
    for (const pedal_record &p : pedal_records.pedals) {
        if (!write_pedal_report(p.header))
            return false;
        QThread::msleep(pedal_timing::after_report_ms);
        if (!write_pedal_report(p.data.left(p.data_length)))
            return false;
        QThread::msleep(pedal_timing::after_report_ms);
    }
    return true;
}

// Programs pedal 2 of the opened switch unless it already sends the sequence.
void program_open_pedal(const QString &sequence)
{
    QString current;
    // The wanted sequence arrives in lower case, while the key table also has names with capitals,
    // so the decoded text is lowered before comparing.
    if (!read_pedal_key(2, &current) || current.toLower() == sequence)
        return;
    const QStringList parts = sequence.split(QLatin1Char('+'));
    // Allows three modifiers and a key name of up to three characters: "f12" and "esc" pass,
    // "enter" does not. split returns at least one part, so last() is valid for an empty sequence
    // too, which then fails as an unknown key.
    if (parts.size() > 4 || parts.last().size() > 3) {
        warn(QStringLiteral("Некорректное сочетание клавиш: \"") + sequence + QLatin1Char('"'));
        return;
    }
    // All parts but the last are modifiers. "ctrl+f2" sets byte 3 to 1 here, and the key lookup
    // then puts 0x3B into byte 4.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        if (!set_pedal_modifier(parts.at(i))) {
            warn(QStringLiteral("Некорректный модификатор: \"") + parts.at(i) + QLatin1Char('"'));
            return;
        }
    }
    if (!set_pedal_key(parts.last())) {
        warn(QStringLiteral("Некорректная клавиша: \"") + parts.last() + QLatin1Char('"'));
        return;
    }
    write_pedals();
}

} // namespace

void program_pedal(QString sequence)
{
    reset_pedal_records();
    QString refusal;
    if (!open_pedal(&refusal)) {
        // No switch attached is not an error; one that cannot be opened is.
        if (!refusal.isEmpty())
            warn(QStringLiteral("Нет доступа к педали (%1). Педаль не запрограммирована: установите правила udev "
                                "программы (70-orvanta.rules) и переподключите педаль.")
                     .arg(refusal));
        return;
    }
    program_open_pedal(sequence.toLower());
    PedalDevice::instance().close();
}
