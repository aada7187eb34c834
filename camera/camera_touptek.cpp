#include "camera.h"

#include <QMetaObject>

void camera::touptek_event_callback(unsigned event, void *context)
{
    static_cast<camera *>(context)->handle_touptek_event(event);
}

void camera::handle_touptek_event(unsigned event)
{
    // The record is the worker thread's: events that change it are handed
    // there and read the camera only if it is still open.
    const auto in_worker = [this](auto read) {
        QMetaObject::invokeMethod(
            this,
            [this, read] {
                if (const HToupcam h = toupcam_handle.load())
                    read(h);
            },
            Qt::QueuedConnection);
    };
    touptek_settings_struct &s = touptek_settings;
    switch (event) {
    case TOUPCAM_EVENT_IMAGE:
        handle_touptek_frame();
        break;
    case TOUPCAM_EVENT_STILLIMAGE:
        still_ready = true;
        // The snapshot item is a Qt object of the worker's thread: built there.
        QMetaObject::invokeMethod(this, [this] { take_touptek_still(); }, Qt::QueuedConnection);
        break;
    case TOUPCAM_EVENT_EXPOSURE:
        in_worker([this, &s](HToupcam h) {
            if (!s.auto_expo)
                return;
            Toupcam_get_ExpoTime(h, &s.expo_time);
            Toupcam_get_ExpoAGain(h, &s.gain);
            emit send_touptek_exposure(s.gain, s.expo_time);
        });
        break;
    case TOUPCAM_EVENT_TEMPTINT:
        in_worker([this, &s](HToupcam h) {
            Toupcam_get_TempTint(h, &s.wb_temp, &s.wb_tint);
            emit send_touptek_temp_tint(s.wb_temp, s.wb_tint);
        });
        break;
    case TOUPCAM_EVENT_ERROR:
    case TOUPCAM_EVENT_DISCONNECTED:
    case TOUPCAM_EVENT_NOFRAMETIMEOUT: {
        // Nothing more comes from this handle: let it go in the worker's
        // thread and let polling open the camera anew, as after unplugging.
        void *failed = toupcam_handle.load();
        QMetaObject::invokeMethod(this, [this, event, failed] { lose_camera_of_event(event, failed); },
                                  Qt::QueuedConnection);
        break;
    }
    case TOUPCAM_EVENT_WBGAIN:
        in_worker([this, &s](HToupcam h) {
            int gains[3] = {0, 0, 0};
            Toupcam_get_WhiteBalanceGain(h, gains);
            s.gain_r = gains[0];
            s.gain_g = gains[1];
            s.gain_b = gains[2];
            emit send_touptek_rgb_gain(gains[0], gains[1], gains[2]);
        });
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
    note_frame_arrival();
    if (reopening)
        return;
    // Every frame pulled is the newest picture for a snapshot, also one that
    // is not shown because the page has not confirmed the last one yet.
    store_last_frame(frame);
    if (!claim_frame_slot())
        return;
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
    watch_frames(true);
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
        return;
    }
    watch_frames(true);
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
