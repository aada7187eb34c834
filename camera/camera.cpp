#include "camera.h"

#include "connection_check.h"
#include "linux_video_devices.h"
#include "video_capture_factory.h"

#include <QMetaObject>
#include <opencv2/videoio.hpp>
#include <QThread>
#include <QTimer>

namespace {

// The largest frames of the two uvcsam kinds, 4 bytes a pixel.
constexpr size_t uvcsam_buffer_size = size_t(2592) * 1944 * 4;
constexpr size_t scmcam_buffer_size = size_t(3840) * 2160 * 4;

} // namespace

camera::camera(int id, QObject *parent)
    : QObject(parent),
      uvcsam_buffer(new std::uint8_t[uvcsam_buffer_size]),
      scmcam_buffer(new std::uint8_t[scmcam_buffer_size]),
      cam_id(id),
      system_cameras(std::make_shared<linux_video_devices>()),
      capture_factory(std::make_shared<video_capture_factory>())
{
    // Everything that crosses to the camera page in a queued signal.
    qRegisterMetaType<camera_type>("camera_type");
    qRegisterMetaType<touptek_settings_struct>("touptek_settings_struct");
    qRegisterMetaType<QVector<QSize>>("QVector<QSize>");
    qRegisterMetaType<cv::Mat>("cv::Mat");
    qRegisterMetaType<QImage *>("QImage*");
    qRegisterMetaType<DataPreviewItem *>("DataPreviewItem*");
    qRegisterMetaType<ushort>("ushort");
    qRegisterMetaType<uint>("uint");

    cam_change_timer = new QTimer(this);
    cam_change_timer->setInterval(intervals.kind_gate);
    check_connected(connect(cam_change_timer, &QTimer::timeout, this, &camera::enableCamChange), Q_FUNC_INFO);
    cam_change_timer->start();
}

camera::~camera()
{
    shut_down();
}

void camera::set_timer_intervals(const timer_intervals &value)
{
    intervals = value;
    cam_change_timer->setInterval(intervals.kind_gate);
    if (connection_timer)
        connection_timer->setInterval(intervals.poll);
}

void camera::set_system_cameras(std::shared_ptr<system_camera_list> list)
{
    system_cameras = std::move(list);
}

void camera::set_capture_factory(std::shared_ptr<video_capture_factory> factory)
{
    capture_factory = std::move(factory);
}

void camera::shut_down()
{
    if (shut)
        return;
    // The doctor pressed the key just before the close: that picture is
    // still taken and sent, while the window waits for this thread.
    take_waiting_snaps_before_shut_down();
    {
        // Whoever listens may be going away: nothing is reported from here
        // on. A vendor camera's thread may be handing out a frame until
        // release_camera() stops it; the flag its emission reads is set
        // once that emission is over, and none starts after it.
        std::lock_guard<std::mutex> lock(handout_lock);
        shut = true;
        blockSignals(true);
    }
    release_camera();
    delete connection_timer;
    connection_timer = nullptr;
    delete frame_timer;
    frame_timer = nullptr;
    delete cam_change_timer;
    cam_change_timer = nullptr;
    // Deleted here, in its thread: the worker itself is deleted elsewhere.
    delete snap_wait_timer;
    snap_wait_timer = nullptr;
    capture.reset();
}

void camera::delete_cam_instance()
{
    shut_down();
    deleteLater();
}

void camera::set_cam_type_value(camera_type value)
{
    if (shut)
        return;
    if (!cam_change_enabled) {
        // Not lost: the last choice made now is applied when changes reopen.
        kind_waiting = true;
        waiting_kind = value;
        return;
    }
    kind_waiting = false;
    cam_change_enabled = false;
    cam_type = value;
    emit cam_type_changed(value);
    release_camera();
    if (frame_timer)
        frame_timer->stop();
    if (value != camera_none) {
        ensure_connection_timer();
        // The chosen camera is sought at once, not a polling period later.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!shut && cam_type.load() != camera_none)
                    update_connection();
            },
            Qt::QueuedConnection);
    }
}

void camera::enableCamChange()
{
    cam_change_enabled = true;
    if (kind_waiting)
        set_cam_type_value(waiting_kind);
}

void camera::change_cam_is_freeze_value()
{
    switch (cam_type.load()) {
    case camera_none:
        break;
    case camera_toupcam: {
        const HToupcam h = toupcam_handle.load();
        if (connected && h) {
            frozen = !frozen;
            Toupcam_Pause(h, frozen ? 1 : 0);
        } else {
            frozen = false;
        }
        break;
    }
    case camera_uvcsam:
    case camera_scmcam: {
        const HUvcsam h = cam_type == camera_uvcsam ? uvcsam_handle.load() : scmcam_handle.load();
        if (connected && h) {
            frozen = !frozen;
            Uvcsam_put(h, UVCSAM_PAUSE, frozen ? 1 : 0);
        } else {
            frozen = false;
        }
        break;
    }
    default:
        if (connected && capture_open())
            frozen = !frozen;
        else
            frozen = false;
        break;
    }
    emit send_freeze_cam_state(frozen);
}

void camera::request_cam_settings()
{
    emit send_touptek_settings(touptek_settings);
    emit send_cam_resolutions_list(list_res, frame_res, snap_res);
}

void camera::set_snap_resolution(int id)
{
    snap_res = id;
}

void camera::confirm_frame_procceed()
{
    frame_in_flight = false;
}

void camera::releaseOtherCam()
{
    capture.reset();
}

bool camera::handle_open(camera_type kind) const
{
    switch (kind) {
    case camera_toupcam:
        return toupcam_handle.load() != nullptr;
    case camera_uvcsam:
        return uvcsam_handle.load() != nullptr;
    case camera_scmcam:
        return scmcam_handle.load() != nullptr;
    case camera_none:
        return false;
    default:
        return capture_open();
    }
}

void camera::set_frame_resolution(int id)
{
    if (in_connection || id < 0)
        return;
    const camera_type kind = cam_type.load();
    switch (kind) {
    case camera_toupcam:
        if (!toupcam_handle.load() || !resolution_index_valid(id))
            return;
        set_touptek_frame_resolution(id);
        break;
    case camera_uvcsam:
    case camera_scmcam:
        if (!resolution_index_valid(id))
            return;
        start_uvcsam_stream(kind, id);
        break;
    case camera_none:
        frame_res = id;
        break;
    default:
        set_opencv_frame_resolution(id);
        break;
    }
    if (resolution_index_valid(frame_res))
        emit send_cam_video_resolution(list_res.at(frame_res).width(), list_res.at(frame_res).height());
}
