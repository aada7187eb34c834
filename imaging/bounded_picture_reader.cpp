#include "bounded_picture_reader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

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

bool file_present(const QString &file, QString *reason)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        give(reason, text("Файл «%1» не найден.").arg(info.fileName()));
        return false;
    }
    if (info.size() == 0) {
        give(reason, text("Файл «%1» пуст.").arg(info.fileName()));
        return false;
    }
    return true;
}

QImage read_checked(QImageReader &reader, const QString &name, const QSize &box, QString *reason)
{
    if (!outside_picture_allowed(reader, name, reason))
        return QImage();
    if (box.isValid())
        reader.setScaledSize(reader.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read();
    if (picture.isNull())
        give(reason, text("Файл «%1» не удалось прочитать как изображение: %2.").arg(name, reader.errorString()));
    return picture;
}

} // namespace

bool outside_picture_allowed(QImageReader &reader, const QString &name, QString *reason)
{
    // Only the header is read here: size() does not decode the pixels.
    const bool readable = reader.canRead();
    const QSize size = readable ? reader.size() : QSize();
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

QString outside_picture_fault(QImageReader &reader)
{
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (!size.isValid() || size.isEmpty())
        return text("данные не являются изображением или повреждены");
    if (qint64(size.width()) * qint64(size.height()) > outside_picture_pixel_limit)
        return text("изображение слишком велико: %1 × %2 пикселей, открываются изображения не больше %3 мегапикселей")
            .arg(size.width())
            .arg(size.height())
            .arg(outside_picture_pixel_limit / 1000000);
    return QString();
}

QImage read_outside_picture(const QString &file, QString *reason)
{
    if (!file_present(file, reason))
        return QImage();
    QImageReader reader(file);
    return read_checked(reader, QFileInfo(file).fileName(), QSize(), reason);
}

QImage read_outside_picture_data(const QByteArray &bytes, QString *reason)
{
    if (bytes.isEmpty()) {
        give(reason, text("Изображение пусто."));
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return read_checked(reader, text("без имени"), QSize(), reason);
}

QImage read_outside_picture_fitted(const QString &file, const QSize &box, QString *reason)
{
    if (!file_present(file, reason))
        return QImage();
    QImageReader reader(file);
    return read_checked(reader, QFileInfo(file).fileName(), box, reason);
}
