#include "picture_backup.h"

#include "globals.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>

void register_picture_backup_meta_type()
{
    qRegisterMetaType<picture_backup>("picture_backup");
}

namespace {
const bool backup_type_registered = (register_picture_backup_meta_type(), true);

// One group per picture, named by its path (group names cannot hold every
// character a path can).
QString group_of(const QString &picture_path)
{
    return QString::fromLatin1(QCryptographicHash::hash(picture_path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

namespace picture_backup_register {

QString file_path()
{
    return data_folder_path + QStringLiteral("/picture_backups.ini");
}

void add(const picture_backup &backup)
{
    QSettings ini(file_path(), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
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
    ini.sync();
}

void remove(const QString &picture_path)
{
    QSettings ini(file_path(), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.remove(group_of(picture_path));
    ini.sync();
}

QList<picture_backup> waiting()
{
    QList<picture_backup> result;
    QSettings ini(file_path(), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    const QStringList groups = ini.childGroups();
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
        if (!backup.file_path.isEmpty() && QFileInfo::exists(backup.file_path))
            result << backup;
        else
            ini.remove(group);
    }
    ini.sync();
    return result;
}

} // namespace picture_backup_register
