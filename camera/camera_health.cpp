#include "camera.h"

#include "connection_check.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

// Whether the vendor camera still delivers: a frame that stops coming (a
// hung camera, a cable glitch the SDK reports late or never) would leave a
// frozen picture on the screen and stale snapshots, so the camera is let go
// and opened anew, and the doctor is told.

namespace {

const char *const lost_notice = "Связь с камерой прервана. Выполняется переподключение камеры.";
const char *const stall_notice = "Камера перестала передавать изображение. Выполняется переподключение камеры.";

} // namespace

QString camera::stale_snapshot_notice()
{
    return QStringLiteral("Снимок не сделан: камера не передаёт свежее изображение. "
                          "Проверьте подключение камеры и повторите снимок.");
}

QString camera::no_camera_snapshot_notice()
{
    return QStringLiteral("Снимок не сделан: камера не подключена или переподключается. "
                          "Повторите снимок, когда появится изображение.");
}

qint64 camera::monotonic_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void camera::note_frame_arrival()
{
    frame_seen = true;
    const qint64 now = monotonic_ns();
    const qint64 previous = last_arrival_ns.exchange(now);
    if (previous <= 0 || now <= previous)
        return;
    // A smoothed period, so one late frame does not make the next look stale.
    const qint64 interval = now - previous;
    const qint64 period = frame_period_ns.load();
    frame_period_ns = period <= 0 ? interval : (period * 7 + interval) / 8;
}

void camera::store_last_frame(const QImage &frame)
{
    {
        std::lock_guard<std::mutex> lock(frame_lock);
        last_frame = frame;
        last_frame_stamp_ns = monotonic_ns();
    }
    if (snaps_waiting.load() > 0)
        QMetaObject::invokeMethod(this, [this] { finish_waiting_snaps(); }, Qt::QueuedConnection);
}

bool camera::last_frame_fresh(qint64 stamp_ns) const
{
    // At most a period or two old, with some room for the hand-over.
    const qint64 period = frame_period_ns.load();
    const qint64 least = qint64(intervals.fresh_frame) * 1000000;
    const qint64 limit = period > 0 ? std::max<qint64>(2 * period + 20000000, least) : least;
    return stamp_ns > 0 && monotonic_ns() - stamp_ns <= limit;
}

void camera::watch_frames(bool on)
{
    if (!on) {
        if (stall_timer)
            stall_timer->stop();
        return;
    }
    if (!stall_timer) {
        stall_timer = new QTimer(this);
        check_connected(connect(stall_timer, &QTimer::timeout, this, &camera::check_frame_stall), Q_FUNC_INFO);
    }
    last_arrival_ns = monotonic_ns();
    frame_period_ns = 0;
    frame_seen = false;
    stall_timer->setInterval(std::max(20, intervals.stall / 4));
    stall_timer->start();
}

void camera::check_frame_stall()
{
    if (!connected || in_connection || reopening)
        return;
    const qint64 now = monotonic_ns();
    if (frozen) {
        // Frozen on purpose: nothing is expected, and the wait starts anew
        // once the picture moves again.
        last_arrival_ns = now;
        return;
    }
    const qint64 exposure_ns = qint64(touptek_settings.expo_time) * 1000;
    qint64 limit = std::max({qint64(intervals.stall) * 1000000, 5 * frame_period_ns.load(), 3 * exposure_ns});
    // A camera just started may take a while for its first frame.
    if (!frame_seen)
        limit *= 3;
    if (now - last_arrival_ns.load() > limit)
        lose_camera(QString::fromUtf8(stall_notice));
}

void camera::lose_camera(const QString &notice)
{
    release_camera();
    emit send_camera_notice(notice);
}

void camera::lose_unplugged_camera()
{
    lose_camera(QString::fromUtf8(lost_notice));
}

void camera::lose_camera_of_event(unsigned event, void *handle)
{
    // Only the camera that failed: a report of a handle already closed or
    // replaced changes nothing.
    const bool ours = handle && (handle == toupcam_handle.load() || handle == uvcsam_handle.load() ||
                                 handle == scmcam_handle.load());
    if (!ours || in_connection)
        return;
    lose_camera(QString::fromUtf8(event == TOUPCAM_EVENT_NOFRAMETIMEOUT ? stall_notice : lost_notice));
}
