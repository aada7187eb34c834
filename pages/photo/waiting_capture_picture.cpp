/*
 * Loads one waiting picture straight from its file, or joins the first pictures of a series into a
 * collage. Both ways use the same test of the item, and a single child that fails it or cannot be
 * read fails the whole collage, before the output is touched.
 */
#include "waiting_capture_picture.h"

#include "data_preview_item.h"
#include "jpeg_recompress.h"
#include "media_gallery.h"
#include "picture_integrity.h"
#include "serie_collage.h"

#include <QImage>
#include <QList>

namespace waiting_capture_picture {

namespace {

// The worker's collage: the first three pictures, at this size.
constexpr int collage_pictures = 3;
constexpr int collage_width = 1920;
constexpr int collage_height = 1080;

} // namespace

bool is_on_station_disk(const DataPreviewItem &item)
{
    return item.item_type == media_picture && MediaGallery::is_waiting_capture(&item) && !item.file_path.isEmpty();
}

bool read(const DataPreviewItem &item, bool serie_collage, QImage *picture)
{
    if (!picture)
        return false;
    if (!serie_collage)
        return is_on_station_disk(item) && picture_integrity::read_whole_file(item.file_path, picture);
    // A series of two uses both pictures, one of five its first three; an empty one returns false.
    const int count = qMin(collage_pictures, item.rowCount());
    if (count == 0)
        return false;
    QList<QImage> pictures;
    for (int k = 0; k < count; ++k) {
        const auto *child = dynamic_cast<const DataPreviewItem *>(item.child(k));
        QImage read_one;
        if (!child || !is_on_station_disk(*child) || !picture_integrity::read_whole_file(child->file_path, &read_one))
            return false;
        // Drawn as the database will keep it, as the worker does.
        jpeg_recompress(&read_one, &read_one);
        pictures << read_one;
    }
    // Pointers are taken only once the list is complete, since appending could move the images.
    QList<QImage *> collage;
    for (QImage &one : pictures)
        collage << &one;
    combine_serie_images(&collage, picture, collage_width, collage_height);
    return true;
}

} // namespace waiting_capture_picture
