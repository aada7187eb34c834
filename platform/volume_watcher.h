#pragma once

#include <QObject>
#include <QString>

// Tells when a removable volume (a USB stick, a camera card) is mounted or
// removed, once per volume, with its mount path. Lives in the GUI thread.
class VolumeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit VolumeWatcher(QObject *parent = nullptr);
    ~VolumeWatcher() override;

    // Takes the volumes present now as known and starts watching; nothing is
    // emitted for them.
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void volume_mounted(const QString &mount_path);
    void volume_removed(const QString &mount_path);
};
