#pragma once

// Pictures earlier versions kept as "…_backup" files in the images folder,
// listed in "picture_backups.ini" of the data folder (or not listed, when a
// crash came between the two): taken into the outbox at the first start
// with the outbox, with what their entry says, and stored from there like
// any capture. The images folder is the doctor's too (the disk copies go
// there), so it is looked at once: a mark in the outbox folder says the
// intake was done, and a later "…_backup" file is the doctor's own.

#include <QString>

class CaptureJournal;

namespace legacy_backups {

// The list earlier versions kept: "picture_backups.ini" in the data folder.
QString register_path(const QString &data_folder);
// The mark that the intake was done, in the outbox folder.
QString done_mark_path(const QString &outbox_folder);
// A backup's capture id while its old file exists: made from the file's
// path, so an intake cut off between the journal's commit and the old
// file's removal, taken again, finds its capture instead of a second one.
QString capture_id_of(const QString &old_file);

// At the first call (no mark yet): moves every backup the list names, and
// every file of the old name pattern in the images folder, into the outbox
// folder and the journal (BMP pictures as PNG, the stored form of BMP
// data); the list goes once nothing in it is left to take; then the mark.
// Later calls take nothing. Returns how many were taken in.
int take_in(CaptureJournal &journal, const QString &outbox_folder, const QString &images_folder,
            const QString &register_file);

} // namespace legacy_backups
