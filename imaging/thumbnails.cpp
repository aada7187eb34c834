/*
 * Fits pictures into icon boxes and sets them on items. A picture that centres_opaquely accepts
 * becomes a centred icon directly, and others are first painted onto a white canvas.
 */
#include "thumbnails.h"

#include "bounded_picture_reader.h"
#include "data_preview_item.h"
#include "image_icon.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>

const char *const no_image_resource = ":/icons/icons/no_image.jpeg";

const QImage &no_image_picture()
{
    // Every caller gets a shared copy.
    static const QImage picture(QString::fromLatin1(no_image_resource));
    return picture;
}

QImage read_fitted_picture(const QString &file, int width, int height, QString *reason)
{
    return read_outside_picture_fitted(file, QSize(width, height), reason);
}

namespace {

QImage centred_on_white(const QImage &fitted, int width, int height)
{
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(QColor("#ffffff"));
    if (!fitted.isNull() && !canvas.isNull()) {
        QPainter painter(&canvas);
        // A 400 x 300 picture fitted into 150 x 150 measures 150 x 112 and is drawn 19 pixels
        // down.
        painter.drawImage((width - fitted.width()) / 2, (height - fitted.height()) / 2,
                          fitted.convertToFormat(QImage::Format_ARGB32));
    }
    return canvas;
}

} // namespace

void image_to_icon(QImage *image, QIcon *icon, int width, int height)
{
    if (!icon)
        return;
    // A null image has no bytes, so it falls back like a missing one.
    const QImage &source = (image && image->sizeInBytes() > 0) ? *image : no_image_picture();
    const QImage fitted = source.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation);
    // Most icons are opaque pictures: they simply cover the middle of the
    // white canvas, which is made only when the icon is first drawn.
    const QSize canvas(width, height);
    *icon = centres_opaquely(fitted, canvas) ? centred_icon(fitted, canvas)
                                             : icon_from_image(centred_on_white(fitted, width, height));
}

void make_item_icon(DataPreviewItem *item, int width, int height)
{
    if (!item)
        return;
    // The item gets a copy of its own, which it can free or keep like a picture that was read.
    if (!item->image)
        item->image = new QImage(no_image_picture());

    QIcon icon;
    image_to_icon(item->image, &icon, width, height);
    item->setData(icon, Qt::DecorationRole);

    const bool serie_picture = item->item_type == media_picture && item->serie_id != -1;
    // make_serie_icon later reads the pictures kept here. For other items the pointer is cleared
    // after the delete, so a second call without a new picture would set the "no image" icon.
    if (!serie_picture) {
        delete item->image;
        item->image = nullptr;
    }
}
