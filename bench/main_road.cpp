// The main road of the camera page with a simulated 2592 x 1944 ToupTek
// camera, through the signed-in main window: live view, ten snapshots, a
// snapshot series, a video started and stopped, the patient screen on and a
// gallery refill. Measures how long the GUI thread is busy at a stretch, in
// the thread's own processor time, so that a loaded machine's waits for a
// processor do not count as work:
//   gui_stall_max_ms  the GUI thread's longest work between two beats of a
//                     2 ms heartbeat timer, over the whole road;
//   snapshot_gui_ms   the GUI thread's time per snapshot: every event the
//                     snapshot's road dispatches there (its arrival from the
//                     worker, its disk copy's answer, the data layer's
//                     answer and the new picture's display), timed in the
//                     application's notify().
// The log names the longest stretches with the events that ran in them
// (receiver, event type), so a figure over its target says what held the
// thread. The doctor's own actions (video start and stop, the patient screen)
// run as events of their own, as clicks do.

#include "bench_database.h"
#include "bench_window.h"
#include "gui_thread_timing.h"
#include "../tests/mainwindow/login_driver.h"

#include "camera.h"
#include "camera_page.h"
#include "connection_check.h"
#include "globals.h"
#include "ini_file.h"
#include "mainwindow.h"
#include "ordered_worker.h"
#include "message_presenter.h"
#include "patient_window.h"
#include "platform_services.h"
#include "slider_camera.h"
#include "toupcam_sim.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using steady = std::chrono::steady_clock;

double ms_between(steady::time_point from, steady::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Times each event the GUI thread dispatches at the top level (not the
// events sent from inside another one), and sums those of the snapshot road.
class timed_application : public bench::nesting_application
{
public:
    using nesting_application::nesting_application;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Other threads' events are theirs: the nesting count is the GUI thread's alone.
        if (thread() != QThread::currentThread())
            return QApplication::notify(receiver, event);
        if (depth > 0)
            return plain_notify(receiver, event);
        const double start = bench::thread_cpu_ms();
        const bool snapshot_road = receiver
                                   && (snapshot_receivers.contains(receiver)
                                       || (snapshot_phase && (receiver == main_window || receiver == camera_page
                                                              || receiver == gallery || receiver == outbox)
                                           && event->type() == QEvent::MetaCall));
        // The event may delete its receiver (a deferred delete): it is named
        // only while it still exists.
        const QPointer<QObject> alive(receiver);
        const QMetaObject *kind = receiver ? receiver->metaObject() : nullptr;
        const int type = int(event->type());
        const bool result = plain_notify(receiver, event);
        const double spent = bench::thread_cpu_ms() - start;
        const auto what = [&] {
            return alive ? describe(receiver, type)
                         : QByteArray(kind ? kind->className() : "?") + " (gone) type " + QByteArray::number(type);
        };
        if (snapshot_road && measuring) {
            snapshot_ms += spent;
            snapshot_max_ms = std::max(snapshot_max_ms, spent);
        }
        // Only events that cost something are named: naming costs the
        // measured thread a little too.
        if (measuring && receiver != heartbeat_timer && spent >= 0.2)
            stretch_events.append({spent, what()});
        if (measuring && spent > longest_event_ms) {
            longest_event_ms = spent;
            longest_event = what();
        }
        return result;
    }

    // What the receiver and the event were, for the log: the receiver's
    // class and name, its parent's class, the event's type.
    static QByteArray describe(QObject *receiver, int type)
    {
        QByteArray text = QByteArray(receiver ? receiver->metaObject()->className() : "?");
        if (receiver && !receiver->objectName().isEmpty())
            text += " '" + receiver->objectName().toUtf8() + "'";
        if (receiver && receiver->parent())
            text += QByteArray(" of ") + receiver->parent()->metaObject()->className();
        text += " type " + QByteArray::number(type);
        if (auto *timer = qobject_cast<QTimer *>(receiver))
            text += " every " + QByteArray::number(timer->interval()) + " ms";
        return text;
    }

    struct timed_event
    {
        double ms;
        QByteArray what;
    };
    // The events dispatched since the heartbeat's last beat.
    QVector<timed_event> stretch_events;
    QObject *heartbeat_timer = nullptr;

    QSet<QObject *> snapshot_receivers;
    // The main window's and its camera page's own calls count while only
    // snapshots are being taken.
    QObject *main_window = nullptr;
    QObject *camera_page = nullptr;
    QObject *gallery = nullptr;
    QObject *outbox = nullptr;
    bool snapshot_phase = false;
    bool measuring = false;
    double snapshot_ms = 0;
    double snapshot_max_ms = 0;
    double longest_event_ms = 0;
    QByteArray longest_event;

};


// The GUI thread's heartbeat: the longest gap between two beats.
class heartbeat : public QObject
{
public:
    heartbeat()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(interval_ms);
        check_connected(connect(&timer, &QTimer::timeout, this, [this] { beat(); }), Q_FUNC_INFO);
    }
    void start()
    {
        last = steady::now();
        last_cpu = bench::thread_cpu_ms();
        timer.start();
    }
    // The GUI thread's work between two beats is a busy stretch; the wall
    // time between them also holds the waits of a loaded machine (logged).
    void beat()
    {
        const steady::time_point now = steady::now();
        const double now_cpu = bench::thread_cpu_ms();
        const double busy = now_cpu - last_cpu;
        const double gap = ms_between(last, now) - interval_ms;
        last = now;
        last_cpu = now_cpu;
        phase_max = std::max(phase_max, busy);
        phase_wall_max = std::max(phase_wall_max, gap);
        road_max = std::max(road_max, busy);
        keep_if_longest(busy);
    }

    // The longest stretches of the road, with the events that ran in them
    // (longest first), so the log says what held the thread.
    struct stretch
    {
        double busy;
        double ended_s; // CLOCK_MONOTONIC seconds, for matching a profile
        QByteArray phase;
        QVector<timed_application::timed_event> events;
    };
    void keep_if_longest(double busy)
    {
        QVector<timed_application::timed_event> events = std::exchange(app->stretch_events, {});
        if (!app->measuring || (longest.size() >= kept_stretches && busy <= longest.last().busy))
            return;
        std::sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.ms > b.ms; });
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        longest.append({busy, now.tv_sec + now.tv_nsec / 1e9, phase_name, events});
        std::sort(longest.begin(), longest.end(), [](const stretch &a, const stretch &b) { return a.busy > b.busy; });
        if (longest.size() > kept_stretches)
            longest.removeLast();
    }
    void print_longest() const
    {
        for (const stretch &kept : longest) {
            std::fprintf(stderr, "stretch %.1f ms in %s, ended at %.6f s:\n", kept.busy, kept.phase.constData(),
                         kept.ended_s);
            for (int k = 0; k < std::min(4, int(kept.events.size())); ++k)
                std::fprintf(stderr, "    %.1f ms %s\n", kept.events[k].ms, kept.events[k].what.constData());
        }
    }

    static constexpr int kept_stretches = 8;
    timed_application *app = nullptr;
    QByteArray phase_name = "live";
    QVector<stretch> longest;
    // The longest busy stretch since the last call, and the longest wall gap.
    std::pair<double, double> end_phase()
    {
        return {std::exchange(phase_max, 0.0), std::exchange(phase_wall_max, 0.0)};
    }

    static constexpr int interval_ms = 2;
    QTimer timer;
    steady::time_point last;
    double last_cpu = 0;
    double phase_max = 0;
    double phase_wall_max = 0;
    double road_max = 0;
};

