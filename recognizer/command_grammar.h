#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The grammar file the voice server writes: ["word", "word", ...], each
// word quoted, with \" and \\ escapes.
QStringList parse_word_list(const QString &text);

// A phrase as the voice server compares it: blanks collapsed, lower case.
QString normalized_phrase(const QString &phrase);

// The largest pronunciation dictionary taken in (the model's own holds a
// few megabytes).
constexpr qint64 dictionary_byte_limit = 64 * 1024 * 1024;

// Pronunciations of the words of a pronunciation dictionary in the model's
// form ("word PH PH ..." lines, "word(2)" for a variant), only of the words
// asked for. A dictionary that is no regular file within the bound gives none.
QHash<QString, QList<QStringList>> dictionary_pronunciations(const QString &dictionary_path,
                                                             const QSet<QString> &words);

// What the decoder is given for a list of command phrases: a pronunciation
// dictionary of exactly their words, of the filler words and of the model's
// single phones, and a grammar in which an utterance is one whole phrase, one
// filler word or a run of phones.
struct command_vocabulary
{
    // The phrases the decoder can recognise, normalised, in the given order.
    QStringList phrases;
    // Phrases with a word neither the rules nor the dictionary can spell.
    QStringList unspellable;
    QByteArray dictionary;
    QByteArray grammar;

    // The phrase a line of the decoder's output is, or empty (a filler, a
    // notice, anything else).
    QString command_of(const QString &line) const;
};

// Words in Cyrillic are spelled by the Russian rules; words in Latin letters
// come from the English dictionary (english_words: the pronunciations of
// at least those words).
command_vocabulary build_vocabulary(const QStringList &phrases,
                                    const QHash<QString, QList<QStringList>> &english_words);

// The Latin words a vocabulary of these phrases looks up in the dictionary.
QSet<QString> latin_words_of(const QStringList &phrases);
