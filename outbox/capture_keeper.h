#pragma once

// Commits one picture to the outbox: encoded once as it will be stored, its
// icon made, the file written whole to the disk, then the journal entry
// that makes it the station's to store. Runs in the outbox's thread.

#include "capture_row.h"

#include <QImage>
#include <QString>

class CaptureJournal;

namespace capture_keeper {

struct kept_capture
{
    capture_row row;  // with its file when kept
    QImage icon;      // what the gallery shows until the row is stored
    QString fault;    // empty when kept
};

// The picture's file name in the outbox: the capture's id and the format's suffix.
QString file_name(const capture_row &row);

kept_capture keep_picture(CaptureJournal &journal, const QString &folder, capture_row row, const QImage &picture,
                          int compression_level);

// The icon a stored row gets: the picture scaled to fit 150 x 150, encoded as JPEG.
QImage icon_of(const QImage &picture);
QByteArray encoded_icon(const QImage &icon);

} // namespace capture_keeper
