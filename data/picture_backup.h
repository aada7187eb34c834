#pragma once

// A picture that could not be stored while the database was away and waits
// on disk (the "…_backup" file in the images folder) with what it needs to
// reach its row once the server answers again. Travels by value between the
// window and the database worker.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

struct picture_backup
{
    QString file_path;   // the picture on disk
    QString name;        // the gallery name, also the stored row's name
    QDateTime date_time; // when the picture was taken
    int act_id = -1;     // the study it belongs to, -1 for none
    int act_src = -1;
    int serie_id = -1;   // -1 for a single picture
    int doctor_id = -1;  // who took it; -1 stores it under the current user
    int doctor_src = -1;
    QString description;
};

Q_DECLARE_METATYPE(picture_backup)

// The dynamic property under which the worker leaves a picture's description
// on an item it hands back for a disk backup.
constexpr const char *picture_description_property = "picture_description";

// Registers picture_backup with the meta-type system (idempotent).
void register_picture_backup_meta_type();

// The backups waiting on disk, kept in an INI file of the data folder so
// they reach the database also after a restart or a crash. Used in the GUI
// thread only.
namespace picture_backup_register {

// The register file: "picture_backups.ini" in the data folder.
QString file_path();

void add(const picture_backup &backup);
void remove(const QString &picture_path);
// Every registered backup whose picture is still on disk; entries whose file
// is gone (stored before the register was updated) are dropped.
QList<picture_backup> waiting();

} // namespace picture_backup_register
