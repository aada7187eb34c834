#include "picture_fetch.h"

#include "bounded_picture_reader.h"
#include "data_preview_item.h"
#include "thumbnails.h"

LentItem::LentItem(DataPreviewItem *item)
    : lent_copy(std::make_unique<DataPreviewItem>(*item))
    , original(item)
{
}

LentItem::~LentItem() = default;

void LentItem::give_back()
{
    if (original)
        original->stored_size = lent_copy->stored_size;
}

PictureFetch::PictureFetch(database::TargetName target, Request request_picture)
    : own_target(target)
    , request(std::move(request_picture))
{
}

PictureFetch::~PictureFetch() = default;

bool PictureFetch::open(DataPreviewItem *item)
{
    if (in_flight) {
        // The worker still writes the buffer.
        wanted = item;
        wanted_set = true;
        return false;
    }
    current_name = item ? item->text() : QString();
    if (item && item->stored_in_db) {
        lent = std::make_unique<LentItem>(item);
        in_flight = true;
        holds_item_picture = false;
        request(lent->copy(), &buffer, own_target);
        return false;
    }
    load_file(item);
    return true;
}

void PictureFetch::load_file(DataPreviewItem *item)
{
    // The file may come from a removable drive: read under the pixel bound.
    buffer = item && !item->file_path.isEmpty() ? read_outside_picture(item->file_path) : QImage();
    holds_item_picture = !buffer.isNull();
    if (buffer.isNull())
        buffer = no_image_picture();
}

bool PictureFetch::answer(bool result, database::TargetName target)
{
    if (target != own_target || !in_flight)
        return false;
    in_flight = false;
    // The worker has let go of its copy once it answers; what it learnt of
    // the picture belongs to the item, if the gallery still has it.
    lent->give_back();
    lent.reset();
    if (wanted_set) {
        // Only the latest choice is worth showing.
        wanted_set = false;
        return open(wanted);
    }
    holds_item_picture = result && !buffer.isNull();
    if (!holds_item_picture)
        buffer.load(QString::fromLatin1(no_image_resource));
    return true;
}
