#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// The grammar file the voice server writes: ["word", "word", ...], each
// word quoted, with \" and \\ escapes.
QStringList parse_word_list(const QString &text);

// A JSGF grammar that accepts any sequence of the words the dictionary
// knows; empty when it knows none.
QByteArray jsgf_grammar(const QStringList &words, const QSet<QString> &dictionary);

// The words of a pronunciation dictionary (first column; "word(2)" variants
// folded).
QSet<QString> dictionary_words(const QString &dictionary_path);
