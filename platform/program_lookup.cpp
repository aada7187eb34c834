/*
 * Finds a program's full path by name in the absolute PATH folders, then in a fixed list of system
 * folders.
 */
#include "program_lookup.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

QString find_system_program(const QString &name)
{
    // A name with a slash would be a path, not something to search for.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    // Only absolute folders: an empty or relative PATH entry would mean the
    // current directory.
    QStringList folders;
    const QStringList path = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : path)
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    // Appended after PATH, so the user's own order wins.
    for (const char *folder : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"})
        if (!folders.contains(QLatin1String(folder)))
            folders << QLatin1String(folder);
    return QStandardPaths::findExecutable(name, folders);
}
