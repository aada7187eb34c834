/*
 * Picks out unstored pictures by their entry's fields and loads a file through picture_integrity's
 * check.
 */
#include "capture_reader.h"

#include "data_preview_item.h"
#include "picture_integrity.h"

namespace capture_reader {

bool reads_from_file(const DataPreviewItem &item)
{
    return item.item_type == media_picture && !item.stored_in_db && !item.file_path.isEmpty();
}

QImage read_picture(const QString &path, QString *fault)
{
    QImage picture;
    // On failure a fresh null image goes back, whatever the check left in picture.
    if (!picture_integrity::read_whole_file(path, &picture, fault))
        return QImage();
    return picture;
}

} // namespace capture_reader