const char *const admin_password = "Bench-road-1";


} // namespace

int main(int argc, char **argv)
{
    bench::use_offscreen_platform();
    timed_application app(argc, argv);
    const bool smoke = bench::smoke();
    const int width = smoke ? 320 : 2592;
    const int height = smoke ? 240 : 1944;
    const int snapshots = smoke ? 2 : 10;
    const int series_count = smoke ? 2 : 3;
    const int live_ms = smoke ? 300 : 3000;

    if (!bench::prepare_admin_database("bench_main_road", admin_password))
        return 1;
    bench::quiet_presenter presenter;
    MessagePresenter::set_instance(&presenter);
    // No desktop services: nothing of the machine's displays is switched.
    set_platform_services_factory([] { return PlatformServices{}; });

    toupcam_sim::reset();
    toupcam_sim::device_spec device = toupcam_sim::make_device(u"UCMOS05100KPA", u"road", width, height);
    device.frames_per_second = 20.0;
    toupcam_sim::add_device(device);
    {
        orvanta::IniFile menu(menu_settings_file_path());
        menu.setValue(QStringLiteral("Other_settings/update_enabled"), false);
        menu.setValue(QStringLiteral("Other_settings/Full_screen_mode"), false);
        menu.setValue(QStringLiteral("Other_settings/auto_login"), false);
        menu.setValue(QStringLiteral("Other_settings/type_camera"), int(camera_toupcam));
    }

    LoginDriver login;
    login.start({LoginDriver::sign_in(QStringLiteral("admin"), QString::fromLatin1(admin_password))});
    auto w = std::make_unique<MainWindow>();
    if (!w->is_logged_in()) {
        std::fprintf(stderr, "the road's login failed\n");
        return 1;
    }
    w->resize(1600, 900);
    w->show();
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });
    slider_camera *panel = w->camera_page()->camera_panel();

    // The snapshot's road, through relays whose events the application can
    // tell apart: the worker's snapshot, then the outbox's and the data
    // layer's answers.
    QObject snap_relay;
    QObject frame_relay;
    QObject stored_relay;
    int snaps_arrived = 0;
    camera *worker = w->camera_worker();
    // The relays outlive the page: a frame queued while the window is taken
    // down finds no page to go to.
    const QPointer<CameraPage> page = w->camera_page();
    bool ok = QObject::disconnect(worker, &camera::send_snap, w->camera_page(), nullptr);
    ok &= bool(QObject::connect(
        worker, &camera::send_snap, &snap_relay,
        [&](QImage *snap, DataPreviewItem *item, const QString &info) {
            ++snaps_arrived;
            QMetaObject::invokeMethod(page, "get_cam_snap", Qt::DirectConnection, Q_ARG(QImage *, snap),
                                      Q_ARG(DataPreviewItem *, item), Q_ARG(QString, info));
        },
        Qt::QueuedConnection));
    // The frames too, so the calls the window, its camera page and its gallery
    // get are the data layer's answers: during the snapshot phases, those of
    // the snapshots.
    ok &= QObject::disconnect(worker, &camera::send_frame, w->camera_page(), nullptr);
    ok &= bool(QObject::connect(
        worker, &camera::send_frame, &frame_relay,
        [&](const QImage &frame, bool stabilise, const cv::Mat &image) {
            QMetaObject::invokeMethod(page, "display_first_cam_frame", Qt::DirectConnection,
                                      Q_ARG(QImage, frame), Q_ARG(bool, stabilise), Q_ARG(cv::Mat, image));
        },
        Qt::QueuedConnection));
    std::atomic<int> stored{0};
    ok &= bool(QObject::connect(
        w->database_worker(), &database::capture_stored, &stored_relay,
        [&stored](const QString &, capture_store_result result, int, int, const QString &reason) {
            if (result == capture_store_result::stored)
                ++stored;
            else
                std::fprintf(stderr, "a capture was not stored: %s\n", qPrintable(reason));
        },
        Qt::DirectConnection));
    if (!ok) {
        std::fprintf(stderr, "the snapshot road could not be relayed\n");
        return 1;
    }
    app.snapshot_receivers = {&snap_relay};
    app.main_window = w.get();
    app.camera_page = w->camera_page();
    app.gallery = &w->media_gallery();
    app.outbox = &w->outbox();

    // Live view at the full size.
    if (!bench::wait_until([&] { return !w->camera_page()->latest_camera_frame().isNull(); }, 20000)) {
        std::fprintf(stderr, "no frame came from the simulated camera\n");
        return 1;
    }
    panel->get_comboBoxVideoResolution()->setCurrentIndex(0);
    if (!bench::wait_until([&] { return w->camera_page()->latest_camera_frame().width() == width; }, 10000)) {
        std::fprintf(stderr, "the live view did not switch to %dx%d\n", width, height);
        return 1;
    }
    // One snapshot first, so the codecs and fonts are loaded before the count.
    // Stored, and the picture work that follows (the new picture's display) done.
    QList<OrderedWorker *> picture_workers;
    for (QObject *child : w->findChildren<QObject *>(QStringLiteral("pictures")))
        picture_workers << static_cast<OrderedWorker *>(child);
    for (OrderedWorker *p : picture_workers)
        app.snapshot_receivers.insert(p);
    // The doctor's actions run as events of their own, as a click does, so
    // the log names them.
    QObject action_relay;
    const auto act = [&](const char *name, const std::function<void()> &action) {
        action_relay.setObjectName(QString::fromLatin1(name));
        QMetaObject::invokeMethod(&action_relay, action, Qt::QueuedConnection);
        bench::wait_until([] { return false; }, 1);
    };
    const auto pictures_done = [&] {
        return std::all_of(picture_workers.begin(), picture_workers.end(),
                           [](OrderedWorker *p) { return p->pending() == 0; });
    };
    // Every snapshot that came from the camera is stored by the data layer;
    // then its answers reach the window and start the pictures' display,
    // which is waited for too.
    const auto wait_stored = [&](int ms) {
        if (!bench::wait_until([&] { return stored >= snaps_arrived; }, ms))
            return false;
        bench::wait_until([] { return false; }, 300);
        return bench::wait_until([&] { return stored >= snaps_arrived && pictures_done(); }, ms);
    };
    // One press of the snapshot button that the camera answers with a
    // snapshot. A loaded machine can hold the simulated camera's frames past
    // the worker's stall limit; the camera is then opened again and a press
    // meanwhile is refused, as it would be for the doctor, who presses again.
    const auto take_snapshot = [&](int ms) {
        const int before = snaps_arrived;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (w->form()->buttonCameraSnap->isEnabled())
                w->form()->buttonCameraSnap->click();
            if (bench::wait_until([&] { return snaps_arrived > before; }, 5000))
                return true;
        }
        return false;
    };
    if (!take_snapshot(30000) || !wait_stored(30000)) {
        std::fprintf(stderr, "the first snapshot was not stored\n");
        return 1;
    }
    bench::wait_until([] { return false; }, smoke ? 100 : 1000);

    heartbeat beat;
    beat.app = &app;
    app.heartbeat_timer = &beat.timer;
    beat.start();
    app.measuring = true;
    const auto phase = [&](const char *name) {
        const auto [busy, wall] = beat.end_phase();
        std::fprintf(stderr, "%-10s longest busy stretch %.1f ms (wall gap %.1f ms), longest event %.1f ms (%s)\n",
                     name, busy, wall, app.longest_event_ms, app.longest_event.constData());
        app.longest_event_ms = 0;
    };
    // The phase a stretch belongs to, for the log.
    const auto next_phase = [&](const char *name) { beat.phase_name = name; };

    bench::wait_until([] { return false; }, live_ms);
    phase("live");
    next_phase("snapshots");

    app.snapshot_phase = true;
    const int snaps_before = snaps_arrived;
    const int stored_before = stored;
    for (int i = 0; i < snapshots; ++i) {
        QElapsedTimer pace;
        pace.start();
        if (!take_snapshot(30000)) {
            std::fprintf(stderr, "snapshot %d did not come from the camera\n", i + 1);
            return 1;
        }
        bench::wait_until([] { return false; }, std::max(0, (smoke ? 50 : 300) - int(pace.elapsed())));
    }
    if (!wait_stored(60000)) {
        std::fprintf(stderr, "the snapshots were not all stored (%d of the %d that came from the camera)\n",
                     stored - stored_before, snaps_arrived - snaps_before);
        return 1;
    }
    phase("snapshots");
    next_phase("series");

    panel->get_spinBoxNumPhotos()->setValue(series_count);
    panel->get_spinBoxInterval()->setValue(1.0);
    w->form()->buttonStartSnapSeries->click();
    if (!bench::wait_until([&] { return !w->camera_page()->is_series_running(); }, 30000)
        || !wait_stored(60000)) {
        std::fprintf(stderr, "the series did not end stored\n");
        return 1;
    }
    phase("series");
    next_phase("video");
    app.snapshot_phase = false;

    act("video start", [&] { w->form()->buttonVideoGrab->click(); });
    bench::wait_until([] { return false; }, smoke ? 300 : 3000);
    act("video stop", [&] { w->form()->buttonVideoGrab->click(); });
    bench::wait_until([&] { return !w->camera_page()->is_recording(); }, 30000);
    phase("video");
    next_phase("patient");

    patient_window *monitor = w->patient_monitor_window();
    act("patient screen on", [&] {
        w->on_buttonPatientScreen_clicked();
        monitor->resize(1920, 1080);
        monitor->show();
    });
    bench::wait_until([] { return false; }, live_ms);
    phase("patient");
    next_phase("refill");

    const steady::time_point refill_start = steady::now();
    w->media_gallery().update_media_data();
    std::fprintf(stderr, "refill asked in %.1f ms\n", ms_between(refill_start, steady::now()));
    bench::wait_until([&] { return !w->media_gallery().is_refilling(); }, 60000);
    std::fprintf(stderr, "refill done in %.1f ms, %d rows\n", ms_between(refill_start, steady::now()),
                 w->media_gallery().recent_media_model()->rowCount());
    bench::wait_until([] { return false; }, smoke ? 100 : 1000);
    phase("refill");

    app.measuring = false;
    beat.timer.stop();
    const int taken = snaps_arrived - snaps_before;
    std::fprintf(stderr, "snapshots %d, longest snapshot event %.1f ms\n", taken, app.snapshot_max_ms);
    beat.print_longest();
    bench::print_value("gui_stall_max_ms", beat.road_max, "ms");
    bench::print_value("snapshot_gui_ms", taken > 0 ? app.snapshot_ms / taken : 0.0, "ms");

    monitor->hide();
    w.reset();
    MessagePresenter::set_instance(nullptr);
    return 0;
}
