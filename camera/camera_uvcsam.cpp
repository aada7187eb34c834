/*
 * Runs the two camera kinds that share the Uvcsam calls, each with its own device list, handle and
 * buffer; the kind argument picks the set, and a kind other than camera_uvcsam means scmcam.
 * Polling fills the device list, opening searches that list and reads the sizes into list_res, and
 * starting the stream closes that handle and opens a new one at the chosen size. From then on the
 * callbacks bring event bits: frames are copied out of the buffer in the calling thread, while
 * failures and exposure changes are queued to the camera object's thread.
 */
#include "camera.h"

#include "system_cameras.h"
#include "video_capture_factory.h"

#include <QMetaObject>
#include <opencv2/videoio.hpp>

#include <cstring>

namespace {

// Bytes of the largest frame accepted, at 4 bytes per pixel: 2592 x 1944 x 4 = 20,155,392 here and
// 33,177,600 for scmcam. The buffers must be at least this large, because the size checks below
// compare with these numbers only.
constexpr size_t uvcsam_capacity = size_t(2592) * 1944 * 4;
constexpr size_t scmcam_capacity = size_t(3840) * 2160 * 4;

// The uvcsam test looks for a part of the name, while the scmcam test needs the whole name to be
// equal.
bool qualifies(camera_type kind, const UvcsamDevice &device)
{
    const QString name = QString::fromStdU16String(device.displayname);
    return kind == camera_uvcsam ? name.contains(QStringLiteral("05100"))
                                 : name == QLatin1String("SCM0S08300KPA");
}

// The first entry of the n filled ones that is of the kind, or -1.
int first_qualifying(camera_type kind, const std::array<UvcsamDevice, UVCSAM_MAX> &devices, int n)
{
    for (int i = 0; i < n && i < UVCSAM_MAX; ++i) {
        if (qualifies(kind, devices[size_t(i)]))
            return i;
    }
    return -1;
}

} // namespace

// The bits do not tell the kind, so each kind has its own static callback. The context is the
// camera given to Uvcsam_start and must outlive the stream.
void camera::uvcsam_event_callback(unsigned bits, void *context)
{
    static_cast<camera *>(context)->handle_uvcsam_bits(camera_uvcsam, bits);
}

void camera::scmcam_event_callback(unsigned bits, void *context)
{
    static_cast<camera *>(context)->handle_uvcsam_bits(camera_scmcam, bits);
}

// Returns the list index of a camera to open, or -1 if none qualifies. While a camera is connected
// the result is -1 too, and the enumeration serves to notice unplugging.
int camera::poll_uvcsam_devices(camera_type kind)
{
    // Each system video device is opened and let go before the enumeration.
    if (system_cameras && capture_factory) {
        const QList<system_camera> cameras = system_cameras->cameras();
        for (const system_camera &device : cameras)
            capture_factory->open(device.device_index).reset();
    }
    auto &devices = kind == camera_uvcsam ? uvcsam_devices : scmcam_devices;
    // Blanks entry 0, so an enumeration that fills nothing leaves no old name there to match.
    std::memset(&devices[0], 0, sizeof(UvcsamDevice));
    const int n = int(Uvcsam_enum(devices.data()));
    if (connected) {
        if (n == 0 || (n == 1 && !qualifies(kind, devices[0])))
            lose_unplugged_camera();
        return -1;
    }
    return n > 0 ? first_qualifying(kind, devices, n) : -1;
}

