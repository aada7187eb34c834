#pragma once

// Reads a capture not yet stored from its outbox file: the gallery's
// viewer, the saves to disk, the series preview and the study window take
// such a picture from where it is, never as a stored row. Any thread.

#include <QImage>
#include <QString>

class DataPreviewItem;

namespace capture_reader {

// True when the entry's picture is a capture waiting in the outbox (or a
// file of its own): it is read from its file, not from the database.
bool reads_from_file(const DataPreviewItem &item);

// The picture of the file, checked whole; null with the reason in the
// doctor's words (when given) otherwise.
QImage read_picture(const QString &path, QString *fault = nullptr);

} // namespace capture_reader
