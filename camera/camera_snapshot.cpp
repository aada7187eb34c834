#include "camera.h"
#include "camera_info.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>

#include <utility>

#include "connection_check.h"

DataPreviewItem *camera::new_snapshot_item()
{
    const QDateTime now = QDateTime::currentDateTime();
    auto *item = new DataPreviewItem(now.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss_zzz")), now, media_picture, true);
    // The item is for the camera page and the gallery: it belongs to the GUI thread.
    if (QCoreApplication::instance())
        item->moveToThread(QCoreApplication::instance()->thread());
    return item;
}

QString camera_info_text(camera_type kind, const touptek_settings_struct &s)
{
    QString text;
    switch (kind) {
    case camera_toupcam:
        text = QStringLiteral("Камера: ToupTek\n");
        break;
    case camera_zenit:
        return QStringLiteral("Камера: Zenit\n");
    case camera_wireless_dm:
        return QStringLiteral("Камера: Wireless Digital Microscope\n");
    case camera_dm:
        return QStringLiteral("Камера: Digital Microscope\n");
    case camera_otoscope:
        return QStringLiteral("Камера: Otoscope\n");
    case camera_uvcsam:
        text = QStringLiteral("Камера: UVCSAM\n");
        break;
    case camera_hdmi:
        return QStringLiteral("Камера: HDMI\n");
    case camera_sg:
        return QStringLiteral("Камера: Zoom Camera\n");
    default:
        return {};
    }
    text += QStringLiteral("Время выдержки: %1\n").arg(s.expo_time / 1000);
    text += QStringLiteral("Усиление: %1\n").arg(s.gain / 100);
    if (kind == camera_toupcam) {
        if (s.rgb_gain_mode) {
            text += QStringLiteral("Уровень красного: R = %1; G = %2; B = %3\n").arg(s.gain_r).arg(s.gain_g).arg(s.gain_b);
        } else {
            text += QStringLiteral("Цв. температура: %1\n").arg(s.wb_temp);
            text += QStringLiteral("Оттенок белого: %1\n").arg(s.wb_tint);
        }
    }
    text += QStringLiteral("Яркость: %1\n").arg(s.brightness);
    text += QStringLiteral("Контраст: %1\n").arg(s.contrast);
    text += QStringLiteral("Гамма коррекция: %1\n").arg(s.gamma);
    text += QStringLiteral("Цв. насыщенность: %1\n").arg(s.saturation);
    text += QStringLiteral("Цветовой тон: %1").arg(s.hue);
    return text;
}

QString camera::camera_info_text() const
{
    return ::camera_info_text(cam_type.load(), touptek_settings);
}

void camera::emit_snapshot(const QImage &image)
{
    // A deep copy on the heap: the receiver owns it and the item.
    emit send_snap(new QImage(image.copy()), new_snapshot_item(), camera_info_text());
}

void camera::make_snap()
{
    switch (cam_type.load()) {
    case camera_toupcam: {
        const HToupcam h = toupcam_handle.load();
        if (!h) {
            emit send_camera_notice(no_camera_snapshot_notice());
            return;
        }
        bool have_frame = false;
        {
            std::lock_guard<std::mutex> lock(frame_lock);
            have_frame = !last_frame.isNull();
        }
        if (snap_res != frame_res || !have_frame) {
            if (still_waiting) {
                // Asked of the camera now, it would answer both presses with
                // the one still already on its way: this press waits for a
                // still of its own.
                ++stills_owed;
                wait_for_fresh_frame();
                return;
            }
            // The still image comes later with its own event, or, from a
            // camera that no longer delivers, never: then it is refused.
            set_cam_ROI();
            still_ready = false;
            if (FAILED(Toupcam_Snap(h, unsigned(snap_res)))) {
                ++snaps_waiting;
                refuse_waiting_snaps();
                return;
            }
            still_waiting = true;
            wait_for_fresh_frame();
            return;
        }
        snap_from_last_frame();
        return;
    }
    case camera_uvcsam:
    case camera_scmcam:
        // The photo size follows the video size on these cameras; they
        // differ only while a new size is being applied.
        if (snap_res != frame_res) {
            emit send_camera_notice(QStringLiteral("Снимок не сделан: камера меняет разрешение. Повторите снимок."));
            return;
        }
        snap_from_last_frame();
        return;
    case camera_none:
        emit send_camera_notice(no_camera_snapshot_notice());
        return;
    default:
        make_opencv_snap();
        return;
    }
}

void camera::snap_from_last_frame()
{
    QImage frame;
    qint64 stamp = 0;
    {
        std::lock_guard<std::mutex> lock(frame_lock);
        frame = last_frame;
        stamp = last_frame_stamp_ns;
    }
    // A snapshot is a record of this moment: the frame the view was frozen
    // on, or one of the last period or two; an older one is never stored.
    if (frozen && !frame.isNull()) {
        emit_snapshot(frame);
        return;
    }
    // One frame makes one picture: a press soon after the last one (or two
    // presses while the camera stalls) waits for a frame of its own.
    if (!frame.isNull() && last_frame_fresh(stamp) && stamp > last_snap_stamp_ns) {
        last_snap_stamp_ns = stamp;
        emit_snapshot(frame);
        return;
    }
    if (snaps_waiting.load() == 0)
        snaps_waiting_since_ns = monotonic_ns();
    ++snaps_waiting;
    wait_for_fresh_frame();
}

void camera::wait_for_fresh_frame()
{
    if (!snap_wait_timer) {
        snap_wait_timer = new QTimer(this);
        snap_wait_timer->setSingleShot(true);
        check_connected(connect(snap_wait_timer, &QTimer::timeout, this, &camera::refuse_waiting_snaps), Q_FUNC_INFO);
    }
    if (!snap_wait_timer->isActive()) {
        snap_wait_timer->setInterval(intervals.snap_wait);
        snap_wait_timer->start();
    }
}

void camera::finish_waiting_snaps()
{
    int waiting = snaps_waiting.exchange(0);
    if (waiting <= 0)
        return;
    QImage frame;
    qint64 stamp = 0;
    {
        std::lock_guard<std::mutex> lock(frame_lock);
        frame = last_frame;
        stamp = last_frame_stamp_ns;
    }
    // A frame that came after the request is of the moment asked for, however
    // long its hand-over to this thread took; one that made a picture
    // already makes no second one.
    if (frame.isNull() || stamp <= last_snap_stamp_ns
        || (stamp < snaps_waiting_since_ns && !last_frame_fresh(stamp))) {
        snaps_waiting += waiting;
        return;
    }
    last_snap_stamp_ns = stamp;
    emit_snapshot(frame);
    if (--waiting > 0) {
        // The other presses wait for the frames after this one, each with
        // the whole wait again.
        snaps_waiting += waiting;
        if (snap_wait_timer)
            snap_wait_timer->start(intervals.snap_wait);
        return;
    }
    if (!still_waiting && snap_wait_timer)
        snap_wait_timer->stop();
}

void camera::refuse_waiting_snaps()
{
    const int waiting = snaps_waiting.exchange(0);
    const bool still = still_waiting;
    still_waiting = false;
    const int owed = std::exchange(stills_owed, 0);
    if (waiting <= 0 && !still && owed <= 0)
        return;
    emit send_camera_notice(stale_snapshot_notice());
}

void camera::take_waiting_snaps_before_shut_down()
{
    // The events that bring a waiting snapshot are posted to this thread,
    // which the close is about to end: the camera's own thread brings the
    // still image and the frames, so they are looked for here, for as long
    // as a snapshot ever waits.
    if (!still_waiting && snaps_waiting.load() <= 0)
        return;
    const qint64 deadline = monotonic_ns() + qint64(intervals.snap_wait) * 1000000;
    for (;;) {
        if (still_waiting && still_ready.exchange(false))
            take_touptek_still();
        if (snaps_waiting.load() > 0)
            finish_waiting_snaps();
        if (!still_waiting && snaps_waiting.load() <= 0)
            return;
        if (monotonic_ns() >= deadline)
            break;
        QThread::msleep(2);
    }
    refuse_waiting_snaps();
}

void camera::take_touptek_still()
{
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return;
    still_waiting = false;
    send_touptek_still(h);
    ask_for_owed_still(h);
}

void camera::send_touptek_still(HToupcam h)
{
    // A still announced but not handed over is a press without a picture:
    // the doctor is told, as for a camera that stopped delivering.
    unsigned width = 0;
    unsigned height = 0;
    if (FAILED(Toupcam_PullStillImage(h, nullptr, 32, &width, &height)) || width == 0 || height == 0) {
        emit send_camera_notice(stale_snapshot_notice());
        return;
    }
    auto *snapshot = new QImage(int(width), int(height), QImage::Format_RGB32);
    if (snapshot->isNull() || FAILED(Toupcam_PullStillImage(h, snapshot->bits(), 32, nullptr, nullptr))) {
        delete snapshot;
        emit send_camera_notice(stale_snapshot_notice());
        return;
    }
    DataPreviewItem *item = new_snapshot_item();
    process_colours(*snapshot);
    emit send_snap(snapshot, item, camera_info_text());
}

void camera::ask_for_owed_still(HToupcam h)
{
    if (stills_owed <= 0) {
        if (snap_wait_timer && snaps_waiting.load() == 0)
            snap_wait_timer->stop();
        return;
    }
    --stills_owed;
    still_ready = false;
    if (FAILED(Toupcam_Snap(h, unsigned(snap_res)))) {
        ++stills_owed;
        refuse_waiting_snaps();
        return;
    }
    still_waiting = true;
    // Each still gets the whole wait again.
    wait_for_fresh_frame();
    snap_wait_timer->start(intervals.snap_wait);
}
