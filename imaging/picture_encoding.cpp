/*
 * Writes a picture through QImageWriter into a byte array, choosing JPEG or PNG by an exact
 * comparison of the format name.
 */
#include "picture_encoding.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace picture_encoding {

QByteArray encode(const QImage &image, const QString &format, int compression_level)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = format == QLatin1String("JPEG");
    QImageWriter writer(&buffer, jpeg ? "JPEG" : "PNG");
    if (jpeg) {
        writer.setQuality(100);
        writer.setCompression(100);
    } else {
        // Level 3 gives quality 25 and compression 75; level 9 is held to 4, giving 0 and 100.
        const int level = qBound(0, compression_level, 4);
        writer.setQuality(100 - 25 * level);
        writer.setCompression(25 * level);
    }
    if (image.isNull() || !writer.write(image))
        return QByteArray();
    return data;
}

} // namespace picture_encoding
