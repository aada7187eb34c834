#pragma once

#include <QList>
#include <QString>

// One video capture device of the system, as the camera worker recognises it.
struct system_camera
{
    QString description; // the device's own name, e.g. "Digital Microscope"
    // Carries the USB ids as "vid_XXXX" and "pid_XXXX" when the device has them.
    QString device_path;
    int device_index = 0; // the index OpenCV opens it by
};

// The capture devices of the system in a stable order. Tests hand the worker
// a fake list.
class system_camera_list
{
public:
    virtual ~system_camera_list() = default;
    virtual QList<system_camera> cameras() const = 0;
};
