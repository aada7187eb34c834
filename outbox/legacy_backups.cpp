#include "legacy_backups.h"

#include "bounded_picture_reader.h"
#include "capture_file.h"
#include "capture_journal.h"
#include "capture_keeper.h"
#include "data_preview_item.h"
#include "globals.h"
#include "outbox_fault_points.h"
#include "picture_encoding.h"
#include "picture_integrity.h"
#include "regular_file_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryFile>
#include <QUuid>
#include <QtDebug>

namespace legacy_backups {

namespace {

// Far above any list an earlier version wrote (a few hundred bytes an entry).
constexpr qint64 register_byte_limit = 4 * 1024 * 1024;

// The namespace of the capture ids made from old files' paths.
const QUuid backup_namespace(QStringLiteral("{5b0f3c1e-8d2a-4e61-9c47-2a6d1f0b7e93}"));

enum class taken { in, already, not_taken };

void remove_old_file(const QString &path)
{
    if (outbox_fault_points::at(outbox_fault_points::step::file_remove) == outbox_fault_points::outcome::fail
        || !QFile::remove(path))
        qWarning("A backup of an earlier version was taken in but could not be removed: %s", qUtf8Printable(path));
}

// Takes one backup file in; not_taken leaves it where it is.
taken take_in_file(CaptureJournal &journal, const QString &outbox_folder, capture_row row)
{
    row.capture_id = capture_id_of(row.file_path);
    row.kind = media_picture;
    switch (journal.find(row.capture_id)) {
    case CaptureJournal::lookup::failed:
        // Nothing is known of it: taken in again it might be stored twice.
        return taken::not_taken;
    case CaptureJournal::lookup::absent:
        break;
    case CaptureJournal::lookup::found:
        // Committed by an intake that a kill cut before the removal.
        remove_old_file(row.file_path);
        return taken::already;
    }
    QByteArray data;
    QString fault;
    // Named by a list anyone with the data folder could edit: a FIFO or a
    // device is refused unread, and no file is read past the largest picture.
    if (!read_regular_file(row.file_path, outside_picture_file_byte_limit, &data, &fault)) {
        qWarning("A backup of an earlier version cannot be read and stays where it is: %s: %s",
                 qUtf8Printable(row.file_path), qUtf8Printable(fault));
        return taken::not_taken;
    }
    QImage picture;
    if (!picture_integrity::decode_whole(data, &picture, &fault)) {
        qWarning("A backup of an earlier version is not a whole picture and stays where it is: %s: %s",
                 qUtf8Printable(row.file_path), qUtf8Printable(fault));
        return taken::not_taken;
    }
    const char *format = picture_integrity::format_of(data);
    if (format && QByteArray(format) == "jpeg") {
        row.format = QStringLiteral("JPEG");
    } else {
        // BMP data is stored as PNG (and parted as BMP).
        row.format = QStringLiteral("BMP");
        data = picture_encoding::encode(picture, row.format, current_compression_level.load());
        if (data.isEmpty()) {
            qWarning("A backup of an earlier version could not be encoded and stays where it is: %s",
                     qUtf8Printable(row.file_path));
            return taken::not_taken;
        }
    }
    const QString target = QDir(outbox_folder).filePath(capture_keeper::file_name(row));
    if (!capture_file::write_durably(data, target))
        return taken::not_taken;
    const QString old_path = row.file_path;
    row.file_path = target;
    if (!journal.add(row, capture_keeper::encoded_icon(capture_keeper::icon_of(picture)), CaptureJournal::waiting)) {
        QFile::remove(target);
        return taken::not_taken;
    }
    remove_old_file(old_path);
    return taken::in;
}

// The list's entries, read through the bounded read: the text goes into a
// private file of the outbox folder, which QSettings parses (the values
// earlier versions wrote are in its own encoding). False when the list
// cannot be read.
bool read_register(const QString &register_file, const QString &outbox_folder, QList<capture_row> *rows)
{
    QByteArray text;
    QString fault;
    if (!read_regular_file(register_file, register_byte_limit, &text, &fault)) {
        qWarning("The list of backups of an earlier version cannot be read: %s: %s", qUtf8Printable(register_file),
                 qUtf8Printable(fault));
        return false;
    }
    QTemporaryFile copy(QDir(outbox_folder).filePath(QStringLiteral("picture_backups_XXXXXX.ini")));
    if (!copy.open() || copy.write(text) != text.size() || !copy.flush()) {
        qWarning("The list of backups of an earlier version cannot be read: %s", qUtf8Printable(copy.errorString()));
        return false;
    }
    QSettings ini(copy.fileName(), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    const QStringList groups = ini.childGroups();
    for (const QString &group : groups) {
        ini.beginGroup(group);
        capture_row row;
        row.file_path = ini.value(QStringLiteral("file_path")).toString();
        row.name = ini.value(QStringLiteral("name")).toString();
        row.date_time = ini.value(QStringLiteral("date_time")).toDateTime();
        row.act_id = ini.value(QStringLiteral("act_id"), -1).toInt();
        row.act_src = ini.value(QStringLiteral("act_src"), -1).toInt();
        row.serie_id = ini.value(QStringLiteral("serie_id"), -1).toInt();
        row.doctor_id = ini.value(QStringLiteral("doctor_id"), -1).toInt();
        row.doctor_src = ini.value(QStringLiteral("doctor_src"), -1).toInt();
        row.description = ini.value(QStringLiteral("description")).toString();
        ini.endGroup();
        if (!row.file_path.isEmpty())
            *rows << row;
    }
    return ini.status() == QSettings::NoError;
}

// "<name>_backup.jpg" or "<name>_backup (2).jpg" without an entry: a crash
// came between the file and its entry. Snapshot names are their capture time.
QList<capture_row> unlisted_backups(const QString &images_folder, const QSet<QString> &listed)
{
    static const QRegularExpression backup_name(QStringLiteral("^(.*)_backup(?: \\(\\d+\\))?$"));
    QList<capture_row> rows;
    const QFileInfoList files = QDir(images_folder).entryInfoList(
        {QStringLiteral("*_backup*.jpg"), QStringLiteral("*_backup*.bmp")}, QDir::Files);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = backup_name.match(file.completeBaseName());
        if (!match.hasMatch() || listed.contains(file.absoluteFilePath()))
            continue;
        capture_row row;
        row.file_path = file.absoluteFilePath();
        row.name = match.captured(1);
        row.date_time = QDateTime::fromString(row.name, QStringLiteral("yyyy-MM-dd hh-mm-ss_zzz"));
        if (!row.date_time.isValid())
            row.date_time = file.lastModified();
        rows << row;
    }
    return rows;
}

} // namespace

QString register_path(const QString &data_folder)
{
    return QDir(data_folder).filePath(QStringLiteral("picture_backups.ini"));
}

QString done_mark_path(const QString &outbox_folder)
{
    return QDir(outbox_folder).filePath(QStringLiteral("earlier_backups_taken_in"));
}

QString capture_id_of(const QString &old_file)
{
    return QUuid::createUuidV5(backup_namespace, QFileInfo(old_file).absoluteFilePath())
        .toString(QUuid::WithoutBraces);
}

int take_in(CaptureJournal &journal, const QString &outbox_folder, const QString &images_folder,
            const QString &register_file)
{
    const QString mark = done_mark_path(outbox_folder);
    if (QFileInfo::exists(mark) || QFileInfo(mark).isSymLink())
        return 0;
    int count = 0;
    QSet<QString> listed;
    bool list_done = false;
    if (QFileInfo::exists(register_file) || QFileInfo(register_file).isSymLink()) {
        QList<capture_row> rows;
        if (read_register(register_file, outbox_folder, &rows)) {
            list_done = true;
            for (const capture_row &row : qAsConst(rows)) {
                listed << QFileInfo(row.file_path).absoluteFilePath();
                if (!QFileInfo::exists(row.file_path))
                    continue; // taken in by an intake before, or gone
                const taken result = take_in_file(journal, outbox_folder, row);
                count += result == taken::in ? 1 : 0;
                list_done &= result != taken::not_taken;
            }
        }
        // Nothing in it is left to take: it goes. Otherwise it stays beside
        // what it names, for whoever looks after the station.
        if (list_done)
            QFile::remove(register_file);
    }
    for (const capture_row &row : unlisted_backups(images_folder, listed))
        count += take_in_file(journal, outbox_folder, row) == taken::in ? 1 : 0;
    // From here on the images folder is the doctor's alone.
    if (!capture_file::write_durably(QByteArrayLiteral("taken in\n"), mark))
        qWarning("The mark that earlier versions' backups were taken in could not be written: %s",
                 qUtf8Printable(mark));
    return count;
}

} // namespace legacy_backups
