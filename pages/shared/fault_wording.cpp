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

QString worded(const QString &reason)
{
    // "журнал снимков не открывается: unable to open database file": the
    // reason, then what the library said.
    const QString separator = QStringLiteral(": ");
    int at = reason.indexOf(separator);
    while (at >= 0) {
        const QString head = reason.left(at);
        if (has_russian_words(head) && !has_russian_words(reason.mid(at + separator.size())))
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
