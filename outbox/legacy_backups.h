#pragma once

// Pictures earlier versions kept as "…_backup" files in the images folder,
// listed in "picture_backups.ini" of the data folder (or not listed, when a
// crash came between the two): taken into the outbox once, with what their
// entry says, and stored from there like any capture.

#include <QString>

class CaptureJournal;

namespace legacy_backups {

// The list earlier versions kept: "picture_backups.ini" in the data folder.
QString register_path(const QString &data_folder);

// Moves every backup into the outbox folder and the journal; the list goes
// once it is empty. Returns how many were taken in.
int take_in(CaptureJournal &journal, const QString &outbox_folder, const QString &images_folder,
            const QString &register_file);

} // namespace legacy_backups
