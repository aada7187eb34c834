#include "fault_wording.h"

#include <QStringList>

namespace {

bool has_russian_words(const QString &text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    }
    return false;
}

// The library's words begin with a Latin letter, even where Qt's own
// translation follows them ("unable to open database file Ошибка открытия
// базы данных"); a path named in a reason begins with a slash.
bool begins_in_latin(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        return c.isLetter() && c.script() == QChar::Script_Latin;
    }
    return false;
}

QString worded(const QString &reason)
{
    // "журнал снимков не открывается: unable to open database file": the
    // reason, then what the library said.
    const QString separator = QStringLiteral(": ");
    int at = reason.indexOf(separator);
    while (at >= 0) {
        const QString head = reason.left(at);
        const QString tail = reason.mid(at + separator.size());
        if (has_russian_words(head) && (!has_russian_words(tail) || begins_in_latin(tail)))
            return head.trimmed();
        at = reason.indexOf(separator, at + separator.size());
    }
    return reason;
}

} // namespace

QString doctor_reason(const QString &fault)
{
    const QString joint = QStringLiteral("; ");
    QStringList reasons = fault.split(joint);
    for (QString &reason : reasons)
        reason = worded(reason);
    return reasons.join(joint);
}
