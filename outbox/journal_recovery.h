#pragma once

// A journal the start cannot read is set aside, never taken for an empty
// one: the files of the outbox are the captures, and each is taken in again
// from what the file itself tells (its name holds the capture's id, its
// time the moment it was written). A mark in the folder holds the journal's
// new name until every file is taken in, so a start cut short goes on at
// the next one instead of clearing files no entry names yet.

#include <QString>

class CaptureJournal;

namespace journal_recovery {

// Sets the damaged journal (with its write-ahead log) aside under a name
// of its own, behind the mark; false, with nothing renamed, when it cannot.
bool set_aside(const QString &folder, QString *fault);

// A recovery is under way: the files no entry names are to be taken in.
bool under_way(const QString &folder);

// Takes each picture file of the folder that no entry names in again as a
// capture waiting to be stored, then tells the doctor once and ends the
// recovery; false (the mark stays) when the journal could not take them all.
bool take_in_files(CaptureJournal &journal, const QString &folder, QString *fault);

} // namespace journal_recovery
