#pragma once

class DataPreviewItem;
class QIcon;
class QImage;
class QString;

// Resource shown in place of a missing picture.
extern const char *const no_image_resource;

// The "no image" picture, decoded once.
const QImage &no_image_picture();

// The picture in file fitted into width x height (aspect ratio kept), read
// at the reduced size where the format can (JPEG decodes at a fraction of
// its size), so a large photo costs little more than its thumbnail; a null
// picture (with the reason) when the file cannot be read or its header
// claims more pixels than any outside picture may have.
QImage read_fitted_picture(const QString &file, int width, int height, QString *reason = nullptr);

// The picture fitted into width x height and centred on a white square of
// that size; a missing or empty picture gives the "no image" picture.
void image_to_icon(QImage *image, QIcon *icon, int width, int height);

// Sets the item's icon from its picture (the "no image" picture when it has
// none) and then frees the picture, except for a series picture, which
// keeps it for the series collage.
void make_item_icon(DataPreviewItem *item, int width, int height);
