/*
 * Keeps a list of pictures waiting on disk in an INI file, one group per picture, and remembers in
 * memory which pictures became database rows during this run. add() writes an entry, waiting()
 * reads the entries back, and remove(), discard() and set_aside_refused() take them out;
 * take_in_unregistered() adds entries for files that have none. Once note_stored() has noted a
 * row, stored_as() and follow_stored() lead from the old path to it. The INI file is opened anew
 * for each use, while stored_lock guards only the map in memory.
 */
#include "picture_backup.h"
#include "picture_backup_register.h"

#include "data_preview_item.h"
#include "globals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QtDebug>

void register_picture_backup_meta_type()
{
    qRegisterMetaType<picture_backup>("picture_backup");
}

namespace {
// The comma expression runs the registration during static initialisation, so the type can travel
// through queued signals without a call by hand.
const bool backup_type_registered = (register_picture_backup_meta_type(), true);

// One group per picture, named by its path (group names cannot hold every
// character a path can).
QString group_of(const QString &picture_path)
{
    // The path is hashed as it is spelled: "a/b.jpg" and "a/./b.jpg" give two groups, so look-ups
    // need the spelling that add() was given.
    return QString::fromLatin1(QCryptographicHash::hash(picture_path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

namespace picture_backup_register {

namespace {

struct stored_row
{
    int id = -1;
    int src = -1;
};

// Noted by the database worker as it stores a backup, read by the window and
// by the worker's own study saves.
QMutex stored_lock;

// Callers hold stored_lock for as long as they use the returned reference.
QHash<QString, stored_row> &stored_this_run()
{
    static QHash<QString, stored_row> stored;
    return stored;
}

QString write_fault(const QSettings &ini)
{
    return ini.status() == QSettings::NoError
               ? QString()
               : QStringLiteral("не удалось записать список резервных копий %1 (нет места на диске или нет доступа)")
                     .arg(QDir::toNativeSeparators(file_path()));
}

bool synced(QSettings &ini, QString *fault)
{
    // setValue() and remove() change only memory at first; a full disk or a refused write shows in
    // status() after sync().
    ini.sync();
    const QString problem = write_fault(ini);
    if (!problem.isEmpty()) {
        qWarning("%s", qUtf8Printable(problem));
        if (fault)
            *fault = problem;
    }
    return problem.isEmpty();
}

void open_register(QSettings &ini)
{
    // Must come before the first read or write on the object, or the UTF-8 texts in the file would
    // be misread.
    ini.setIniCodec("UTF-8");
}

} // namespace

QString file_path()
{
    return data_folder_path + QStringLiteral("/picture_backups.ini");
}

void add(const picture_backup &backup)
{
    add(backup, nullptr);
}

bool add(const picture_backup &backup, QString *fault)
{
    {
        // A new backup under the name of one stored earlier is a picture of its own.
        QMutexLocker hold(&stored_lock);
        // Otherwise follow_stored() would point the new picture's entry at the older row. The lock
        // ends with this block, before the slower disk write.
        stored_this_run().remove(backup.file_path);
    }
    QSettings ini(file_path(), QSettings::IniFormat);
    open_register(ini);
    ini.beginGroup(group_of(backup.file_path));
    ini.setValue(QStringLiteral("file_path"), backup.file_path);
    ini.setValue(QStringLiteral("name"), backup.name);
    ini.setValue(QStringLiteral("date_time"), backup.date_time);
    ini.setValue(QStringLiteral("act_id"), backup.act_id);
    ini.setValue(QStringLiteral("act_src"), backup.act_src);
    ini.setValue(QStringLiteral("serie_id"), backup.serie_id);
    ini.setValue(QStringLiteral("doctor_id"), backup.doctor_id);
    ini.setValue(QStringLiteral("doctor_src"), backup.doctor_src);
    ini.setValue(QStringLiteral("description"), backup.description);
    ini.endGroup();
    return synced(ini, fault);
}

void remove(const QString &picture_path)
{
    QSettings ini(file_path(), QSettings::IniFormat);
    open_register(ini);
    ini.remove(group_of(picture_path));
    synced(ini, nullptr);
}

bool contains(const QString &picture_path)
{
    QSettings ini(file_path(), QSettings::IniFormat);
    open_register(ini);
    return ini.childGroups().contains(group_of(picture_path));
}

QList<picture_backup> waiting()
{
    QList<picture_backup> result;
    QSettings ini(file_path(), QSettings::IniFormat);
    open_register(ini);
    const QStringList groups = ini.childGroups();
    bool dropped = false;
    for (const QString &group : groups) {
        ini.beginGroup(group);
        picture_backup backup;
        backup.file_path = ini.value(QStringLiteral("file_path")).toString();
        backup.name = ini.value(QStringLiteral("name")).toString();
        backup.date_time = ini.value(QStringLiteral("date_time")).toDateTime();
        backup.act_id = ini.value(QStringLiteral("act_id"), -1).toInt();
        backup.act_src = ini.value(QStringLiteral("act_src"), -1).toInt();
        backup.serie_id = ini.value(QStringLiteral("serie_id"), -1).toInt();
        backup.doctor_id = ini.value(QStringLiteral("doctor_id"), -1).toInt();
        backup.doctor_src = ini.value(QStringLiteral("doctor_src"), -1).toInt();
        backup.description = ini.value(QStringLiteral("description")).toString();
        ini.endGroup();
        if (!backup.file_path.isEmpty() && QFileInfo::exists(backup.file_path)) {
            result << backup;
        } else {
            // Works because endGroup() has run: the name is taken relative to the current group.
            ini.remove(group);
            dropped = true;
        }
    }
    if (dropped)
        synced(ini, nullptr);
    return result;
}

bool discard(const QString &picture_path)
{
    if (picture_path.isEmpty() || !contains(picture_path))
        return false;
    // The file first: an entry without its file is dropped by waiting(), a
    // file without its entry would be taken in again at the next start.
    if (QFileInfo::exists(picture_path) && !QFile::remove(picture_path)) {
        // The entry stays with the file, so waiting() goes on listing the picture.
        qWarning("A deleted backup could not be removed: %s", qUtf8Printable(picture_path));
        return false;
    }
    remove(picture_path);
    return true;
}

QString refused_folder()
{
    return images_path + QStringLiteral("/refused");
}

QString set_aside_refused(const QString &picture_path)
{
    remove(picture_path);
    const QFileInfo file(picture_path);
    if (!file.exists() || !QDir().mkpath(refused_folder()))
        return QString();
    QString target = QDir(refused_folder()).filePath(file.fileName());
    // Looks for a free name: with "x_backup.jpg" taken, "x_backup (1).jpg" is tried, then (2).
    // QFile::rename() does not overwrite, so a taken name would fail the move.
    for (int k = 1; QFileInfo::exists(target); ++k)
        target = QDir(refused_folder()).filePath(
            QStringLiteral("%1 (%2).%3").arg(file.completeBaseName()).arg(k).arg(file.suffix()));
    return QFile::rename(picture_path, target) ? target : QString();
}

int take_in_unregistered(const QString &folder)
{
    // "<name>_backup.jpg" or, beside an older one of the same name,
    // "<name>_backup (2).jpg"; snapshot names are their capture time.
    static const QRegularExpression backup_name(QStringLiteral("^(.*)_backup(?: \\(\\d+\\))?$"));
    // The wildcards let through names such as "x_backup_old.jpg"; the expression above then
    // rejects them.
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*_backup*.jpg"), QStringLiteral("*_backup*.bmp")}, QDir::Files);
    int taken = 0;
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = backup_name.match(file.completeBaseName());
        // Named as the window writes them, so the entry matches the path.
        const QString path = QDir(folder).absoluteFilePath(file.fileName());
        if (!match.hasMatch() || contains(path))
            continue;
        // Study, series and doctor keep their -1, as the file name tells nothing of them.
        picture_backup backup;
        backup.file_path = path;
        backup.name = match.captured(1);
        // "2000-01-02 03-04-05_678_backup (2).jpg" leaves the name "2000-01-02 03-04-05_678", read
        // as 03:04:05.678 on that day.
        backup.date_time = QDateTime::fromString(backup.name, QStringLiteral("yyyy-MM-dd hh-mm-ss_zzz"));
        if (!backup.date_time.isValid())
            backup.date_time = file.lastModified();
        // A failed write is not counted; the file stays without an entry and is found again by the
        // next call.
        if (add(backup, nullptr))
            ++taken;
    }
    return taken;
}

namespace {

// Copies the row out under the lock, so callers work on it without holding the mutex.
bool stored_row_of(const QString &picture_path, stored_row *row)
{
    QMutexLocker hold(&stored_lock);
    const auto found = stored_this_run().constFind(picture_path);
    if (found == stored_this_run().constEnd())
        return false;
    *row = found.value();
    return true;
}

} // namespace

void note_stored(const QString &picture_path, int id, int src)
{
    QMutexLocker hold(&stored_lock);
    stored_this_run().insert(picture_path, {id, src});
}

bool stored_as(const QString &picture_path, int *id, int *src)
{
    stored_row row;
    if (picture_path.isEmpty() || !stored_row_of(picture_path, &row))
        return false;
    *id = row.id;
    *src = row.src;
    return true;
}

int follow_stored(QStandardItem *root)
{
    int followed = 0;
    for (int row = 0; root && row < root->rowCount(); ++row) {
        auto *item = dynamic_cast<DataPreviewItem *>(root->child(row));
        if (!item)
            continue;
        // Children are visited whatever the item's own state, so a series is searched even when it
        // is stored itself.
        followed += follow_stored(item);
        stored_row stored;
        if (item->stored_in_db || item->file_path.isEmpty() || !stored_row_of(item->file_path, &stored))
            continue;
        item->id = stored.id;
        item->src = stored.src;
        item->stored_in_db = true;
        // With the path cleared and the flag set, a second pass skips this entry.
        item->file_path.clear();
        ++followed;
    }
    return followed;
}

} // namespace picture_backup_register
