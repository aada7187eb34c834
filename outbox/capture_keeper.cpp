#include "capture_keeper.h"

#include "capture_file.h"
#include "capture_journal.h"
#include "picture_encoding.h"

#include <QCoreApplication>
#include <QDir>

namespace capture_keeper {

QString file_name(const capture_row &row)
{
    return row.capture_id + (row.format == QLatin1String("JPEG") ? QStringLiteral(".jpg") : QStringLiteral(".png"));
}

QImage icon_of(const QImage &picture)
{
    return picture.scaled(150, 150, Qt::KeepAspectRatio, Qt::FastTransformation);
}

QByteArray encoded_icon(const QImage &icon)
{
    return picture_encoding::encode(icon, QStringLiteral("JPEG"), 0);
}

kept_capture keep_picture(CaptureJournal &journal, const QString &folder, capture_row row, const QImage &picture,
                          int compression_level)
{
    kept_capture kept{std::move(row), QImage(), QString()};
    const QByteArray data = picture_encoding::encode(picture, kept.row.format, compression_level);
    kept.icon = icon_of(picture);
    const QByteArray icon = encoded_icon(kept.icon);
    if (data.isEmpty() || icon.isEmpty()) {
        kept.fault = QCoreApplication::translate("capture_keeper", "изображение не удалось закодировать");
        return kept;
    }
    const QString path = QDir(folder).filePath(file_name(kept.row));
    if (!capture_file::write_durably(data, path, &kept.fault))
        return kept;
    kept.row.file_path = path;
    if (!journal.add(kept.row, icon, 1 /* waiting */)) {
        // Without its entry nobody would store the file: it goes, and the
        // doctor hears the picture was not kept (should it stay, the next
        // start clears a file no entry names).
        capture_file::remove(path);
        kept.fault = journal.fault();
        kept.row.file_path.clear();
    }
    return kept;
}

} // namespace capture_keeper
