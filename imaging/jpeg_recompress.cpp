/*
 * Saves the input to an in-memory JPEG and decodes it back, assigning `out` only once the input
 * has been read.
 */
#include "jpeg_recompress.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

QImage *jpeg_recompress(QImage *out, QImage *in)
{
    if (!out)
        return out;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!in || in->isNull() || !in->save(&buffer, "JPEG")) {
        *out = QImage();
        return out;
    }
    *out = QImage::fromData(bytes);
    return out;
}
