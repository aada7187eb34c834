#include "picture_integrity.h"

#include "bounded_picture_reader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace picture_integrity {
namespace {

QString cut_off()
{
    return QCoreApplication::translate("picture_integrity", "файл изображения обрезан: в нём нет окончания снимка");
}

QString damaged()
{
    return QCoreApplication::translate("picture_integrity", "данные изображения повреждены и не читаются");
}

uchar at(const QByteArray &data, int pos)
{
    return uchar(data.at(pos));
}

bool is_jpeg(const QByteArray &data)
{
    return data.size() >= 3 && at(data, 0) == 0xff && at(data, 1) == 0xd8 && at(data, 2) == 0xff;
}

bool is_png(const QByteArray &data)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    return data.startsWith(QByteArray::fromRawData(signature, 8));
}

// Markers without a length: the restart markers and TEM.
bool standalone_marker(uchar marker)
{
    return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

// Walks the segments from SOI to EOI. The entropy-coded data after each scan
// header is skipped up to the next marker (0xFF 0x00 is a stuffed byte, the
// restart markers belong to the scan); a file that ends before EOI lost its
// end. An embedded thumbnail's own EOI lies inside an APP segment, which is
// skipped by its length, so it cannot pass for the picture's end.
bool jpeg_whole(const QByteArray &data)
{
    const int size = data.size();
    int pos = 2;
    while (pos < size) {
        if (at(data, pos) != 0xff)
            return false;
        while (pos < size && at(data, pos) == 0xff)
            ++pos;
        if (pos >= size)
            return false;
        const uchar marker = at(data, pos++);
        if (marker == 0xd9)
            return true;
        if (standalone_marker(marker))
            continue;
        if (pos + 2 > size)
            return false;
        const int length = (at(data, pos) << 8) | at(data, pos + 1);
        if (length < 2 || pos + length > size)
            return false;
        pos += length;
        if (marker != 0xda)
            continue;
        for (;;) {
            if (pos + 1 >= size)
                return false;
            if (at(data, pos) != 0xff) {
                ++pos;
                continue;
            }
            const uchar next = at(data, pos + 1);
            if (next == 0x00 || standalone_marker(next)) {
                pos += 2;
                continue;
            }
            if (next == 0xff) {
                ++pos;
                continue;
            }
            break; // the next segment's marker
        }
    }
    return false;
}

// Walks the chunks (length, type, data, CRC) to IEND.
bool png_whole(const QByteArray &data)
{
    const qint64 size = data.size();
    qint64 pos = 8;
    while (pos + 12 <= size) {
        const quint32 length = (quint32(at(data, int(pos))) << 24) | (quint32(at(data, int(pos) + 1)) << 16) |
                               (quint32(at(data, int(pos) + 2)) << 8) | quint32(at(data, int(pos) + 3));
        const QByteArray type = data.mid(int(pos) + 4, 4);
        const qint64 end = pos + 12 + qint64(length);
        if (end > size)
            return false;
        if (type == "IEND")
            return true;
        pos = end;
    }
    return false;
}

} // namespace

QString structure_fault(const QByteArray &data)
{
    if (data.isEmpty())
        return cut_off();
    if (is_jpeg(data))
        return jpeg_whole(data) ? QString() : cut_off();
    if (is_png(data))
        return png_whole(data) ? QString() : cut_off();
    return QString();
}

bool decode_whole(const QByteArray &data, QImage *picture, QString *fault)
{
    QString reason = structure_fault(data);
    QImage decoded;
    if (reason.isEmpty()) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Whole is not enough: a header claiming gigapixels is refused
        // before the decoder allocates them.
        reason = outside_picture_fault(reader);
        if (reason.isEmpty() && (!reader.read(&decoded) || decoded.isNull()))
            reason = damaged();
    }
    if (!reason.isEmpty()) {
        if (picture)
            *picture = QImage();
        if (fault)
            *fault = reason;
        return false;
    }
    if (picture)
        *picture = std::move(decoded);
    return true;
}

bool read_whole_file(const QString &path, QImage *picture, QString *fault)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (picture)
            *picture = QImage();
        if (fault)
            *fault = QCoreApplication::translate("picture_integrity", "файл не удалось открыть: ") + file.errorString();
        return false;
    }
    if (file.size() > outside_picture_file_byte_limit) {
        if (picture)
            *picture = QImage();
        if (fault)
            *fault = QCoreApplication::translate("picture_integrity", "файл слишком велик для изображения");
        return false;
    }
    return decode_whole(file.readAll(), picture, fault);
}

} // namespace picture_integrity
