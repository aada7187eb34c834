#include "bounded_picture_reader.h"

#include "picture_integrity.h"
#include "regular_file_read.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

#include <limits>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("OutsidePicture", source);
}

void give(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
}

// The picture's size as its header gives it. A BMP whose rows are stored
// top down says so with a negative height, which Qt's reader hands on as it
// stands: the picture is as tall as the height's magnitude.
QSize header_size(QImageReader &reader)
{
    if (!reader.canRead())
        return QSize();
    const QSize size = reader.size();
    if (size.height() < 0 && size.height() != std::numeric_limits<int>::min() && reader.format() == "bmp")
        return QSize(size.width(), -size.height());
    return size;
}

// The file's bytes, when it is a regular, non-empty file within the byte
// bound; it is not opened at all when it is a device, a FIFO or a folder.
bool file_bytes(const QString &file, qint64 byte_limit, QByteArray *bytes, QString *reason)
{
    const QString name = QFileInfo(file).fileName();
    QString fault;
    if (!read_picture_file(file, byte_limit, bytes, &fault)) {
        give(reason, QFileInfo::exists(file) ? text("Файл «%1» не открыт: %2.").arg(name, fault)
                                             : text("Файл «%1» не найден.").arg(name));
        return false;
    }
    if (bytes->isEmpty()) {
        give(reason, text("Файл «%1» пуст.").arg(name));
        return false;
    }
    return true;
}

QImage read_checked(QImageReader &reader, const QString &name, const QSize &box, QString *reason)
{
    if (!outside_picture_allowed(reader, name, reason))
        return QImage();
    if (box.isValid())
        reader.setScaledSize(header_size(reader).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read();
    if (picture.isNull())
        give(reason, text("Файл «%1» не удалось прочитать как изображение: %2.").arg(name, reader.errorString()));
    return picture;
}

// Only a whole picture of a format the program takes in reaches the
// decoder: a cut-off one would be shown grey below, or with rows the
// decoder never filled.
QImage read_whole_bytes(const QByteArray &bytes, const QString &name, const QSize &box, QString *reason)
{
    const QString fault = picture_integrity::structure_fault(bytes);
    if (!fault.isEmpty()) {
        give(reason, text("Файл «%1» не открыт: %2.").arg(name, fault));
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture_integrity::format_of(bytes));
    reader.setDecideFormatFromContent(false);
    QImage picture = read_checked(reader, name, box, reason);
    if (picture.isNull())
        return picture;
    // Checked once the header is known to be within the bound.
    const QString missing = picture_integrity::scan_data_fault(bytes);
    if (!missing.isEmpty()) {
        give(reason, text("Файл «%1» не открыт: %2.").arg(name, missing));
        return QImage();
    }
    return picture;
}

QImage read_file(const QString &file, qint64 byte_limit, const QSize &box, QString *reason)
{
    QByteArray bytes;
    if (!file_bytes(file, byte_limit, &bytes, reason))
        return QImage();
    return read_whole_bytes(bytes, QFileInfo(file).fileName(), box, reason);
}

} // namespace

bool read_picture_file(const QString &file, qint64 byte_limit, QByteArray *bytes, QString *fault)
{
    regular_file_fault kind = regular_file_fault::none;
    if (read_regular_file(file, byte_limit, bytes, fault, &kind))
        return true;
    if (kind == regular_file_fault::not_regular)
        give(fault, text("это не файл изображения, а устройство, канал или папка"));
    else if (kind == regular_file_fault::too_large)
        give(fault, text("файл слишком велик для изображения"));
    return false;
}

bool outside_picture_allowed(QImageReader &reader, const QString &name, QString *reason)
{
    // Only the header is read here: size() does not decode the pixels.
    const QSize size = header_size(reader);
    if (!size.isValid() || size.isEmpty()) {
        give(reason, text("Файл «%1» не является изображением или повреждён.").arg(name));
        return false;
    }
    if (qint64(size.width()) * qint64(size.height()) > outside_picture_pixel_limit) {
        give(reason, text("Изображение «%1» слишком велико: %2 × %3 пикселей. Открываются изображения "
                          "не больше %4 мегапикселей.")
                         .arg(name)
                         .arg(size.width())
                         .arg(size.height())
                         .arg(outside_picture_pixel_limit / 1000000));
        return false;
    }
    return true;
}

QString outside_picture_fault(QImageReader &reader, qint64 pixel_limit)
{
    const QSize size = header_size(reader);
    if (!size.isValid() || size.isEmpty())
        return text("данные не являются изображением или повреждены");
    if (qint64(size.width()) * qint64(size.height()) > pixel_limit) {
        const QString most = pixel_limit >= 1000000 ? text("%1 мегапикселей").arg(pixel_limit / 1000000)
                                                    : text("%1 пикселей").arg(pixel_limit);
        return text("изображение слишком велико: %1 × %2 пикселей, открываются изображения не больше %3")
            .arg(size.width())
            .arg(size.height())
            .arg(most);
    }
    return QString();
}

QImage read_outside_picture(const QString &file, QString *reason, qint64 byte_limit)
{
    return read_file(file, byte_limit, QSize(), reason);
}

QImage read_outside_picture_data(const QByteArray &bytes, QString *reason)
{
    if (bytes.isEmpty()) {
        give(reason, text("Изображение пусто."));
        return QImage();
    }
    return read_whole_bytes(bytes, text("без имени"), QSize(), reason);
}

QImage read_outside_picture_fitted(const QString &file, const QSize &box, QString *reason)
{
    return read_file(file, outside_picture_file_byte_limit, box, reason);
}
