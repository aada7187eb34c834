/*
 * Chooses, for each picture request, between the station's files and the database. send() asks
 * files_on_station_disk() for paths; an empty list passes the request straight to the database
 * callback. Otherwise the disk worker runs read(), and its answer either fills the buffer and
 * calls answered, or falls back to the database.
 */
#include "picture_route.h"

#include "data_preview_item.h"
#include "media_gallery.h"
#include "ordered_worker.h"
#include "picture_integrity.h"
#include "serie_collage.h"

#include <QImage>

#include <utility>

namespace {

bool waits_on_station_disk(const DataPreviewItem *item)
{
    return item && item->item_type == media_picture && MediaGallery::is_waiting_capture(item) &&
           !item->file_path.isEmpty();
}

} // namespace

PictureRoute::PictureRoute(OrderedWorker &disk, QObject *receiver, PictureRequests::Send database, Answered answered)
    : disk(disk), receiver(receiver), database(std::move(database)), answered(std::move(answered))
{
}

// All or nothing for a collage: one child within the bound that is not a waiting capture, or a
// series without children, gives an empty list, so the database supplies the whole picture.
QStringList PictureRoute::files_on_station_disk(const DataPreviewItem &item, PictureRequests::Kind kind)
{
    if (kind == PictureRequests::single_picture)
        return waits_on_station_disk(&item) ? QStringList{item.file_path} : QStringList();
    QStringList files;
    for (int k = 0; k < qMin(serie_collage_pictures, item.rowCount()); ++k) {
        const auto *child = dynamic_cast<const DataPreviewItem *>(item.child(k));
        if (!waits_on_station_disk(child))
            return QStringList();
        files << child->file_path;
    }
    return files;
}

bool PictureRoute::read(const QStringList &files, PictureRequests::Kind kind, QImage *picture)
{
    QList<QImage> pictures;
    for (const QString &file : files) {
        QImage one;
        // The first failure ends the reading with *picture untouched, so a collage is never built
        // from part of its files.
        if (!picture_integrity::read_whole_file(file, &one))
            return false;
        pictures << one;
    }
    if (pictures.isEmpty())
        return false;
    *picture = kind == PictureRequests::serie_collage ? serie_collage_of(pictures) : pictures.first();
    return true;
}

void PictureRoute::send(PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer, database::TargetName target)
{
    const QStringList files = item ? files_on_station_disk(*item, kind) : QStringList();
    if (files.isEmpty()) {
        database(kind, item, buffer, target);
        return;
    }
    using read_result = std::pair<bool, QImage>;
    // The answer uses this object, the item and the buffer by pointer, so they must still exist
    // when it runs. The worker fills only its own picture; the buffer is written in the answer.
    disk.run(
        receiver,
        [files, kind] {
            QImage picture;
            const bool read_whole = read(files, kind, &picture);
            return read_result(read_whole, picture);
        },
        [this, kind, item, buffer, target](read_result result) {
            if (!result.first) {
                database(kind, item, buffer, target);
                return;
            }
            *buffer = result.second;
            answered(target, true);
        });
}
