/*
 * Polls the mount table on a timer and reports the differences between two readings as volume
 * signals. start() takes the present volumes as the baseline without emitting; after that each
 * timeout runs check_now(), which compares a new reading with known_ and then replaces it.
 */
#include "mount_table_watcher.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

MountTableWatcher::MountTableWatcher(QObject *parent)
    : MountTableWatcher(QStringLiteral("/proc/self/mounts"), QStringLiteral("/sys"), parent)
{
}

MountTableWatcher::MountTableWatcher(const QString &mounts_path, const QString &sysfs_root, QObject *parent)
    : VolumeWatcher(parent)
    , mounts_path_(mounts_path)
    , sysfs_root_(sysfs_root)
{
    timer_.setInterval(default_interval_ms);
    connect(&timer_, &QTimer::timeout, this, &MountTableWatcher::check_now);
}

void MountTableWatcher::start()
{
    bool ok = false;
    QHash<QString, QString> now = read_removable_mounts(&ok);
    if (ok)
        known_ = now;
    timer_.start();
}

void MountTableWatcher::stop()
{
    timer_.stop();
}

void MountTableWatcher::set_interval(int ms)
{
    // An interval of 0 would make the timer fire on every pass of the event loop.
    timer_.setInterval(std::max(1, ms));
}

QSet<QString> MountTableWatcher::removable_mounts() const
{
    QSet<QString> paths;
    for (auto it = known_.cbegin(); it != known_.cend(); ++it)
        paths.insert(it.key());
    return paths;
}

QHash<QString, QString> MountTableWatcher::read_removable_mounts(bool *ok)
{
    QHash<QString, QString> mounts;
    QFile file(mounts_path_);
    // The /proc file has no size; read it to the end.
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return mounts;
    }
    const QByteArray text = file.readAll();
    *ok = true;
    // Unchanged text skips the parsing and the sysfs lookups. This holds only while callers store
    // each successful result in known_, since last_text_ and known_ must describe the same
    // reading. The null check keeps the first reading from counting as unchanged.
    if (text == last_text_ && !last_text_.isNull()) {
        return known_;
    }
    last_text_ = text;
    // When a path is listed twice, the later line's device wins.
    for (const MountEntry &entry : parse_mount_table(text))
        if (is_removable_mount(entry, sysfs_root_))
            mounts.insert(entry.mount_path, entry.device);
    return mounts;
}

void MountTableWatcher::check_now()
{
    bool ok = false;
    const QHash<QString, QString> now = read_removable_mounts(&ok);
    // An unreadable table says nothing about the volumes: keep what is known.
    if (!ok || now == known_)
        return;
    QStringList removed;
    QStringList mounted;
    for (auto it = known_.cbegin(); it != known_.cend(); ++it) {
        const auto found = now.constFind(it.key());
        if (found == now.cend())
            removed << it.key();
        else if (found.value() != it.value()) {
            // Another device on the same path between two readings.
            removed << it.key();
            mounted << it.key();
        }
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!known_.contains(it.key()))
            mounted << it.key();
    // QHash has no fixed order; sorting makes the order of the signals predictable.
    removed.sort();
    mounted.sort();
    // Updated before emitting, so a slot that calls removable_mounts() sees the new state.
    // Removals go out first, so a replaced device is announced as removed and then mounted.
    known_ = now;
    for (const QString &path : qAsConst(removed))
        emit volume_removed(path);
    for (const QString &path : qAsConst(mounted))
        emit volume_mounted(path);
}
