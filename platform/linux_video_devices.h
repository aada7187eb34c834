#pragma once

#include "system_cameras.h"

// The /dev/video* capture devices, described from sysfs: the name of the
// device and, for USB devices, its vendor and product ids in the device path
// ("usb#vid_046d&pid_0825#/dev/video0"). Nodes that capture no picture (the
// metadata nodes of UVC cameras) are left out; each entry opens by its own
// video number.
class linux_video_devices : public system_camera_list
{
public:
    explicit linux_video_devices(QString sysfs_root = QStringLiteral("/sys/class/video4linux"),
                                 QString dev_root = QStringLiteral("/dev"));
    QList<system_camera> cameras() const override;

private:
    bool captures_pictures(const QString &node_dir, const QString &device_file) const;
    QString sysfs_root;
    QString dev_root;
};
