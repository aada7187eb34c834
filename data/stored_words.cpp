/*
 * Maps fixed database words to interface text through one shared lookup, with a small word table
 * for each kind of word.
 */
#include "stored_words.h"

#include <QCoreApplication>

namespace stored_words {

namespace {

struct shown_word
{
    const char *stored;
    const char *shown;
};

// Compares exactly, letter case included: "doctor" is translated, while "Doctor" comes back
// unchanged.
QString lookup(const QString &stored, std::initializer_list<shown_word> words)
{
    for (const shown_word &w : words) {
        // The translation is fetched on each call, so a translator installed later takes effect.
        // The context must equal the one in the QT_TRANSLATE_NOOP marks, which only tag the
        // literals for extraction and leave them untranslated.
        if (stored == QLatin1String(w.stored))
            return QCoreApplication::translate("StoredWords", w.shown);
    }
    return stored;
}

} // namespace

QString shown_profession(const QString &stored)
{
    return lookup(stored, {{"gynecologist", QT_TRANSLATE_NOOP("StoredWords", "Гинеколог")},
                           {"ophthalmologist", QT_TRANSLATE_NOOP("StoredWords", "Офтальмолог")},
                           {"dermatologist", QT_TRANSLATE_NOOP("StoredWords", "Дерматолог")}});
}

QString shown_role(const QString &stored)
{
    return lookup(stored, {{"administrator", QT_TRANSLATE_NOOP("StoredWords", "Администратор")},
                           {"head doctor", QT_TRANSLATE_NOOP("StoredWords", "Главврач")},
                           {"doctor", QT_TRANSLATE_NOOP("StoredWords", "Врач")}});
}

QString shown_sex(const QString &stored)
{
    return lookup(stored, {{"female", QT_TRANSLATE_NOOP("StoredWords", "Женский")},
                           {"male", QT_TRANSLATE_NOOP("StoredWords", "Мужской")}});
}

} // namespace stored_words
