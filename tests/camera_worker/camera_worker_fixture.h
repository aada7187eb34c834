/*
 * Builds a camera object, gives it short timers and an empty camera list, and moves it into a
 * thread of its own, while its signals come back to the test's thread as queued texts. A test acts
 * on the worker through run, which blocks until the closure has finished, and then reads the log.
 * Reports arrive through the event loop, so a test must spin it (QTest::qWait, QTRY_ macros)
 * before it looks at them. end comes last, since it clears the worker pointer that run uses.
 */
#pragma once

// A camera worker in a thread of its own, as the main window runs it, with
// fast timers, and a recorder of its reports in the test's thread.

#include "camera.h"
#include "connection_check.h"
#include "sim_pattern.h"
#include "system_cameras.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

// Every report of the worker, in order, as short texts; frames are kept.
class camera_reports : public QObject
{
    Q_OBJECT

public:
    // The recorder is the context object of each connection, so the lambdas run in the thread that
    // built it and the log needs no lock.
    explicit camera_reports(camera *worker)
    {
        const auto queued = Qt::QueuedConnection;
        bool ok = true;
        ok &= bool(connect(worker, &camera::cameraForTitle, this, [this](camera_type kind, bool seeking) {
            add(QStringLiteral("title(%1,%2)").arg(int(kind)).arg(seeking));
        }, queued));
        // A bool is written as 1 or 0: on = true, name "tp-c" and id 0 give "state(1,tp-c,0)".
        ok &= bool(connect(worker, &camera::send_cam_state, this, [this](bool on, const QString &name, int id) {
            add(QStringLiteral("state(%1,%2,%3)").arg(on).arg(name).arg(id));
        }, queued));
        ok &= bool(connect(worker, &camera::send_cam_resolutions_list, this,
                           [this](const QVector<QSize> &list, int frame, int snap) {
                               resolutions = list;
                               add(QStringLiteral("list(%1,%2,%3)").arg(list.size()).arg(frame).arg(snap));
                           }, queued));
        ok &= bool(connect(worker, &camera::send_wb_gain_min_max_values, this, [this](int min, int max) {
            add(QStringLiteral("wb(%1,%2)").arg(min).arg(max));
        }, queued));
        ok &= bool(connect(worker, &camera::send_change_snap_resolution_combobox_availability, this,
                           [this](bool on) { add(QStringLiteral("snapchoice(%1)").arg(on)); }, queued));
        ok &= bool(connect(worker, &camera::send_touptek_settings, this, [this](const touptek_settings_struct &s) {
            settings = s;
            add(QStringLiteral("settings"));
        }, queued));
        ok &= bool(connect(worker, &camera::send_cam_video_resolution, this, [this](int w, int h) {
            add(QStringLiteral("video(%1x%2)").arg(w).arg(h));
        }, queued));
        ok &= bool(connect(worker, &camera::send_freeze_cam_state, this, [this](bool on) {
            add(QStringLiteral("freeze(%1)").arg(on));
        }, queued));
        ok &= bool(connect(worker, &camera::cam_type_changed, this, [this](camera_type kind) {
            add(QStringLiteral("kind(%1)").arg(int(kind)));
        }, queued));
        ok &= bool(connect(worker, &camera::send_uvcsam_snap_resolution, this, [this](int id) {
            add(QStringLiteral("uvcsnap(%1)").arg(id));
        }, queued));
        ok &= bool(connect(worker, &camera::send_scmcam_snap_resolution, this, [this](int id) {
            add(QStringLiteral("scmsnap(%1)").arg(id));
        }, queued));
        ok &= bool(connect(worker, &camera::send_red_filter_state, this, [this](bool on) {
            add(QStringLiteral("red(%1)").arg(on));
        }, queued));
        // The three lists grow together, so one index means the same frame in all of them.
        ok &= bool(connect(worker, &camera::send_frame, this,
                           [this](const QImage &frame, bool stabilise, const cv::Mat &image) {
                               frames.append(frame);
                               stabilised.append(stabilise);
                               mats.append(image);
                           }, queued));
        // Snapshot and item arrive as bare pointers that this receiver owns: what the tests need
        // is copied first, then both are deleted.
        ok &= bool(connect(worker, &camera::send_snap, this,
                           [this](QImage *snap, DataPreviewItem *item, const QString &info) {
                               snaps.append(*snap);
                               snap_infos.append(info);
                               snap_items.append({item->text(), item->type(), item->date_time});
                               delete snap;
                               delete item;
                           }, queued));
        check_connected(ok, Q_FUNC_INFO);
    }

