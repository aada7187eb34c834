/*
 * Works out where data and shipped files live, taking an environment override before the
 * platform's default. Most of it only computes paths; ensure_private_folder() is the one that
 * changes the disk.
 */
#include "data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace orvanta {

QString resolve_data_folder()
{
    QString path = qEnvironmentVariable("ORVANTA_DATA_DIR");
    if (path.isEmpty()) {
#ifdef Q_OS_WIN
        path = QStringLiteral("C:/Users/Public/Orvanta");
#else
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        path = base + QStringLiteral("/Orvanta");
#endif
    }
    // A relative override is completed from the working folder at the time of the call. Cleaning
    // then turns "/srv/x/../o/" into "/srv/o", so other code can append "/name" to it.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString images_folder(const QString &data_folder)
{
    return QDir(data_folder).filePath(QStringLiteral("images"));
}

QString video_folder(const QString &data_folder)
{
    return QDir(data_folder).filePath(QStringLiteral("video_tmp"));
}

bool ensure_private_folder(const QString &path)
{
    QDir dir(path);
    if (!dir.exists() && !QDir().mkpath(path))
        return false;
#ifndef Q_OS_WIN
    // Runs for a folder that already stood too, narrowing wider rights to the owner's.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    return true;
}

QString program_folder()
{
    const QString overridden = qEnvironmentVariable("ORVANTA_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QFileInfo(overridden).absoluteFilePath());
    return QCoreApplication::applicationDirPath();
}

QString program_file(const QString &relative)
{
    return program_folder() + QLatin1Char('/') + relative;
}

} // namespace orvanta