bool camera::open_uvcsam(camera_type kind)
{
    auto &devices = kind == camera_uvcsam ? uvcsam_devices : scmcam_devices;
    const int found = first_qualifying(kind, devices, UVCSAM_MAX);
    if (found < 0)
        return false;
    cam_name = QString::fromStdU16String(devices[size_t(found)].displayname);
    const HUvcsam h = Uvcsam_open(devices[size_t(found)].id);
    if (!h)
        return false;
    (kind == camera_uvcsam ? uvcsam_handle : scmcam_handle) = h;
    // The handle is already stored, so a false return from here on leaves it for
    // close_uvcsam_handles to close.
    int n = 0;
    if (Uvcsam_range(h, UVCSAM_RES, nullptr, &n, nullptr) < 0)
        return false;
    list_res.clear();
    for (int i = 0; i < n; ++i) {
        int w = 0;
        int hh = 0;
        // The resolution index is carried inside the property number. Position i in list_res must
        // stay the camera's own index i, because start_uvcsam_stream passes the same number as
        // UVCSAM_RES.
        if (Uvcsam_get(h, int(UVCSAM_WIDTH | unsigned(i)), &w) < 0 || Uvcsam_get(h, int(UVCSAM_HEIGHT | unsigned(i)), &hh) < 0)
            return false;
        list_res.append(QSize(w, hh));
    }
    emit send_change_snap_resolution_combobox_availability(true);
    open_kind = kind;
    read_resolution_indexes(kind, n);
    emit send_cam_resolutions_list(list_res, frame_res, snap_res);
    emit send_wb_gain_min_max_values(1, 255);
    return true;
}

// Also serves a change of size: the id is an index into list_res, so open_uvcsam has to fill that
// list first. The resolution signal is sent even when the start fails.
void camera::start_uvcsam_stream(camera_type kind, int id)
{
    std::atomic<HUvcsam> &handle = kind == camera_uvcsam ? uvcsam_handle : scmcam_handle;
    if (const HUvcsam old = handle.load()) {
        Uvcsam_close(old);
        handle = nullptr;
    }
    frame_res = id;
    auto &devices = kind == camera_uvcsam ? uvcsam_devices : scmcam_devices;
    int n = UVCSAM_MAX;
    // Only uvcsam enumerates again here; scmcam searches the list left by the last poll.
    if (kind == camera_uvcsam) {
        std::memset(&devices[0], 0, sizeof(UvcsamDevice));
        n = int(Uvcsam_enum(devices.data()));
    }
    bool started = false;
    const int found = first_qualifying(kind, devices, n);
    // A frame larger than the worker's buffer is never asked for.
    const QSize size = resolution_index_valid(id) ? list_res.at(id) : QSize();
    const size_t capacity = kind == camera_uvcsam ? uvcsam_capacity : scmcam_capacity;
    // The validity test must come first: an invalid QSize() is -1 x -1, whose product as size_t
    // wraps to 1, so its 4 bytes would seem to fit. A 3840 x 2160 frame needs 33,177,600 bytes and
    // is refused for uvcsam.
    const bool fits = size.isValid() && size_t(size.width()) * size_t(size.height()) * 4 <= capacity;
    if (found >= 0 && fits) {
        if (const HUvcsam h = Uvcsam_open(devices[size_t(found)].id)) {
            handle = h;
            Uvcsam_put(h, UVCSAM_RES, id);
            Uvcsam_put(h, UVCSAM_FORMAT, 3);
            // Set before Uvcsam_start, because the frame callback reads both to know how much of
            // the buffer to take.
            stream_width = size.width();
            stream_height = size.height();
            void *buffer = kind == camera_uvcsam ? uvcsam_buffer.get() : scmcam_buffer.get();
            started = Uvcsam_start(h, buffer,
                                   kind == camera_uvcsam ? &camera::uvcsam_event_callback
                                                         : &camera::scmcam_event_callback,
                                   this) >= 0;
            if (started)
                watch_frames(true);
        }
    }
    if (!started)
        connected = false;
    if (kind == camera_uvcsam)
        emit send_uvcsam_snap_resolution(id);
    else
        emit send_scmcam_snap_resolution(id);
}

