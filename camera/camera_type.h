#pragma once

#include <QMetaType>

// The kind of the connected microscope camera. The numbers are stored as the
// main window's `type_camera` setting, so they never change.
enum camera_type : int {
    camera_none = 0,
    camera_toupcam = 1,
    camera_zenit = 2,
    camera_wireless_dm = 3,
    camera_dm = 4,
    camera_otoscope = 5,
    camera_uvcsam = 6,
    camera_scmcam = 7,
    camera_hdmi = 8,
    camera_sg = 9,
};
Q_DECLARE_METATYPE(camera_type)
