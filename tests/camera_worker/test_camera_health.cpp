// A vendor camera that stops delivering is let go and opened anew, and the
// doctor is told: a cable glitch too short for polling to see, a camera that
// hangs, an error event. A snapshot never holds a frame older than a period
// or two unless the picture was frozen on purpose.

#include "camera_controls_support.h"

#include <QSignalSpy>

#include <functional>

using namespace camera_controls_support;

namespace {

camera::timer_intervals health_intervals(int stall = 400)
{
    camera::timer_intervals intervals = quiet_intervals();
    intervals.stall = stall;
    intervals.snap_wait = 600;
    intervals.fresh_frame = camera::timer_intervals().fresh_frame;
    return intervals;
}

const std::u16string &id_of(camera_type kind)
{
    return kind == camera_toupcam ? toupcam_id : kind == camera_uvcsam ? uvcsam_id : scmcam_id;
}

QString name_of(camera_type kind)
{
    return kind == camera_scmcam ? QStringLiteral("SCM0S08300KPA") : QStringLiteral("UCMOS05100KPA");
}

int openings(camera_type kind)
{
    return kind == camera_toupcam ? toupcam_sim::call_log().count("Toupcam_Open")
                                  : uvcsam_sim::call_log().count("Uvcsam_open");
}

void step(camera_type kind, int n)
{
    if (kind == camera_toupcam)
        toupcam_sim::step(n);
    else
        uvcsam_sim::step(n);
}

bool inject(camera_type kind, const QString &fault)
{
    const std::u16string &id = id_of(kind);
    if (fault == "glitch") {
        // Back before the next poll could notice it was gone.
        if (kind == camera_toupcam)
            toupcam_sim::glitch(id, std::chrono::milliseconds(10));
        else
            uvcsam_sim::glitch(id, std::chrono::milliseconds(10));
        return true;
    }
    if (fault == "stall")
        return kind == camera_toupcam ? toupcam_sim::stall(id) : uvcsam_sim::stall(id);
    return kind == camera_toupcam ? toupcam_sim::fail(id) : uvcsam_sim::fail(id);
}

// A live camera delivering frames, each confirmed at once as the page would;
// a uvcsam kind streams at its smallest resolution, as the page asks again
// after each reconnection.
std::unique_ptr<camera_worker_fixture> streaming_camera(camera_type kind)
{
    auto f = live_camera(kind, 320, 240, health_intervals());
    camera *w = f->worker;
    const bool ok = bool(QObject::connect(w, &camera::send_frame, w, [w] { w->confirm_frame_procceed(); },
                                          Qt::DirectConnection)) &&
                    bool(QObject::connect(w, &camera::send_cam_resolutions_list, w, [w] { w->set_frame_resolution(2); },
                                          Qt::QueuedConnection));
    [&] { QVERIFY(ok); }();
    // A frame sent before the answer above was wired is answered here.
    f->confirm();
    if (kind != camera_toupcam)
        f->run([](camera *worker) { worker->set_frame_resolution(2); });
    return f;
}

} // namespace

class test_camera_health : public QObject
{
    Q_OBJECT

signals:
    // The worker's notices, delivered in this thread: a spy on the worker
    // itself would be filled from the worker's thread while the test reads it.
    void worker_notice(const QString &text);

private:
    void relay_notices(camera *worker)
    {
        QVERIFY(connect(worker, &camera::send_camera_notice, this, &test_camera_health::worker_notice,
                        Qt::QueuedConnection));
    }

    // A ToupTek camera stepped by the test, showing its smallest size and
    // taking stills at its largest, its first frame seen and its notices
    // relayed to worker_notice; null when the frame never came.
    std::unique_ptr<camera_worker_fixture> camera_taking_stills(const camera::timer_intervals &intervals)
    {
        toupcam_sim::set_step_mode(true);
        auto f = live_camera(camera_toupcam, 320, 240, intervals);
        f->run([](camera *w) {
            w->set_frame_resolution(2);
            w->set_snap_resolution(0);
        });
        toupcam_sim::step(1);
        if (!QTest::qWaitFor([&f] { return f->reports->frames.size() == 1; }, 5000))
            return nullptr;
        f->confirm();
        relay_notices(f->worker);
        return f;
    }

private slots:
    void init() { start_clean(); }
    void cleanup()
    {
        toupcam_sim::set_step_mode(false);
        uvcsam_sim::set_step_mode(false);
    }

