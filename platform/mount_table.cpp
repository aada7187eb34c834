/*
 * Turns the text of the kernel's mount table into entries and decides which of them are removable
 * volumes. Parsing works on the text alone, while is_removable_mount() tries the mount path first
 * and consults sysfs only for plain /dev/ block devices.
 */
#include "mount_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The kernel writes space, tab, newline and backslash in paths as \ooo.
QString decode_field(const QByteArray &field)
{
    // Collected as bytes and converted at the end, so that a UTF-8 character of several bytes
    // stays whole.
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // Needs three more characters after the backslash; "\040" becomes byte 32, a space.
        // Anything that is not three octal digits is copied unchanged.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(static_cast<char>(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

bool read_flag(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(8).trimmed() == "1";
}

// The disk a block device belongs to: itself, or for a partition the disk
// folder above it in sysfs.
QString disk_of(const QString &name, const QString &sysfs_root)
{
    if (QFileInfo::exists(sysfs_root + QStringLiteral("/block/") + name))
        return name;
    const QString entry = sysfs_root + QStringLiteral("/class/block/") + name;
    if (!QFileInfo::exists(entry + QStringLiteral("/partition")))
        return QString();
    const QString real = QFileInfo(entry).canonicalFilePath();
    if (real.isEmpty())
        return QString();
    // For sdb1 the real path ends in "sdb/sdb1", so the parent folder's name, sdb, is the disk.
    return QFileInfo(real).dir().dirName();
}

} // namespace

QList<MountEntry> parse_mount_table(const QByteArray &text)
{
    QList<MountEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        // Split before decoding: an escaped space inside a path must not separate fields.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields.at(0).isEmpty())
            continue;
        MountEntry entry;
        entry.device = decode_field(fields.at(0));
        entry.mount_path = decode_field(fields.at(1));
        entry.fs_type = decode_field(fields.at(2));
        if (!entry.mount_path.startsWith(QLatin1Char('/')))
            continue;
        entries.append(entry);
    }
    return entries;
}

bool is_removable_mount(const MountEntry &entry, const QString &sysfs_root)
{
    const QString &path = entry.mount_path;
    if (path.startsWith(QLatin1String("/media/")) || path.startsWith(QLatin1String("/run/media/")))
        return true;
    if (!entry.device.startsWith(QLatin1String("/dev/")))
        return false;
    const QString name = entry.device.mid(5);
    // Names with a further slash, such as those under /dev/mapper/, are not looked up in sysfs and
    // count as not removable.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    const QString disk = disk_of(name, sysfs_root);
    return !disk.isEmpty() && read_flag(sysfs_root + QStringLiteral("/block/") + disk + QStringLiteral("/removable"));
}
