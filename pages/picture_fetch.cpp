#include "picture_fetch.h"

#include "bounded_picture_reader.h"
#include "data_preview_item.h"
#include "thumbnails.h"

PictureFetch::PictureFetch(database::TargetName target, Request request_picture)
    : own_target(target)
    , request(std::move(request_picture))
{
}

bool PictureFetch::open(DataPreviewItem *item)
{
    if (in_flight) {
        // The worker still writes the buffer.
        wanted = item;
        wanted_set = true;
        return false;
    }
    current = item;
    if (item && item->stored_in_db) {
        in_flight = true;
        request(item, &buffer, own_target);
        return false;
    }
    load_file(item);
    return true;
}

void PictureFetch::load_file(DataPreviewItem *item)
{
    // The file may come from a removable drive: read under the pixel bound.
    buffer = item && !item->file_path.isEmpty() ? read_outside_picture(item->file_path) : QImage();
    if (buffer.isNull())
        buffer = no_image_picture();
}

bool PictureFetch::answer(bool result, database::TargetName target)
{
    if (target != own_target || !in_flight)
        return false;
    in_flight = false;
    if (wanted_set) {
        // Only the latest choice is worth showing.
        wanted_set = false;
        return open(wanted);
    }
    if (!result || buffer.isNull())
        buffer.load(QString::fromLatin1(no_image_resource));
    return true;
}
