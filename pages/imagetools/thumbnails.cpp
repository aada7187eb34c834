/*
 * Turns a picture into an icon of the asked size, centred on white, and sets it on a gallery item,
 * with a stock picture standing in when there is none.
 */
#include "thumbnails.h"

#include "data_preview_item.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

const char *const no_image_resource = ":/icons/icons/no_image.jpeg";

void image_to_icon(QImage *image, QIcon *icon, int width, int height)
{
    if (!icon)
        return;
    const QImage source = (image && image->sizeInBytes() > 0) ? *image : QImage(no_image_resource);
    const QImage fitted = source.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation)
                              .convertToFormat(QImage::Format_ARGB32);

    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(QColor("#ffffff"));
    if (!fitted.isNull() && !canvas.isNull()) {
        QPainter painter(&canvas);
        // A 400 by 200 picture in a 100 by 100 icon is scaled to 100 by 50 and drawn at (0, 25).
        painter.drawImage((width - fitted.width()) / 2, (height - fitted.height()) / 2, fitted);
    }
    *icon = QIcon(QPixmap::fromImage(canvas));
}

void make_item_icon(DataPreviewItem *item, int width, int height)
{
    if (!item)
        return;
    if (!item->image)
        item->image = new QImage(no_image_resource);

    QIcon icon;
    image_to_icon(item->image, &icon, width, height);
    item->setData(icon, Qt::DecorationRole);

    // Only a series picture keeps its full image; otherwise it is freed, so a second call without
    // a new image draws the stock picture.
    const bool serie_picture = item->item_type == media_picture && item->serie_id != -1;
    if (!serie_picture) {
        delete item->image;
        item->image = nullptr;
    }
}
