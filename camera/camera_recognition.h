#pragma once

#include "camera_type.h"
#include "system_cameras.h"

#include <QList>
#include <QString>

// How the OpenCV-captured camera kinds are told apart among the system
// cameras: kinds 2-4 by their description, kinds 5, 8 and 9 by the USB
// vendor and product ids in their device path.

// The four characters after the first `marker` ("vid_" or "pid_") of the
// path. Without the marker, the four characters from position 3, which
// never equal a known id.
QString usb_id_after(const QString &device_path, const QString &marker);

bool is_opencv_kind(camera_type kind);

struct recognised_camera
{
    bool found = false;
    QString name;     // what the worker reports as the camera's name
    int device_index = 0;
};

// The first system camera of that kind, opened by its own device index.
recognised_camera recognise_opencv_camera(camera_type kind, const QList<system_camera> &cameras);
