#pragma once

// A capture's file in the outbox, on the disk before anything else happens
// to it: written under a temporary name, flushed to the device, then renamed
// and the folder flushed too, so the final name only ever holds a whole
// file, and holds it after a kill or a power cut.

#include <QByteArray>
#include <QString>

namespace capture_file {

// False, with nothing left at the path or beside it, when the file could
// not be written whole; `fault` (when given) then holds the reason in the
// doctor's words.
bool write_durably(const QByteArray &data, const QString &path, QString *fault = nullptr);

// Removes a capture's file from the disk; false when it is still there
// (a file no journal entry names is cleared at the next start).
bool remove(const QString &path);

// A capture the doctor deleted while the journal could not take the mark
// (a full disk) when the program closed: a picture's file (the outbox's
// own) is renamed to this name, so nothing can be stored from it; a
// recording's file is the doctor's and stays where it is, with an empty
// file of this name beside it. The next start settles the entry as
// deleted, however long the journal still refuses writes.
QString deleted_path(const QString &path);
// Renames the picture's file, or puts the empty mark beside the recording's,
// durably; false when nothing changed. Neither takes room for data.
bool mark_deleted(const QString &path, bool recording);
// The mark is there (a picture: and no file holds its own name).
bool is_marked_deleted(const QString &path, bool recording);

// An empty file at the path, durably; false when it could not be made. It
// takes no room for data, so a full disk still takes it.
bool put_empty_mark(const QString &path);

// Makes every write fail as a full disk does, until called with false: the
// fault tests drive a disk that fills and frees at any step.
void simulate_full_disk(bool full);

} // namespace capture_file
