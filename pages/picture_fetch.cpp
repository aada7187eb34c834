#include "picture_fetch.h"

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
    if (!item || item->file_path.isEmpty() || !buffer.load(item->file_path))
        buffer.load(QString::fromLatin1(no_image_resource));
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
