#pragma once

// Picture files as they come from outside the program at their worst: a
// header that claims 30000 x 30000 pixels (a PNG under a .jpg name, and a
// JPEG), a JPEG cut short, an empty file, and text under a picture's name.
// The claiming files are a few hundred bytes: only the header is large.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

namespace hostile {

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

inline QByteArray png_chunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    const QByteArray typed = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return length + typed + crc;
}

// A valid PNG header of the given size with a few rows of pixel data.
inline QByteArray png_claiming(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA
    const QByteArray rows = qCompress(QByteArray(4096, '\0')).mid(4); // the zlib stream alone
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", rows) +
           png_chunk("IEND", QByteArray());
}

inline QByteArray jpeg_of(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    return bytes;
}

inline QImage noise(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
    return picture;
}

// A small real JPEG whose frame header claims the given size.
inline QByteArray jpeg_claiming(quint16 width, quint16 height)
{
    QByteArray bytes = jpeg_of(noise(16, 16));
    const int frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (frame >= 0) {
        qToBigEndian<quint16>(height, bytes.data() + frame + 5);
        qToBigEndian<quint16>(width, bytes.data() + frame + 7);
    }
    return bytes;
}

// A JPEG of the given size cut off after half of its bytes.
inline QByteArray truncated_jpeg(int width, int height)
{
    const QByteArray whole = jpeg_of(noise(width, height));
    return whole.left(whole.size() / 2);
}

inline QByteArray text_file()
{
    return QByteArray("Это не снимок, а текст с расширением .jpg\n");
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace hostile
