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

// A picture the doctor deleted while the journal could not take the mark
// (a full disk) when the program closed: its file is renamed to this name,
// so nothing can be stored from it, and the next start settles its entry
// as deleted, however long the journal still refuses writes.
QString deleted_path(const QString &path);
// Renames the file durably; false when it stays as it was. A rename takes
// no room on the disk.
bool mark_deleted(const QString &path);
// The file was renamed so, and no file holds its own name.
bool is_marked_deleted(const QString &path);

// Makes every write fail as a full disk does, until called with false: the
// fault tests drive a disk that fills and frees at any step.
void simulate_full_disk(bool full);

} // namespace capture_file
