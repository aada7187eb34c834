#pragma once

#include <QString>

// The words the database stores for a profession, a user's role and a
// patient's sex, as the doctor reads them in the interface language. The
// stored words stay as they are; a word this program does not know is shown
// as stored.
namespace stored_words {

QString shown_profession(const QString &stored);
QString shown_role(const QString &stored);
QString shown_sex(const QString &stored);

} // namespace stored_words
