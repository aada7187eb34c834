/*
 * Dates become text here by fixed numeric patterns, except the date half of shown_moment, which
 * takes the default QLocale's short form.
 */
#include "date_text.h"

#include <QLocale>

namespace date_text {

QString shown_date(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString shown_moment(const QDateTime &moment)
{
    // Without this early return an invalid moment would come out as the lone joining space, not as
    // an empty text.
    if (!moment.isValid())
        return QString();
    return QLocale().toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           moment.time().toString(QStringLiteral("HH:mm:ss"));
}

QString imported_picture_name(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss_zzz"));
}

QString study_copy_name(const QDateTime &filed, int act_src, int act_id)
{
    const QString moment = filed.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    if (act_id < 0)
        return moment;
    return moment + QStringLiteral("_actID-") + QString::number(act_src) + QLatin1Char(':') + QString::number(act_id);
}

} // namespace date_text
