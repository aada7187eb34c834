#pragma once

#include "mount_table.h"
#include "volume_watcher.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>

// Watches the mount table for removable volumes. File-change notifications
// do not fire on /proc, so the table is read again at a fixed interval and
// compared with the previous reading.
class MountTableWatcher : public VolumeWatcher
{
    Q_OBJECT

public:
    static constexpr int default_interval_ms = 1000;

    explicit MountTableWatcher(QObject *parent = nullptr);
    // Tests give a mount table file and a sysfs folder of their own.
    MountTableWatcher(const QString &mounts_path, const QString &sysfs_root, QObject *parent = nullptr);

    void start() override;
    void stop() override;

    void set_interval(int ms);
    int interval() const { return timer_.interval(); }
    bool is_active() const { return timer_.isActive(); }

    // The removable volumes known at the last reading, by mount path.
    QSet<QString> removable_mounts() const;

    // Reads the table now and emits for every change since the last reading.
    void check_now();

private:
    // Mount path -> device of the removable volumes in the table now.
    QHash<QString, QString> read_removable_mounts(bool *ok);

    QString mounts_path_;
    QString sysfs_root_;
    QTimer timer_;
    QByteArray last_text_;
    QHash<QString, QString> known_;
};
