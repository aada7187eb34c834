/*
 * Decides whether a file may be attached by comparing real paths. permits() resolves the given
 * path and passes it to holds(), which looks for a folder containing it. The folder list is fixed
 * in the constructor and stays empty without a data folder, so each path is then refused.
 */
#include "attachment_folders.h"

#include "data_folder.h"

#include <QDir>
#include <QFileInfo>

AttachmentFolders::AttachmentFolders(const QString& data_folder)
{
    if (!data_folder.isEmpty())
        folders_ << orvanta::images_folder(data_folder) << orvanta::video_folder(data_folder);
}

bool AttachmentFolders::permits(const QString& path, QString* error) const
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The real place of the file: a link inside the folders that points out
    // of them is judged by where it points.
    const QString real = QFileInfo(QDir::current().absoluteFilePath(path)).canonicalFilePath();
    if (real.isEmpty())
        return refuse(QStringLiteral("файл не найден"));
    return holds(real, error);
}

bool AttachmentFolders::holds(const QString& real, QString* error) const
{
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity case_sensitivity = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity case_sensitivity = Qt::CaseSensitive;
#endif
    for (const QString& folder : folders_) {
        const QString real_folder = QFileInfo(folder).canonicalFilePath();
        // The added slash ends the match at a folder boundary: with /d/images, /d/images/a.png
        // passes and /d/images2/a.png doesn't. A folder that doesn't exist resolves to an empty
        // path; without the first test the prefix would be "/" alone.
        if (!real_folder.isEmpty() && real.startsWith(real_folder + QLatin1Char('/'), case_sensitivity))
            return true;
    }
    if (error)
        *error = QStringLiteral("файл не из папок изображений и видео рабочей станции (%1), не отправлен")
                      .arg(folders_.isEmpty() ? QStringLiteral("папка данных не задана") : folders_.join(QStringLiteral(", ")));
    return false;
}
