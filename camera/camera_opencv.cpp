#include "camera.h"

#include "camera_recognition.h"
#include "connection_check.h"
#include "image_matrix.h"
#include "system_cameras.h"
#include "video_capture_factory.h"

#include <QThread>
#include <QTimer>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace {

// The fixed sizes of the OpenCV kinds, in index order.
QVector<QSize> opencv_resolutions(camera_type kind)
{
    switch (kind) {
    case camera_zenit:
        return {QSize(640, 480), QSize(2592, 1944)};
    case camera_wireless_dm:
        return {QSize(720, 480)};
    case camera_dm:
        return {QSize(640, 480), QSize(800, 600), QSize(1280, 1024)};
    case camera_otoscope:
        return {QSize(640, 480)};
    case camera_hdmi:
    case camera_sg:
        return {QSize(1280, 720)};
    default:
        return {};
    }
}

constexpr int mjpg_fourcc = 1196444237; // "MJPG" read as a little-endian number

void set_capture_size(cv::VideoCapture &capture, QSize size)
{
    capture.set(cv::CAP_PROP_FRAME_WIDTH, size.width());
    capture.set(cv::CAP_PROP_FRAME_HEIGHT, size.height());
}

} // namespace

bool camera::open_opencv()
{
    const camera_type kind = cam_type.load();
    const recognised_camera match =
        recognise_opencv_camera(kind, system_cameras ? system_cameras->cameras() : QList<system_camera>());
    if (match.found)
        cam_name = match.name;
    list_res = opencv_resolutions(kind);
    read_resolution_indexes(kind, list_res.size());
    if (!match.found || !capture_factory)
        return false;
    capture = capture_factory->open(match.device_index);
    if (!capture_open())
        return false;
    opencv_device_index = match.device_index;
    open_kind = kind;
    // Both indexes go out as 0: the device runs at the size it chose until
    // a resolution is asked for.
    emit send_cam_resolutions_list(list_res, 0, 0);
    return true;
}

void camera::start_opencv()
{
    if (!frame_timer) {
        frame_timer = new QTimer(this);
        check_connected(connect(frame_timer, &QTimer::timeout, this, &camera::get_other_cam_frame), Q_FUNC_INFO);
    }
    frame_timer->setInterval(cam_type == camera_hdmi ? intervals.hdmi_frame : intervals.frame);
    last_good_read.start();
    frame_timer->start();
}

void camera::get_other_cam_frame()
{
    if (!capture_open() || frozen)
        return;
    if (cam_type == camera_hdmi)
        QThread::usleep(10);
    if (!capture->read(cv_frame) || cv_frame.empty()) {
        notice_failed_read();
        return;
    }
    ++opencv_reads;
    last_good_read.start();
    // One frame on its way at a time for these kinds too: a slow display
    // drops frames instead of piling them up in its queue.
    if (!claim_frame_slot())
        return;
    cv::Mat &rgb = free_handout_matrix();
    cv::cvtColor(cv_frame, rgb, cv::COLOR_BGR2RGB);
    QImage frame = rgb32_frame(cv_frame);
    if (frame.isNull()) {
        frame_in_flight = false;
        return;
    }
    process_colours(frame);
    keep_in_pool(frame);
    hand_out_frame(frame, rgb);
}

QImage camera::rgb32_frame(const cv::Mat &bgr)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // An RGB32 pixel is B, G, R, X in memory here: OpenCV writes it straight
    // into the frame (a pooled one, as for the vendor cameras, which never
    // deliver while an OpenCV camera is open), where the filters then work
    // in place.
    if (bgr.type() == CV_8UC3) {
        QImage frame = take_pooled_frame(bgr.cols, bgr.rows);
        if (frame.isNull())
            return frame;
        cv::Mat pixels(frame.height(), frame.width(), CV_8UC4, frame.bits(), size_t(frame.bytesPerLine()));
        cv::cvtColor(bgr, pixels, cv::COLOR_BGR2BGRA);
        return frame;
    }
#endif
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return mat_to_qimage(rgb, QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
}

void camera::notice_failed_read()
{
    // A device that is gone keeps its capture "opened" but reads nothing:
    // after a while without a frame it counts as lost, so polling reopens it
    // when it comes back.
    if (!last_good_read.isValid() || last_good_read.elapsed() < intervals.lost_capture)
        return;
    capture.reset();
    release_camera();
}

void camera::set_opencv_frame_resolution(int id)
{
    frame_res = id;
    if (!resolution_index_valid(id) || !capture_open())
        return;
    set_capture_size(*capture, list_res.at(id));
    capture->set(cv::CAP_PROP_FOURCC, mjpg_fourcc);
}

bool camera::read_snapshot_frame(cv::Mat &bgr)
{
    // The device is asked for the photo size; a device that does not offer
    // it keeps delivering its video size, and the frame read last serves.
    // The first frames after a change may still be of the old size.
    if (!resolution_index_valid(snap_res) || snap_res == frame_res || !capture_open())
        return false;
    const QSize wanted = list_res.at(snap_res);
    set_capture_size(*capture, wanted);
    bool got = false;
    for (int attempt = 0; attempt < 3 && !got; ++attempt) {
        cv::Mat read;
        if (capture->read(read) && !read.empty() && read.cols == wanted.width() && read.rows == wanted.height()) {
            bgr = read;
            got = true;
        }
    }
    if (resolution_index_valid(frame_res)) {
        set_capture_size(*capture, list_res.at(frame_res));
        capture->set(cv::CAP_PROP_FOURCC, mjpg_fourcc);
    }
    return got;
}

void camera::make_opencv_snap()
{
    cv::Mat source;
    // Frozen on purpose, the frozen frame is the snapshot; otherwise it is
    // read at the photo size where the device offers it.
    if (!frozen && read_snapshot_frame(source)) {
        last_good_read.start();
    } else if (!cv_frame.empty()) {
        // The last frame read, while reading still works: a frame of a
        // camera that stopped delivering a while ago is not this moment,
        // and a frame that made a picture already makes no second one.
        const qint64 fresh_ms = 2 * qint64(cam_type == camera_hdmi ? intervals.hdmi_frame : intervals.frame) + 50;
        const bool unused = opencv_reads != last_snap_read;
        const bool fresh =
            frozen || (unused && last_good_read.isValid() && last_good_read.elapsed() <= fresh_ms);
        if (!fresh && capture_open() && !frozen) {
            cv::Mat read;
            if (capture->read(read) && !read.empty()) {
                cv_frame = read;
                ++opencv_reads;
                last_good_read.start();
                source = cv_frame;
            }
        } else if (fresh) {
            source = cv_frame;
        }
        if (source.empty()) {
            emit send_camera_notice(stale_snapshot_notice());
            return;
        }
        last_snap_read = opencv_reads;
    }
    if (source.empty()) {
        emit send_camera_notice(no_camera_snapshot_notice());
        return;
    }
    DataPreviewItem *item = new_snapshot_item();
    cv::Mat rgb;
    cv::cvtColor(source, rgb, cv::COLOR_BGR2RGB);
    QImage snapshot = mat_to_qimage(rgb, QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
    process_colours(snapshot);
    if (snapshot.isNull()) {
        delete item;
        return;
    }
    emit send_snap(new QImage(snapshot), item, camera_info_text());
}
