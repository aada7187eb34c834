#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// How dates reach the doctor. Dates follow the interface language through
// the default locale (set when the language is applied at start-up), never
// the process's locale, which on a bare station is C ("1 Jan 2000").
namespace date_text {

// A date on paper or screen beside others of the program: "dd.MM.yyyy".
QString shown_date(const QDate &date);
// The moment a picture was made: the interface language's short date and
// the time to the second ("15.12.2026 08:14:53" in Russian).
QString shown_moment(const QDateTime &moment);
// The name of a picture imported from a drive: also its file name in the
// images folder, so free of ':' and '/', and in the form of the program's
// other picture names.
QString imported_picture_name(const QDateTime &moment);
// The name of a picture filed under a study: the second it was filed, then
// the study's key, node first ("2026-12-13 10-05-09_actID-3:7"). Before the
// study has a key (a new study, not yet saved) the second alone, which the
// stored name begins with.
QString study_copy_name(const QDateTime &filed, int act_src, int act_id);

} // namespace date_text