    void timers_have_their_real_values()
    {
        const camera::timer_intervals real;
        QCOMPARE(real.stall, 2000);
        QCOMPARE(real.snap_wait, 1000);
        QCOMPARE(real.fresh_frame, 100);
    }

    void lost_camera_is_opened_anew_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fault");
        for (const char *fault : {"glitch", "stall", "error"}) {
            QTest::newRow(qPrintable(QStringLiteral("ToupTek %1").arg(fault))) << int(camera_toupcam) << fault;
            QTest::newRow(qPrintable(QStringLiteral("UVCSAM %1").arg(fault))) << int(camera_uvcsam) << fault;
        }
        QTest::newRow("SCMCAM stall") << int(camera_scmcam) << "stall";
    }

    void lost_camera_is_opened_anew()
    {
        QFETCH(int, kind);
        QFETCH(QString, fault);
        const camera_type k = camera_type(kind);
        auto f = streaming_camera(k);
        QTRY_VERIFY2_WITH_TIMEOUT(f->reports->frames.size() >= 3, qPrintable(f->reports->log.join(' ')), 10000);
        relay_notices(f->worker);
        QSignalSpy notices(this, &test_camera_health::worker_notice);
        const int opened = openings(k);
        const QString lost = QStringLiteral("state(0,%1,0)").arg(name_of(k));
        const QString live = QStringLiteral("state(1,%1,0)").arg(name_of(k));
        const int from = f->reports->log.size();
        QVERIFY(inject(k, fault));

        // Let go and said so, to the page and to the doctor ...
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->index_of(lost, from) >= 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QVERIFY2(notices.at(0).at(0).toString().contains(QStringLiteral("переподключение камеры")),
                 qPrintable(notices.at(0).at(0).toString()));
        // ... opened anew, and the picture moves again.
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->index_of(live, f->reports->index_of(lost, from)) >= 0, 8000);
        QVERIFY(openings(k) > opened);
        const int frames = f->reports->frames.size();
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->frames.size() >= frames + 3, 5000);
        QVERIFY(f->worker->isConnected());
    }

    void frozen_picture_is_no_stall()
    {
        auto f = streaming_camera(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(!f->reports->frames.isEmpty(), 5000);
        relay_notices(f->worker);
        QSignalSpy notices(this, &test_camera_health::worker_notice);
        f->run([](camera *w) { w->change_cam_is_freeze_value(); });
        QTest::qWait(3 * health_intervals().stall);
        QVERIFY(f->worker->isConnected());
        QCOMPARE(notices.size(), 0);
        QCOMPARE(f->reports->count_of(QStringLiteral("state(0,UCMOS05100KPA")), 0);
        const int frames = f->reports->frames.size();
        f->run([](camera *w) { w->change_cam_is_freeze_value(); });
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->frames.size() > frames + 2, 5000);
        QTest::qWait(health_intervals().stall);
        QCOMPARE(notices.size(), 0);
    }

    void snapshot_is_never_stale_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("taken");
        for (int kind : {int(camera_toupcam), int(camera_uvcsam)}) {
            const QString name = kind == camera_toupcam ? "ToupTek" : "UVCSAM";
            QTest::newRow(qPrintable(name + ": waits for the next frame")) << kind << "frame" << true;
            QTest::newRow(qPrintable(name + ": refused when none comes")) << kind << "nothing" << false;
            QTest::newRow(qPrintable(name + ": frozen on purpose, the frozen frame")) << kind << "frozen" << true;
        }
    }

    void snapshot_is_never_stale()
    {
        QFETCH(int, kind);
        QFETCH(QString, then);
        QFETCH(bool, taken);
        const camera_type k = camera_type(kind);
        toupcam_sim::set_step_mode(true);
        uvcsam_sim::set_step_mode(true);
        // A camera counts as hung only long after this test's pauses.
        auto f = live_camera(k, 320, 240, health_intervals(60000));
        f->run([](camera *w) {
            w->set_frame_resolution(2);
            w->set_snap_resolution(2);
        });
        // Two frames 50 ms apart: a period the worker can measure.
        for (int i = 1; i <= 2; ++i) {
            step(k, 1);
            QTRY_COMPARE_WITH_TIMEOUT(f->reports->frames.size(), i, 5000);
            f->confirm();
            QTest::qWait(50);
        }
        const std::uint32_t shown = frame_counter(f->reports->frames.last());
        if (then == "frozen")
            f->run([](camera *w) { w->change_cam_is_freeze_value(); });
        relay_notices(f->worker);
        QSignalSpy notices(this, &test_camera_health::worker_notice);
        // The camera delivered nothing for far longer than its period.
        QTest::qWait(400);
        const QDateTime asked = QDateTime::currentDateTime();
        f->run([](camera *w) { w->make_snap(); });
        if (then == "frozen") {
            QTRY_COMPARE(f->reports->snaps.size(), 1);
            QCOMPARE(frame_counter(f->reports->snaps.first()), shown);
            QCOMPARE(notices.size(), 0);
            return;
        }
        QTest::qWait(150);
        QVERIFY(f->reports->snaps.isEmpty());
        if (then == "frame")
            step(k, 1);
        if (taken) {
            QTRY_COMPARE_WITH_TIMEOUT(f->reports->snaps.size(), 1, 5000);
            // The frame that came after the request, not the one before it.
            QCOMPARE(frame_counter(f->reports->snaps.first()), shown + 1);
            QVERIFY(f->reports->snap_items.first().when >= asked);
            QCOMPARE(notices.size(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
            QVERIFY(notices.at(0).at(0).toString().startsWith(QStringLiteral("Снимок не сделан")));
            QTest::qWait(100);
            QVERIFY(f->reports->snaps.isEmpty());
        }
    }

    // Two presses while the camera stalls a moment: the first frame after
    // the stall makes one picture, the second press takes the frame after
    // it; no frame is stored twice.
    void presses_during_a_stall_make_one_picture_per_frame_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("ToupTek") << int(camera_toupcam);
        QTest::newRow("UVCSAM") << int(camera_uvcsam);
    }

    void presses_during_a_stall_make_one_picture_per_frame()
    {
        QFETCH(int, kind);
        const camera_type k = camera_type(kind);
        toupcam_sim::set_step_mode(true);
        uvcsam_sim::set_step_mode(true);
        auto f = live_camera(k, 320, 240, health_intervals(60000));
        f->run([](camera *w) {
            w->set_frame_resolution(2);
            w->set_snap_resolution(2);
        });
        for (int i = 1; i <= 2; ++i) {
            step(k, 1);
            QTRY_COMPARE_WITH_TIMEOUT(f->reports->frames.size(), i, 5000);
            f->confirm();
            QTest::qWait(50);
        }
        const std::uint32_t shown = frame_counter(f->reports->frames.last());
        QTest::qWait(400); // the camera stalls: the last frame is stale
        f->run([](camera *w) {
            w->make_snap();
            w->make_snap();
        });
        step(k, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!f->reports->snaps.isEmpty(), 5000);
        f->confirm();
        step(k, 1);
        QTRY_COMPARE_WITH_TIMEOUT(f->reports->snaps.size(), 2, 5000);
        QCOMPARE(frame_counter(f->reports->snaps.at(0)), shown + 1);
        QCOMPARE(frame_counter(f->reports->snaps.at(1)), shown + 2);
    }

    // Presses that come while a still image is still being taken (a
    // snapshot size other than the video's): the camera keeps one still
    // request at a time, so each press waits for a still of its own, asked
    // once the one before has come; one the camera never brings is told.
    void presses_waiting_for_a_still_make_one_picture_each_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("camera_answers");
        QTest::newRow("three presses, the camera answers each") << 3 << true;
        QTest::newRow("two presses, the camera stops after the first") << 2 << false;
    }

    void presses_waiting_for_a_still_make_one_picture_each()
    {
        QFETCH(int, presses);
        QFETCH(bool, camera_answers);
        // Waits long enough for a loaded build when every still comes; a
        // short wait where the last one is to be refused.
        camera::timer_intervals intervals = quiet_intervals();
        if (!camera_answers)
            intervals.snap_wait = 600;
        auto f = camera_taking_stills(intervals);
        QVERIFY(f);
        QSignalSpy notices(this, &test_camera_health::worker_notice);
        f->run([presses](camera *w) {
            for (int i = 0; i < presses; ++i)
                w->make_snap();
        });
        const int taken = camera_answers ? presses : 1;
        for (int i = 1; i <= taken; ++i) {
            toupcam_sim::step(1);
            QTRY_COMPARE_WITH_TIMEOUT(f->reports->snaps.size(), i, 5000);
            f->confirm();
        }
        for (int i = 0; i < taken; ++i) {
            // Stills at the snapshot size (the video shows the smallest),
            // each of its own moment.
            QCOMPARE(f->reports->snaps.at(i).size(), QSize(320, 240));
            if (i > 0)
                QVERIFY(frame_counter(f->reports->snaps.at(i)) > frame_counter(f->reports->snaps.at(i - 1)));
        }
        if (camera_answers) {
            QCOMPARE(notices.size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QVERIFY(notices.at(0).at(0).toString().startsWith(QStringLiteral("Снимок не сделан")));
        QCOMPARE(f->reports->snaps.size(), 1);
    }

    // A still the camera announces but cannot hand over is told, not
    // silently dropped.
    void still_that_cannot_be_read_is_told()
    {
        auto f = camera_taking_stills(quiet_intervals());
        QVERIFY(f);
        QSignalSpy notices(this, &test_camera_health::worker_notice);
        toupcam_sim::set_failure(toupcam_sim::failure::still, true);
        f->run([](camera *w) { w->make_snap(); });
        toupcam_sim::step(1);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QVERIFY(notices.at(0).at(0).toString().startsWith(QStringLiteral("Снимок не сделан")));
        QCOMPARE(f->reports->snaps.size(), 0);
    }

    // A press while the camera is gone (lost, being opened again) is told,
    // not silently dropped.
    void press_without_a_camera_is_told()
    {
        auto f = streaming_camera(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(!f->reports->frames.isEmpty(), 5000);
        relay_notices(f->worker);
        QSignalSpy notices(this, &test_camera_health::worker_notice);
        toupcam_sim::unplug(id_of(camera_toupcam));
        QTRY_VERIFY_WITH_TIMEOUT(!f->worker->isConnected(), 5000);
        f->run([](camera *w) { w->make_snap(); });
        const auto refused = [&notices] {
            for (const QList<QVariant> &notice : notices) {
                if (notice.at(0).toString().startsWith(QStringLiteral("Снимок не сделан: камера не подключена")))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(refused(), 5000);
        QVERIFY(f->reports->snaps.isEmpty());
        toupcam_sim::replug(id_of(camera_toupcam));
    }

    void still_of_a_hung_camera_is_refused()
    {
        auto f = streaming_camera(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(!f->reports->frames.isEmpty(), 5000);
        // A still at another resolution than the video: asked of the camera,
        // which no longer answers.
        relay_notices(f->worker);
        QSignalSpy notices(this, &test_camera_health::worker_notice);
        f->run([](camera *w) {
            w->set_snap_resolution(0);
            toupcam_sim::stall(toupcam_id);
            w->make_snap();
        });
        const auto refused = [&notices] {
            for (const QList<QVariant> &notice : notices) {
                if (notice.at(0).toString().startsWith(QStringLiteral("Снимок не сделан")))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(refused(), 5000);
        QVERIFY(f->reports->snaps.isEmpty());
    }
};

QTEST_GUILESS_MAIN(test_camera_health)
#include "test_camera_health.moc"
