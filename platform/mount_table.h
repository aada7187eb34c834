#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One line of the kernel's mount table (/proc/self/mounts).
struct MountEntry
{
    QString device;       // e.g. "/dev/sdb1"
    QString mount_path;   // escapes (\040 and the like) decoded
    QString fs_type;
};

// The entries of a mount table text; malformed lines are skipped.
QList<MountEntry> parse_mount_table(const QByteArray &text);

// Whether an entry is a removable volume: mounted under /media/ or
// /run/media/ (where desktop automounters put sticks and cards), or a block
// device that the kernel marks removable (<sysfs>/block/<disk>/removable is 1).
bool is_removable_mount(const MountEntry &entry, const QString &sysfs_root = QStringLiteral("/sys"));
