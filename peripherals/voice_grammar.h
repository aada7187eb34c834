#pragma once

#include "key_combinations.h"

#include <QByteArray>
#include <QString>

class QThreadPool;

// The recogniser's word list as the shortcut dialog writes it from the
// phrases of the table.
namespace voice_grammar {

// model/words.txt in the data folder: a written file, never the program
// folder or the working directory.
QString file_path();

// One UTF-8 line without a line end: "[" + the non-empty phrases in table
// order, each quoted and lower-cased, joined with ", " + "]".
QByteArray text(const key_combinations *table, int count);

// The voice server's form: every phrase lower-cased and split at each blank,
// each word quoted on its own (two blanks in a row give an empty word).
QByteArray word_list(const QStringList &phrases);

// The same list form with each phrase whole (blanks collapsed, lower case)
// as one item.
QByteArray phrase_list(const QStringList &phrases);

// One quoted item; a quotation mark or backslash inside is escaped with a
// backslash, so typed text cannot end the item early.
QString quoted(const QString &item);

// Replaces the file as a whole (a reader never sees half of it); creates the
// folder. False when it cannot be written.
bool write_atomically(const QString &path, const QByteArray &bytes);

// Replaces the file with text(); creates its folder. False when the file
// cannot be written.
bool write(const QString &path, const key_combinations *table, int count);

// Replaces the file with these bytes later, on the grammar files' writing
// thread: the window waits for no disk. Writes given here are made one at a
// time, in the order given; a list that cannot be written is not reported
// (the voice server writes its own).
void write_in_turn(const QString &path, const QByteArray &bytes);

// Waits until every write given to write_in_turn() so far is made: what
// another thread writes to the same files then comes after them.
void wait_for_writes();

// The writing thread's queue (tests hold it busy).
QThreadPool *writer();

} // namespace voice_grammar
