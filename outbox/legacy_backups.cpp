#include "legacy_backups.h"

#include "capture_file.h"
#include "capture_journal.h"
#include "capture_keeper.h"
#include "data_preview_item.h"
#include "picture_integrity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSet>
#include <QUuid>
#include <QtDebug>

namespace legacy_backups {

namespace {

// Takes one backup file in; false leaves it where it is (for the next start).
bool take_in_file(CaptureJournal &journal, const QString &outbox_folder, capture_row row)
{
    QFile file(row.file_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    file.close();
    QImage picture;
    if (!picture_integrity::decode_whole(data, &picture)) {
        qWarning("A backup of an earlier version is not a whole picture and stays where it is: %s",
                 qUtf8Printable(row.file_path));
        return false;
    }
    const char *format = picture_integrity::format_of(data);
    row.format = format && QByteArray(format) == "jpeg" ? QStringLiteral("JPEG") : QStringLiteral("BMP");
    row.capture_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.kind = media_picture;
    const QString target =
        QDir(outbox_folder).filePath(row.capture_id + QLatin1Char('.') + QFileInfo(row.file_path).suffix().toLower());
    if (!capture_file::write_durably(data, target))
        return false;
    const QString old_path = row.file_path;
    row.file_path = target;
    if (!journal.add(row, capture_keeper::encoded_icon(capture_keeper::icon_of(picture)), CaptureJournal::waiting)) {
        QFile::remove(target);
        return false;
    }
    QFile::remove(old_path);
    return true;
}

} // namespace

QString register_path(const QString &data_folder)
{
    return QDir(data_folder).filePath(QStringLiteral("picture_backups.ini"));
}

int take_in(CaptureJournal &journal, const QString &outbox_folder, const QString &images_folder,
            const QString &register_file)
{
    int taken = 0;
    QSet<QString> listed;
    if (QFile::exists(register_file)) {
        QSettings ini(register_file, QSettings::IniFormat);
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
            listed << QFileInfo(row.file_path).absoluteFilePath();
            if (!QFile::exists(row.file_path) || take_in_file(journal, outbox_folder, row)) {
                ini.remove(group);
                taken += QFile::exists(row.file_path) ? 0 : 1;
            }
        }
        ini.sync();
        if (ini.childGroups().isEmpty())
            QFile::remove(register_file);
    }
    // "<name>_backup.jpg" or "<name>_backup (2).jpg" without an entry: a
    // crash came between the file and its entry. Snapshot names are their
    // capture time.
    static const QRegularExpression backup_name(QStringLiteral("^(.*)_backup(?: \\(\\d+\\))?$"));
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
        if (take_in_file(journal, outbox_folder, row))
            ++taken;
    }
    return taken;
}

} // namespace legacy_backups
