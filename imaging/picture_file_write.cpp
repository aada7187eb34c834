/*
 * Encodes the picture in memory, then hands the finished bytes to a QSaveFile, which puts them
 * under the final name at commit(). Failures go through `fail`, which stores the reason if the
 * caller wants it and returns false.
 */
#include "picture_file_write.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace picture_file {

bool write_whole(const QImage &picture, const QString &path, const char *format, int quality, QString *fault)
{
    const auto fail = [fault](const QString &reason) {
        if (fault)
            *fault = reason;
        return false;
    };
    QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix == "jpg")
        suffix = "jpeg";
    // An explicit format wins over the suffix; without one, picture.JPG is written as jpeg.
    const QByteArray chosen = format && *format ? QByteArray(format) : suffix;

    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, chosen);
        writer.setQuality(quality);
        if (picture.isNull() || !writer.write(picture))
            return fail(QCoreApplication::translate("picture_file", "изображение не удалось закодировать"));
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QCoreApplication::translate("picture_file", "файл не удалось создать: ") + file.errorString());
    // A short write counts as a failure just as an error result of -1 does.
    if (file.write(data) != data.size()) {
        // The reason is read before cancelWriting(), so that call cannot change what is reported.
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(QCoreApplication::translate("picture_file", "файл записан не полностью: ") + reason);
    }
    // The last buffered bytes reach the disk here; a full disk shows up now.
    if (!file.commit())
        return fail(QCoreApplication::translate("picture_file", "файл записан не полностью: ") + file.errorString());
    return true;
}

} // namespace picture_file
