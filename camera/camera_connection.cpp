/*
 * Polls for the chosen kind of camera and takes it through opening, streaming and release. A timer
 * tick runs update_connection, which lets an unplugged ToupTek camera go or calls connect_camera;
 * that releases the old device, opens the new one and hands over to start_camera. The flags
 * connected, in_connection and reopening carry the state between these steps and decide which
 * signals go out.
 */
#include "camera.h"

#include "camera_recognition.h"
#include "connection_check.h"

#include <QTimer>

void camera::ensure_connection_timer()
{
    // Repeated calls keep the one running timer, which the camera owns as its parent.
    if (connection_timer)
        return;
    connection_timer = new QTimer(this);
    connection_timer->setInterval(intervals.poll);
    check_connected(connect(connection_timer, &QTimer::timeout, this, &camera::update_connection), Q_FUNC_INFO);
    connection_timer->start();
}

void camera::update_connection()
{
    const camera_type kind = cam_type.load();
    switch (kind) {
    case camera_toupcam: {
        std::array<ToupcamDeviceV2, TOUPCAM_MAX> devices{};
        const unsigned n = Toupcam_EnumV2(devices.data());
        if (connected && n == 0) {
            lose_unplugged_camera();
        } else if (!connected && n > 0) {
            // The profile decides the white-balance mode the opening needs.
            open_touptek_cam_profile();
            connect_camera();
        }
        break;
    }
    case camera_uvcsam:
    case camera_scmcam: {
        const int found = poll_uvcsam_devices(kind);
        if (!connected && found >= 0) {
            cam_name = kind == camera_uvcsam ? QStringLiteral("05100") : QStringLiteral("SCM0S08300KPA");
            if (kind == camera_uvcsam)
                open_uvcsam_profile();
            else
                open_scmcam_profile();
            connect_camera();
            // Once more after the stream has started, so the settings reach it.
            QTimer::singleShot(intervals.profile_reread, this, [this, kind] {
                // The kind may have changed during the delay, and this profile would then belong
                // to another camera.
                if (cam_type.load() != kind)
                    return;
                if (kind == camera_uvcsam)
                    open_uvcsam_profile();
                else
                    open_scmcam_profile();
            });
        }
        break;
    }
    case camera_none:
        break;
    default:
        // No device count is asked for here: a tick tries a full connect whenever the camera is
        // not connected or its capture is closed.
        if (!connected || !capture_open())
            connect_camera();
        break;
    }
    emit cameraForTitle(kind, !connected);
}

bool camera::connect_camera()
{
    // A call that arrives during an opening, say from a slot of the signal below, must not release
    // the half-opened device.
    if (in_connection)
        return false;
    in_connection = true;
    emit cameraForTitle(cam_type, true);
    release_camera();

    const camera_type kind = cam_type.load();
    bool opened = true;
    switch (kind) {
    case camera_toupcam:
        opened = open_touptek();
        break;
    case camera_uvcsam:
    case camera_scmcam:
        opened = open_uvcsam(kind);
        break;
    case camera_none:
        break;
    default:
        opened = open_opencv();
        break;
    }
    if (!opened)
        return fail_opening();

    const bool started = start_camera();
    in_connection = false;
    emit cameraForTitle(kind, false);
    if (reopening) {
        reopening = false;
        return started;
    }
    emit send_cam_state(started, cam_name, cam_id);
    return started;
}

bool camera::fail_opening()
{
    in_connection = false;
    reopening = false;
    emit cameraForTitle(cam_type, false);
    emit send_cam_state(false, cam_name, cam_id);
    return false;
}

bool camera::start_camera()
{
    // Cleared first, so a failing return below leaves the camera marked as not connected.
    connected = false;
    switch (cam_type.load()) {
    case camera_toupcam:
        if (!start_touptek())
            return false;
        break;
    case camera_uvcsam:
    case camera_scmcam: {
        const HUvcsam h = cam_type == camera_uvcsam ? uvcsam_handle.load() : scmcam_handle.load();
        // The null pointers ask for no range values; the result alone counts, as a check that the
        // handle answers.
        if (!h || Uvcsam_range(h, UVCSAM_RES, nullptr, nullptr, nullptr) < 0)
            return false;
        break;
    }
    case camera_none:
        return false;
    default:
        start_opencv();
        break;
    }
    connected = true;
    return true;
}

void camera::release_camera()
{
    watch_frames(false);
    save_resolution_indexes();
    close_touptek();
    close_uvcsam_handles();
    if (frame_timer)
        frame_timer->stop();
    // cam_name is reset next, but the signal at the end must still name the camera let go.
    const QString old_name = cam_name;
    cam_name = QStringLiteral("none");
    frames_stabilization = false;
    connected = false;
    frozen = false;
    green_filter = false;
    // A frame claimed but never shown would otherwise make claim_frame_slot refuse the ones after
    // it.
    frame_in_flight = false;
    if (!reopening)
        emit send_cam_state(false, old_name, cam_id);
}