void camera::handle_uvcsam_bits(camera_type kind, unsigned bits)
{
    // One call can carry several bits. A failure bit ends the handling, so an image bit beside it
    // is ignored.
    if (bits & (UVCSAM_EVENT_ERROR | UVCSAM_EVENT_DISCONNECT)) {
        // Released in the worker's thread, and only the camera that failed.
        void *failed = (kind == camera_uvcsam ? uvcsam_handle : scmcam_handle).load();
        QMetaObject::invokeMethod(this, [this, failed] { lose_camera_of_event(0, failed); }, Qt::QueuedConnection);
        return;
    }
    if (bits & UVCSAM_EVENT_IMAGE)
        handle_uvcsam_frame(kind);
    // Either bit leads to a read of both values; with both bits set, two reads are queued.
    for (unsigned bit : {unsigned(UVCSAM_EVENT_EXPOTIME), unsigned(UVCSAM_EVENT_AGAIN)}) {
        if (!(bits & bit))
            continue;
        QMetaObject::invokeMethod(
            this,
            [this, kind] {
                // Loaded again when the queued call runs, since the camera may have been closed
                // after the event.
                const HUvcsam h = (kind == camera_uvcsam ? uvcsam_handle : scmcam_handle).load();
                if (!h)
                    return;
                int expo = 0;
                int gain = 0;
                Uvcsam_get(h, UVCSAM_EXPOTIME, &expo);
                Uvcsam_get(h, UVCSAM_GAIN, &gain);
                touptek_settings.expo_time = unsigned(expo);
                touptek_settings.gain = static_cast<unsigned short>(gain);
                emit send_touptek_exposure(touptek_settings.gain, touptek_settings.expo_time);
            },
            Qt::QueuedConnection);
    }
}

void camera::handle_uvcsam_frame(camera_type kind)
{
    if (!(kind == camera_uvcsam ? uvcsam_handle : scmcam_handle).load())
        return;
    const int width = stream_width;
    const int height = stream_height;
    const size_t capacity = kind == camera_uvcsam ? uvcsam_capacity : scmcam_capacity;
    if (width <= 0 || height <= 0 || size_t(width) * size_t(height) * 4 > capacity)
        return;
    // Counted before the slot is claimed, so frames that are not shown still prove that the camera
    // delivers.
    note_frame_arrival();
    // A frame the page has no room for yet is still taken when a snapshot
    // waits for a fresh one.
    const bool shown = claim_frame_slot();
    if (!shown && snaps_waiting.load() == 0)
        return;
    QImage frame;
    if (kind == camera_uvcsam) {
        // The SDK writes RGBA; the conversion also makes the frame our own.
        const QImage view(uvcsam_buffer.get(), width, height, width * 4, QImage::Format_RGBA8888);
        frame = view.convertToFormat(QImage::Format_RGB32);
        // Done before the frame is stored, so a snapshot of this kind includes the colour
        // processing.
        process_colours(frame);
        store_last_frame(frame);
    } else {
        const QImage view(scmcam_buffer.get(), width, height, width * 4, QImage::Format_RGB32);
        frame = take_pooled_frame(width, height);
        // The view's rows are width * 4 bytes without padding, so one copy takes the whole
        // picture. The pooled frame must have the same row length.
        std::memcpy(frame.bits(), view.constBits(), size_t(view.sizeInBytes()));
        keep_in_pool(frame);
        // Kept as delivered; the colour filter the page shows as on is
        // applied to what is shown (on a copy, the pooled frame stays).
        store_last_frame(frame);
        process_colours(frame);
    }
    if (shown)
        hand_out_frame(frame);
}

void camera::close_uvcsam_handles()
{
    // The profile is saved while the handle is still open and stored. A null handle is skipped, so
    // a second call does nothing.
    if (const HUvcsam h = uvcsam_handle.load()) {
        save_uvcsam_cam_profile();
        Uvcsam_close(h);
        uvcsam_handle = nullptr;
    }
    if (const HUvcsam h = scmcam_handle.load()) {
        save_scmcam_profile();
        Uvcsam_close(h);
        scmcam_handle = nullptr;
    }
}
