/*
 * Turns stored picture names into usable file names and writes picture copies under them.
 * write_picture_copy runs the whole path: plain_file_name cleans the name, unique_file_path finds
 * a free one inside the folder, and the picture is then written. The one_picture functions serve a
 * name that was chosen as a whole and settle its suffix and format.
 */
#include "gallery_file_names.h"

#include "picture_file_write.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QRegularExpression>

QString plain_file_name(const QString &stored_name)
{
    QString name = stored_name;
    // "C:" and the like would name another drive.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // Must come before the forbidden characters go: without its colon the drive letter would stay
    // in the name. "C:..\a/b" becomes "..\a/b", then "..ab", ".ab" and finally "ab".
    name.remove(drive);
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1f]"));
    name.remove(forbidden);
    // Repeated because one pass can leave a new pair: "..." first becomes ".." and then ".".
    while (name.contains(QLatin1String("..")))
        name.replace(QLatin1String(".."), QLatin1String("."));
    // No hidden file, and a name of dots alone would be the folder itself.
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("image");
    return name;
}

QString unique_file_path(const QString &folder, const QString &stored_name, const QString &suffix)
{
    const QDir dir(folder);
    const QString base = plain_file_name(stored_name);
    QString path = dir.absoluteFilePath(base + suffix);
    // A taken "scan.jpg" leads to "scan (1).jpg", then "scan (2).jpg". arg() is applied to the
    // literal alone, so a percent sign in the stored name is left untouched.
    for (int counter = 1; QFileInfo::exists(path); ++counter)
        path = dir.absoluteFilePath(base + QStringLiteral(" (%1)").arg(counter) + suffix);
    // The closing slash keeps a sibling such as "photos2" from passing as "photos". An empty
    // result tells the caller that the name was refused.
    const QString inside = QDir::cleanPath(dir.absolutePath()) + QLatin1Char('/');
    if (!QDir::cleanPath(path).startsWith(inside))
        return QString();
    return path;
}

QString picture_suffix(int image_format)
{
    return image_format != 0 ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
}

QString one_picture_save_name(const QString &chosen, int image_format)
{
    if (chosen.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
        chosen.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        return chosen;
    // Another ending is kept and extended: with format 0, "scan.png" becomes "scan.png.jpg".
    return chosen + picture_suffix(image_format);
}

QString one_picture_save_format(const QString &name)
{
    return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ? QStringLiteral("JPEG") : QStringLiteral("BMP");
}

// Returns a message for the user on failure. An empty string means there is nothing to report: the
// copy was written, or the picture was null and no file was attempted.
QString write_picture_copy(const QImage &picture, const QString &folder, const QString &stored_name,
                           const QString &suffix)
{
    if (picture.isNull())
        return QString();
    const QString path = unique_file_path(folder, stored_name, suffix);
    if (path.isEmpty())
        return QObject::tr("Копия снимка не записана на диск: недопустимое имя файла");
    QString fault;
    // The format follows the suffix; a full disk leaves nothing cut off behind.
    if (!picture_file::write_whole(picture, path, nullptr, -1, &fault))
        return QObject::tr("Копия снимка не записана на диск (%1): %2").arg(QDir::toNativeSeparators(path), fault);
    return QString();
}
