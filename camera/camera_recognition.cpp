/*
 * Picks from a list of system cameras the first one that fits a requested kind, and returns its
 * name and device index. A kind with a fixed description is matched by that alone, the others by
 * the USB product and vendor ids cut from the device path. A kind with neither mark comes back as
 * not found.
 */
#include "camera_recognition.h"

#include <QPair>

namespace {

using id_pair = QPair<QString, QString>; // product id, vendor id

QString expected_description(camera_type kind)
{
    switch (kind) {
    case camera_zenit:
        return QStringLiteral("Zenit Camera");
    case camera_wireless_dm:
        return QStringLiteral("Wireless Digital Microscope");
    case camera_dm:
        return QStringLiteral("Digital Microscope");
    default:
        return {};
    }
}

QList<id_pair> expected_ids(camera_type kind)
{
    switch (kind) {
    case camera_otoscope:
        return {{QStringLiteral("2b95"), QStringLiteral("1bcf")},
                {QStringLiteral("2cdd"), QStringLiteral("1bcf")},
                {QStringLiteral("62c0"), QStringLiteral("0c45")}};
    case camera_hdmi:
        return {{QStringLiteral("2109"), QStringLiteral("534d")}, {QStringLiteral("0021"), QStringLiteral("534d")}};
    case camera_sg:
        return {{QStringLiteral("8612"), QStringLiteral("0603")}};
    default:
        return {};
    }
}

} // namespace

QString usb_id_after(const QString &device_path, const QString &marker)
{
    const int at = device_path.indexOf(marker, 0, Qt::CaseSensitive);
    // The 4 skipped is the marker's length, so markers must be four characters long; a path that
    // ends early gives a shorter or empty string.
    return device_path.mid(at + 4, 4);
}

bool is_opencv_kind(camera_type kind)
{
    // The kinds with an entry in one of the two tables above; the lists are kept in step by hand.
    switch (kind) {
    case camera_zenit:
    case camera_wireless_dm:
    case camera_dm:
    case camera_otoscope:
    case camera_hdmi:
    case camera_sg:
        return true;
    default:
        return false;
    }
}

recognised_camera recognise_opencv_camera(camera_type kind, const QList<system_camera> &cameras)
{
    recognised_camera result;
    const QString description = expected_description(kind);
    const QList<id_pair> ids = expected_ids(kind);
    for (int j = 0; j < cameras.size(); ++j) {
        const system_camera &camera = cameras.at(j);
        if (!description.isEmpty()) {
            // The whole text must be equal, so a "Wireless Digital Microscope" is not taken for
            // camera_dm.
            if (camera.description != description)
                continue;
            // Opened where it is, not as the system's first capture device:
            // a station with a webcam besides would show the webcam.
            result = {true, camera.device_path, camera.device_index};
            return result;
        }
        // Product id first, as in the table: "vid_534d" and "pid_2109" in a path give {2109,
        // 534d}, a camera_hdmi.
        const id_pair pair{usb_id_after(camera.device_path, QStringLiteral("pid_")),
                           usb_id_after(camera.device_path, QStringLiteral("vid_"))};
        if (ids.contains(pair)) {
            result = {true, camera.description, camera.device_index};
            return result;
        }
    }
    return result;
}
