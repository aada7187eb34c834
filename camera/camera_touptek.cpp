#include "camera.h"

#include <QMetaObject>

void camera::touptek_event_callback(unsigned event, void *context)
{
    static_cast<camera *>(context)->handle_touptek_event(event);
}

void camera::handle_touptek_event(unsigned event)
{
    switch (event) {
    case TOUPCAM_EVENT_IMAGE:
        handle_touptek_frame();
        break;
    case TOUPCAM_EVENT_STILLIMAGE:
        // The snapshot item is a Qt object of the worker's thread: built there.
        QMetaObject::invokeMethod(this, [this] { take_touptek_still(); }, Qt::QueuedConnection);
        break;
    case TOUPCAM_EVENT_EXPOSURE:
        QMetaObject::invokeMethod(
            this,
            [this] {
                const HToupcam h = toupcam_handle.load();
                if (!h || !touptek_settings.auto_expo)
                    return;
                Toupcam_get_ExpoTime(h, &touptek_settings.expo_time);
                Toupcam_get_ExpoAGain(h, &touptek_settings.gain);
                emit send_touptek_exposure(touptek_settings.gain, touptek_settings.expo_time);
            },
            Qt::QueuedConnection);
        break;
    case TOUPCAM_EVENT_TEMPTINT:
        QMetaObject::invokeMethod(
            this,
            [this] {
                const HToupcam h = toupcam_handle.load();
                if (!h)
                    return;
                Toupcam_get_TempTint(h, &touptek_settings.wb_temp, &touptek_settings.wb_tint);
                emit send_touptek_temp_tint(touptek_settings.wb_temp, touptek_settings.wb_tint);
            },
            Qt::QueuedConnection);
        break;
    case TOUPCAM_EVENT_WBGAIN:
        QMetaObject::invokeMethod(
            this,
            [this] {
                const HToupcam h = toupcam_handle.load();
                if (!h)
                    return;
                int gains[3] = {0, 0, 0};
                Toupcam_get_WhiteBalanceGain(h, gains);
                touptek_settings.gain_r = gains[0];
                touptek_settings.gain_g = gains[1];
                touptek_settings.gain_b = gains[2];
                emit send_touptek_rgb_gain(gains[0], gains[1], gains[2]);
            },
            Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void camera::handle_touptek_frame()
{
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return;
    unsigned width = 0;
    unsigned height = 0;
    if (FAILED(Toupcam_PullImage(h, nullptr, 32, &width, &height)) || width == 0 || height == 0)
        return;
    QImage frame = take_pooled_frame(int(width), int(height));
    if (frame.isNull() || FAILED(Toupcam_PullImage(h, frame.bits(), 32, nullptr, nullptr)))
        return;
    keep_in_pool(frame);
    // The SDK's buffer is drained either way; the frame goes only when the
    // camera page has confirmed the last one.
    if (reopening || !claim_frame_slot())
        return;
    {
        std::lock_guard<std::mutex> lock(frame_lock);
        last_frame = frame;
    }
    process_colours(frame);
    hand_out_frame(frame);
}

bool camera::open_touptek()
{
    std::array<ToupcamDeviceV2, TOUPCAM_MAX> devices{};
    const unsigned n = Toupcam_EnumV2(devices.data());
    if (cam_id < 0 || unsigned(cam_id) >= n)
        return false;
    const ToupcamDeviceV2 &entry = devices[size_t(cam_id)];
    cam_name = QString::fromStdU16String(entry.displayname);
    std::u16string id(entry.id);
    if (touptek_settings.rgb_gain_mode)
        id.insert(id.begin(), u'@');
    const HToupcam h = Toupcam_Open(id.c_str());
    if (!h)
        return false;
    toupcam_handle = h;
    const int m = Toupcam_get_ResolutionNumber(h);
    if (m <= 0)
        return false; // the handle is closed by the next release
    emit send_change_snap_resolution_combobox_availability(true);
    list_res.clear();
    for (int i = 0; i < m; ++i) {
        int w = 0;
        int hh = 0;
        Toupcam_get_Resolution(h, unsigned(i), &w, &hh);
        list_res.append(QSize(w, hh));
    }
    open_kind = camera_toupcam;
    read_resolution_indexes(camera_toupcam, m);
    Toupcam_put_eSize(h, unsigned(frame_res.load()));
    emit send_cam_resolutions_list(list_res, frame_res, snap_res);
    emit send_wb_gain_min_max_values(-127, 127);
    return true;
}

bool camera::start_touptek()
{
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return false;
    // A camera whose delivery does not start would count as connected
    // without ever sending a frame: the opening fails instead.
    if (FAILED(Toupcam_StartPullModeWithCallback(h, &camera::touptek_event_callback, this)))
        return false;
    open_touptek_cam_profile();
    return true;
}

void camera::set_touptek_frame_resolution(int id)
{
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return;
    Toupcam_Stop(h);
    frame_res = id;
    Toupcam_put_eSize(h, unsigned(id));
    if (FAILED(Toupcam_StartPullModeWithCallback(h, &camera::touptek_event_callback, this))) {
        // Nothing would ever arrive: let go of the camera and say so, and
        // polling opens it again.
        release_camera();
    }
}

void camera::close_touptek()
{
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return;
    save_touptek_cam_profile();
    Toupcam_Stop(h);
    Toupcam_Close(h);
    toupcam_handle = nullptr;
}