    void add(const QString &report) { log.append(report); }
    // Matches the beginning of a report, so "state(" counts the state reports whatever their
    // arguments.
    int count_of(const QString &prefix) const
    {
        int n = 0;
        for (const QString &r : log)
            n += r.startsWith(prefix);
        return n;
    }
    // Gives -1 when the report is absent. To check an order, pass the position after an earlier
    // hit as from.
    int index_of(const QString &report, int from = 0) const { return log.indexOf(report, from); }

    QStringList log;
    QList<QImage> frames;
    QList<bool> stabilised; // the stabilisation request sent with each frame
    QList<cv::Mat> mats;
    QList<QImage> snaps;
    QStringList snap_infos;
    struct snap_item
    {
        QString name;
        int type;
        QDateTime when;
    };
    QList<snap_item> snap_items;
    // Overwritten by the next list; the log keeps just the number of sizes.
    QVector<QSize> resolutions;
    touptek_settings_struct settings;
};

// The system cameras a test presents to the worker.
class fake_camera_list : public system_camera_list
{
public:
    explicit fake_camera_list(QList<system_camera> list = {}) : list(std::move(list)) {}
    QList<system_camera> cameras() const override { return list; }
    QList<system_camera> list;
};

// Starts from the default intervals, so one that is not set here keeps its default.
inline camera::timer_intervals fast_intervals()
{
    camera::timer_intervals fast;
    fast.poll = 40;
    fast.kind_gate = 250;
    fast.frame = 20;
    fast.hdmi_frame = 15;
    fast.profile_reread = 80;
    fast.lost_capture = 250;
    return fast;
}

class camera_worker_fixture
{
public:
    explicit camera_worker_fixture(int id = 0, camera::timer_intervals intervals = fast_intervals(),
                                   const std::function<void(camera *)> &prepare = {})
    {
        thread.setObjectName(QStringLiteral("camera"));
        worker = new camera(id);
        worker->set_timer_intervals(intervals);
        // No device of the station running the tests is ever touched.
        worker->set_system_cameras(std::make_shared<fake_camera_list>());
        // Runs while the worker still belongs to this thread, so it may call the worker directly.
        // It can replace the empty camera list, and signals it causes are not recorded.
        if (prepare)
            prepare(worker);
        // Connected before the thread starts, so no report of the running worker is missed.
        // moveToThread has to be called from the thread that owns the object, hence after the
        // direct calls.
        reports = std::make_unique<camera_reports>(worker);
        worker->moveToThread(&thread);
        thread.start();
    }

    ~camera_worker_fixture() { end(); }

    // Runs f in the worker's thread and waits for it.
    void run(const std::function<void(camera *)> &f)
    {
        // Must not be reached from the worker's own thread, where the blocking call would wait for
        // itself, nor after end().
        camera *w = worker;
        QMetaObject::invokeMethod(worker, [w, f] { f(w); }, Qt::BlockingQueuedConnection);
    }

    void choose(camera_type kind)
    {
        run([kind](camera *w) { w->set_cam_type_value(kind); });
    }

    void confirm()
    {
        run([](camera *w) { w->confirm_frame_procceed(); });
    }

    // The main window's order: shut down in the worker's thread, stop the
    // thread, then delete the worker.
    void end()
    {
        // The destructor calls end() again after an explicit end(); the second call has nothing to
        // do.
        if (!worker)
            return;
        camera *w = worker;
        QThread *t = &thread;
        // quit() follows shut_down() within one event, so the loop cannot stop before the shutdown
        // is done.
        QMetaObject::invokeMethod(worker, [w, t] {
            w->shut_down();
            t->quit();
        }, Qt::QueuedConnection);
        // Once the thread has finished, no event can be running in the worker, and it may be
        // deleted from here.
        thread.wait();
        delete worker;
        worker = nullptr;
    }

    QThread thread;
    camera *worker = nullptr;
    std::unique_ptr<camera_reports> reports;
};

// Reads the counter out of the pixel bytes, so the frame must hold its pixels in BGRA order.
inline std::uint32_t frame_counter(const QImage &frame)
{
    return camera_sim::read_frame_counter(frame.constBits(), camera_sim::pixel_layout::bgra);
}
