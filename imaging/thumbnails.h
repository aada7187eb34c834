#pragma once

class DataPreviewItem;
class QIcon;
class QImage;

// Resource shown in place of a missing picture.
extern const char *const no_image_resource;

// The picture fitted into width x height and centred on a white square of
// that size; a missing or empty picture gives the "no image" picture.
void image_to_icon(QImage *image, QIcon *icon, int width, int height);

// Sets the item's icon from its picture (the "no image" picture when it has
// none) and then frees the picture, except for a series picture, which
// keeps it for the series collage.
void make_item_icon(DataPreviewItem *item, int width, int height);
