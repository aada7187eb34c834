#pragma once

// The rest of the register of backups waiting on disk (picture_backup.h):
// checked writes, the files a crash or a full disk left without an entry,
// a backup the doctor deleted, one the server refused, and the entries that
// followed a backup once it was stored.

#include "picture_backup.h"

class QStandardItem;

namespace picture_backup_register {

// As add(backup), but false (and what went wrong in the doctor's words in
// *fault, when given) when the entry could not be written: on a full disk a
// backup without its entry would never be stored.
bool add(const picture_backup &backup, QString *fault);
bool contains(const QString &picture_path);

// The doctor deleted the backup's entry: its file and its entry go, so it
// never reaches the database. False when the path is no registered backup
// (nothing is touched then: an imported picture is the doctor's own file).
bool discard(const QString &picture_path);

// Where backups the server refused are kept for the doctor: the folder
// "refused" beside the backups.
QString refused_folder();
// Moves a refused backup there and drops its entry; the new path, empty
// when the file could not be moved (its entry goes all the same: it is not
// offered again).
QString set_aside_refused(const QString &picture_path);

// "…_backup" files in `folder` that have no entry (written before a crash
// or a failed register write) are registered, their capture time read from
// the file name (the file's time when the name holds none). Returns how many.
int take_in_unregistered(const QString &folder);

// Backups stored during this run, by their former path: an entry copied
// from the gallery while it was a backup (into a study window) refers to the
// stored picture from then on, not to the removed file.
void note_stored(const QString &picture_path, int id, int src);
// The row a backup stored during this run became; false for any other path.
// Safe on any thread: the worker notes a backup as it stores it, before the
// window hears, and a study saved meanwhile finds the row here.
bool stored_as(const QString &picture_path, int *id, int *src);
// Makes every entry under `root` (the model's invisible root, or a series)
// that refers to a backup stored meanwhile refer to its row. Returns how many.
int follow_stored(QStandardItem *root);

} // namespace picture_backup_register
