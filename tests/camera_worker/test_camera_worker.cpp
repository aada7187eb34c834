// The camera worker with the simulated vendor cameras: its connection
// reports, unplugging, the choice of kind, freezing, the one frame in flight
// and its end while frames still come.

#include "camera_worker_fixture.h"
#include "globals.h"
#include "toupcam_sim.h"
#include "uvcsam_sim.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSettings>
#include <QTimer>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// The id is what unplug() and replug() take, while the name is what the worker's state reports
// carry. The tests need both, so they stand here once and the expected strings cannot drift from
// the simulated device.
const std::u16string toupcam_id = u"tp-1";
const QString toupcam_name = QStringLiteral("UCMOS05100KPA");

// Puts one simulated camera on the bus. With the default 640 x 480 the worker lists three sizes,
// each half the one before: 640 x 480, 320 x 240 and 160 x 120, so index 2 is the smallest. The
// other two parameters exist for tests that need big frames or a fast stream.
void add_toupcam(int width = 640, int height = 480, double fps = 25)
{
    auto spec = toupcam_sim::make_device(u"UCMOS05100KPA", toupcam_id, width, height);
    spec.frames_per_second = fps;
    toupcam_sim::add_device(spec);
}

// The file in which the worker keeps its chosen indexes and image settings between openings. Tests
// read it after a release, and one test writes it before the worker starts.
QString profile_path()
{
    return QDir(data_folder_path).filePath(QStringLiteral("camprofiles/lastModified.tci"));
}

// Opens the file anew for each question. A missing key gives an invalid QVariant whose toInt() is
// 0, so the callers compare with 1, 2 or 5600, which a missing key cannot imitate.
QVariant profile_value(const QString &key)
{
    QSettings file(profile_path(), QSettings::IniFormat);
    return file.value(key);
}

// The reports from the first one equal to `first`, at most n of them.
QStringList reports_from(const QStringList &log, const QString &first, int n)
{
    // When `first` was not reported the result is empty, and mid() cuts short when fewer than n
    // reports follow. Either way the comparison in the test fails with a readable list instead of
    // reading past the end.
    const int at = log.indexOf(first);
    return at < 0 ? QStringList() : log.mid(at, n);
}

} // namespace

// Qt Test runs init() before each test function and again before each data row, so no test depends
// on the devices, failures or step mode that another one set up.
class test_camera_worker : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The simulators are global to the process. Resetting them at the start of a test, not at
        // its end, also covers a previous test that returned early from a failed check.
        toupcam_sim::reset();
        uvcsam_sim::reset();
        // A profile left by an earlier test would change the indexes in the list(...) report. The
        // result is ignored because the file is often not there.
        QFile::remove(profile_path());
    }

    void real_timer_intervals()
    {
        // Built without an intervals argument and in the test's own thread, so the real periods
        // apply and the timers can be inspected directly as child objects.
        camera worker(0);
        const QList<QTimer *> at_start = worker.findChildren<QTimer *>();
        // Before a kind is chosen there is one timer, of 3000 ms. The poll timer appears with the
        // choice below, and the loop finds it as the child that was not there at the start.
        QCOMPARE(at_start.size(), 1);
        QCOMPARE(at_start.first()->interval(), 3000);
        QVERIFY(at_start.first()->isActive());
        worker.set_cam_type_value(camera_hdmi);
        QTimer *poll = nullptr;
        for (QTimer *t : worker.findChildren<QTimer *>()) {
            if (t != at_start.first())
                poll = t;
        }
        QVERIFY(poll);
        QCOMPARE(poll->interval(), 1499);
        QVERIFY(poll->isActive());
        worker.shut_down();
    }

    void successful_opening_reports_in_order()
    {
        add_toupcam();
        camera_worker_fixture f;
        f.choose(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(1,%1,0)").arg(toupcam_name)), 5000);
        // The expected list ends with one more title report after the state report. Without
        // waiting for it, the log could hold eight of the nine entries when it is compared.
        QTRY_VERIFY(f.reports->log.indexOf(QStringLiteral("state(1,%1,0)").arg(toupcam_name)) <
                    f.reports->log.size() - 1);
        const QStringList expected = {
            QStringLiteral("title(1,1)"),
            QStringLiteral("state(0,none,0)"),
            QStringLiteral("snapchoice(1)"),
            QStringLiteral("list(3,2,0)"), // the last resolution for video, the first for snapshots
            QStringLiteral("wb(-127,127)"),
            QStringLiteral("settings"),
            QStringLiteral("title(1,0)"),
            QStringLiteral("state(1,%1,0)").arg(toupcam_name),
            QStringLiteral("title(1,0)"),
        };
        QCOMPARE(reports_from(f.reports->log, expected.first(), expected.size()), expected);
        // The poll read the profile before it opened the camera.
        const int opening = f.reports->index_of(expected.first());
        QCOMPARE(f.reports->log.at(opening - 1), QStringLiteral("settings"));
        // These sizes explain list(3,2,0) above: three entries, index 2 (160 x 120) for video and
        // index 0 (640 x 480) for snapshots.
        QCOMPARE(f.reports->resolutions, (QVector<QSize>{{640, 480}, {320, 240}, {160, 120}}));
        QVERIFY(f.worker->isConnected());
        QCOMPARE(f.reports->settings.wb_temp, 5600);
        QCOMPARE(f.reports->settings.gamma, 100);
        // The video size of the profile's default was chosen before delivery.
        const auto calls = toupcam_sim::call_log().calls();
        // Finds the first size the worker set, not a later one. Its argument 2 is the index of 160
        // x 120, and the first frame below must already have that size.
        const auto esize = std::find_if(calls.begin(), calls.end(), [](const camera_sim::sim_call &c) {
            return c.name == "Toupcam_put_eSize";
        });
        QVERIFY(esize != calls.end());
        QCOMPARE(esize->args, std::vector<long long>{2});
        QTRY_VERIFY(!f.reports->frames.isEmpty());
        QCOMPARE(f.reports->frames.first().size(), QSize(160, 120));
    }

    void chosen_camera_is_sought_at_once()
    {
        // The camera the doctor chose (or the one saved from the last run) is
        // opened when chosen: with polling far away, it opens all the same.
        add_toupcam();
        // Ten minutes between polls is far beyond the ten seconds the test waits, so an opening
        // seen here can only come from the choice itself.
        auto intervals = fast_intervals();
        intervals.poll = 600000;
        camera_worker_fixture f(0, intervals);
        f.choose(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(1,%1,0)").arg(toupcam_name)), 10000);
        // One search report means that the first attempt opened the camera, with no second attempt
        // behind it.
        QCOMPARE(f.reports->count_of(QStringLiteral("title(1,1)")), 1);
        QTRY_VERIFY(!f.reports->frames.isEmpty());
    }

    void failed_openings_report_in_order_data()
    {
        // The failure travels as an int because the simulator's enum is not declared as a metatype
        // here; the test casts it back. handles_left tells whether the failed attempt got as far
        // as holding a handle: 0 when the open call returned null, 1 when a later step failed.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("handles_left");
        QTest::newRow("null handle") << int(toupcam_sim::failure::open_null) << toupcam_name << 0;
        // The handle stays until the next release closes it.
        QTest::newRow("no resolutions") << int(toupcam_sim::failure::zero_resolutions) << toupcam_name << 1;
        // Delivery that does not start fails the opening.
        QTest::newRow("delivery does not start") << int(toupcam_sim::failure::start) << toupcam_name << 1;
    }

    void failed_openings_report_in_order()
    {
        QFETCH(int, failure);
        QFETCH(QString, name);
        QFETCH(int, handles_left);
        add_toupcam();
        // The failure stays switched on until it is switched off below, so the polls in between
        // fail as well and cannot log a live report by chance.
        toupcam_sim::set_failure(toupcam_sim::failure(failure), true);
        camera_worker_fixture f;
        f.choose(camera_toupcam);
        const QString failed = QStringLiteral("state(0,%1,0)").arg(name);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(failed), 5000);
        // Cuts the log at the first attempt. Within it the order is fixed: the search title,
        // state(0,none,0), whatever was reached before the failure, title(1,0), and directly after
        // that the failed state.
        const QStringList opening = reports_from(f.reports->log, QStringLiteral("title(1,1)"), 10);
        const int end = opening.indexOf(failed);
        QVERIFY(end > 0);
        QCOMPARE(opening.at(1), QStringLiteral("state(0,none,0)"));
        QCOMPARE(opening.at(end - 1), QStringLiteral("title(1,0)"));
        QVERIFY(!opening.contains(QStringLiteral("state(1,%1,0)").arg(name)));
        QVERIFY(!f.worker->isConnected());
        f.run([handles_left](camera *) { QCOMPARE(toupcam_sim::open_handles(), handles_left); });
        QVERIFY(f.reports->frames.isEmpty());
        // The next poll tries again, and succeeds once the camera works.
        toupcam_sim::set_failure(toupcam_sim::failure(failure), false);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(1,%1,0)").arg(toupcam_name)), 5000);
        QTRY_VERIFY(!f.reports->frames.isEmpty());
    }

    void camera_beyond_the_enumeration_fails_at_once()
    {
        add_toupcam();
        // Camera number 1 with a single device on the bus: the only valid number is 0. The report
        // therefore has no camera name, and its last value is the number that was asked for.
        camera_worker_fixture f(1);
        f.choose(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(0,none,1)")), 5000);
        // A second search title shows that the worker keeps polling after the failure, so the zero
        // count of open calls below covers more than one attempt.
        QTRY_VERIFY(f.reports->count_of(QStringLiteral("title(1,1)")) >= 2);
        QCOMPARE(toupcam_sim::call_log().count("Toupcam_Open"), 0);
    }

    void unplugged_camera_is_released_saved_and_reopened()
    {
        add_toupcam();
        camera_worker_fixture f;
        f.choose(camera_toupcam);
        const QString live = QStringLiteral("state(1,%1,0)").arg(toupcam_name);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(live), 5000);
        // Snapshot index 1 differs from the default 0, so the saved value and the value restored
        // after replugging can be told from a fresh default.
        f.run([](camera *w) { w->set_snap_resolution(1); });

        toupcam_sim::unplug(toupcam_id);
        const QString lost = QStringLiteral("state(0,%1,0)").arg(toupcam_name);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(lost), 5000);
        QVERIFY(!f.worker->isConnected());
        f.run([](camera *) { QCOMPARE(toupcam_sim::open_handles(), 0); });
        QCOMPARE(profile_value(QStringLiteral("Touptek_settings/video_resolution_index_touptek")).toInt(), 2);
        QCOMPARE(profile_value(QStringLiteral("Touptek_settings/photo_resolution_index_touptek")).toInt(), 1);
        QCOMPARE(profile_value(QStringLiteral("Touptek_settings/WB_Temp")).toInt(), 5600);
        // While it is away, every poll says a camera is sought.
        const int lost_at = f.reports->index_of(lost);
        // The search starts at lost_at because title(1,1) is already in the log from the first
        // opening.
        QTRY_VERIFY(f.reports->log.indexOf(QStringLiteral("title(1,1)"), lost_at) > lost_at);

        // The last frame may still be unconfirmed, and the worker hands out no further frame until
        // it is. Confirming before the camera returns lets frames of the reopened camera through.
        const int frames_before = f.reports->frames.size();
        f.confirm();
        toupcam_sim::replug(toupcam_id);
        // The live report was logged once before the unplugging, so only its last position,
        // compared with lost_at, proves a new opening.
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.lastIndexOf(live) > lost_at, 5000);
        // The snapshot index chosen before came back from the profile.
        QVERIFY(f.reports->log.lastIndexOf(QStringLiteral("list(3,2,1)")) > lost_at);
        QTRY_VERIFY(f.reports->frames.size() > frames_before);
    }

    void kind_chosen_while_closed_is_applied_later()
    {
        auto intervals = fast_intervals();
        // For 400 ms after a change of kind, further choices are held back. That is long enough
        // for the two following calls to fall inside the closed period.
        intervals.kind_gate = 400;
        camera_worker_fixture f(0, intervals);
        f.choose(camera_toupcam);
        f.choose(camera_otoscope);
        f.choose(camera_dm);
        QCOMPARE(f.worker->camType(), camera_toupcam);
        // Only the last choice made while changes were closed comes through.
        QTRY_COMPARE_WITH_TIMEOUT(f.worker->camType(), camera_dm, 3000);
        // Two reports for three choices: kind(1) at once and kind(4) when changes opened. The
        // choice in the middle was overwritten while waiting and is not reported.
        QTRY_COMPARE(f.reports->log.filter(QStringLiteral("kind(")),
                     (QStringList{QStringLiteral("kind(1)"), QStringLiteral("kind(4)")}));
        // A change in a later period is taken at once, if changes are open.
        QTest::qWait(450);
        f.choose(camera_hdmi);
        QCOMPARE(f.worker->camType(), camera_hdmi);
    }

    void kind_zero_releases_and_only_reports()
    {
        add_toupcam();
        camera_worker_fixture f;
        f.choose(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(1,%1,0)").arg(toupcam_name)), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.worker->camType(), camera_toupcam, 1000);
        QTest::qWait(300); // the change period ends
        f.choose(camera_none);
        QTRY_VERIFY(f.reports->log.contains(QStringLiteral("state(0,%1,0)").arg(toupcam_name)));
        QVERIFY(!f.worker->isConnected());
        // Marks the end of the log after the release. Everything later must be title(0,1): with no
        // kind chosen the timer goes on reporting but looks for no camera.
        const int released = f.reports->log.size();
        // Emptied so that the count of enumeration calls below covers only the time after the
        // release.
        toupcam_sim::call_log().clear();
        QTRY_VERIFY(f.reports->count_of(QStringLiteral("title(0,1)")) >= 3);
        const QStringList after = f.reports->log.mid(released);
        for (const QString &report : after)
            QCOMPARE(report, QStringLiteral("title(0,1)"));
        QCOMPARE(toupcam_sim::call_log().count("Toupcam_EnumV2"), 0);
        f.run([](camera *) { QCOMPARE(toupcam_sim::open_handles(), 0); });
    }

    void freezing_pauses_the_camera()
    {
        add_toupcam();
        camera_worker_fixture f;
        f.run([](camera *w) { w->change_cam_is_freeze_value(); }); // kind 0: unchanged
        // In the same call as the choice, so that the camera is surely not
        // open yet however late this thread runs again.
        f.run([](camera *w) {
            // Second of four freeze calls. The first had no kind and the second has a kind but no
            // open camera, so both report freeze(0). The last two meet an open camera and give
            // freeze(1) and freeze(0). Only those two reach the SDK, hence the pauses 1 and 0.
            w->set_cam_type_value(camera_toupcam);
            w->change_cam_is_freeze_value();
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(1,%1,0)").arg(toupcam_name)), 5000);
        f.run([](camera *w) { w->change_cam_is_freeze_value(); });
        f.run([](camera *w) { w->change_cam_is_freeze_value(); });
        QTRY_COMPARE(f.reports->log.filter(QStringLiteral("freeze(")),
                     (QStringList{QStringLiteral("freeze(0)"), QStringLiteral("freeze(0)"), QStringLiteral("freeze(1)"),
                                  QStringLiteral("freeze(0)")}));
        std::vector<long long> pauses;
        for (const camera_sim::sim_call &c : toupcam_sim::call_log().calls()) {
            if (c.name == "Toupcam_Pause")
                pauses.push_back(c.args.at(0));
        }
        QCOMPARE(pauses, (std::vector<long long>{1, 0}));
    }

    void one_frame_in_flight()
    {
        add_toupcam();
        // In step mode frames come only from step(n), which makes the frame numbers below exact.
        toupcam_sim::set_step_mode(true);
        camera_worker_fixture f;
        f.choose(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(1,%1,0)").arg(toupcam_name)), 5000);

        // 100 frames without a confirmation: one goes out.
        toupcam_sim::step(100);
        // Waits for the simulator's side first. Only when all 100 frames were delivered does a
        // single report show that the other 99 were dropped.
        QVERIFY(toupcam_sim::wait_frames_delivered(100, 10s));
        QTRY_COMPARE(f.reports->frames.size(), 1);
        // Gives a second, wrongly sent frame time to arrive before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(f.reports->frames.size(), 1);
        const QImage first = f.reports->frames.first();
        QCOMPARE(frame_counter(first), 1u);

        // A confirmation lets the next one go.
        f.confirm();
        toupcam_sim::step(1);
        QVERIFY(toupcam_sim::wait_frames_delivered(101, 10s));
        QTRY_COMPARE(f.reports->frames.size(), 2);
        // Number 101, not 2: frames that arrive while one is in flight are dropped, not queued, so
        // the receiver gets the newest picture.
        QCOMPARE(frame_counter(f.reports->frames.at(1)), 101u);
        // Confirming twice (a frame never sent) changes nothing.
        f.confirm();
        f.confirm();
        // Each round delivers one frame and confirms it. For i = 0 that is frame 102 and the third
        // report, for i = 4 frame 106 and the seventh.
        for (int i = 0; i < 5; ++i) {
            toupcam_sim::step(1);
            QVERIFY(toupcam_sim::wait_frames_delivered(102 + i, 10s));
            QTRY_COMPARE(f.reports->frames.size(), 3 + i);
            f.confirm();
        }
        // What went out are copies: later frames did not write into them.
        QCOMPARE(frame_counter(first), 1u);
        // Starts below the first counter, 1. A strictly rising sequence excludes both repeated and
        // reordered frames.
        std::uint32_t previous = 0;
        for (const QImage &frame : f.reports->frames) {
            QVERIFY(frame_counter(frame) > previous);
            previous = frame_counter(frame);
        }
    }

    void resolution_change_restarts_delivery()
    {
        add_toupcam();
        camera_worker_fixture f;
        f.choose(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(1,%1,0)").arg(toupcam_name)), 5000);
        toupcam_sim::call_log().clear();
        f.run([](camera *w) { w->set_frame_resolution(1); });
        QTRY_VERIFY(f.reports->log.contains(QStringLiteral("video(320x240)")));
        // Keeps only these three calls, so the check is about their relative order: the stream
        // stops before the size changes and starts again after it. Other SDK calls in between do
        // not matter.
        QStringList order;
        for (const camera_sim::sim_call &c : toupcam_sim::call_log().calls()) {
            if (c.name == "Toupcam_Stop" || c.name == "Toupcam_put_eSize" || c.name == "Toupcam_StartPullModeWithCallback")
                order << QString::fromStdString(c.name);
        }
        QCOMPARE(order, (QStringList{"Toupcam_Stop", "Toupcam_put_eSize", "Toupcam_StartPullModeWithCallback"}));
        // A 160 x 120 frame from before the change may still be in flight and would hold back the
        // new ones. For the same reason the last frame is examined, not the first.
        f.confirm();
        QTRY_VERIFY(!f.reports->frames.isEmpty() && f.reports->frames.last().size() == QSize(320, 240));

        // Ignored: a negative index, one the camera does not have.
        f.run([](camera *w) {
            // Valid indexes are 0 to 2, so 3 is the first one past the end.
            w->set_frame_resolution(-1);
            w->set_frame_resolution(3);
        });
        // A restart that fails lets go of the camera and says so.
        toupcam_sim::set_failure(toupcam_sim::failure::start, true);
        f.run([](camera *w) { w->set_frame_resolution(0); });
        QTRY_VERIFY(f.reports->log.contains(QStringLiteral("state(0,%1,0)").arg(toupcam_name)));
        QVERIFY(!f.worker->isConnected());
        // One report for index 1 and one for index 0, whose restart then failed. The two ignored
        // indexes add none.
        QCOMPARE(f.reports->count_of(QStringLiteral("video(")), 2);
    }

    void uvcsam_camera_streams_after_its_resolution_is_chosen()
    {
        uvcsam_sim::add_device(
            uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc-1", 1280, 960, camera_sim::pixel_layout::rgba));
        camera_worker_fixture f;
        f.choose(camera_uvcsam);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(1,UCMOS05100KPA,0)")), 5000);
        QVERIFY(f.reports->log.contains(QStringLiteral("wb(1,255)")));
        QVERIFY(f.reports->log.contains(QStringLiteral("list(3,2,0)")));
        QVERIFY(f.reports->frames.isEmpty()); // no stream before a resolution is chosen
        // 1280 x 960 halved twice is 320 x 240, index 2. Unlike the Toupcam kind, this one
        // delivers nothing on opening; the choice starts the stream.
        f.run([](camera *w) { w->set_frame_resolution(2); });
        QTRY_VERIFY(f.reports->log.contains(QStringLiteral("uvcsnap(2)")));
        QVERIFY(f.reports->log.contains(QStringLiteral("video(320x240)")));
        QTRY_VERIFY(!f.reports->frames.isEmpty());
        QCOMPARE(f.reports->frames.first().size(), QSize(320, 240));
        QCOMPARE(f.reports->frames.first().format(), QImage::Format_RGB32);
        QVERIFY(frame_counter(f.reports->frames.first()) >= 1);

        uvcsam_sim::unplug(u"uvc-1");
        QTRY_VERIFY(f.reports->log.contains(QStringLiteral("state(0,UCMOS05100KPA,0)")));
        QCOMPARE(profile_value(QStringLiteral("UVCSAM_settings/uvcsam_video_resolution_ind")).toInt(), 2);
        // The snapshot index was 0 in the list report. It is 2 here because for this kind it
        // follows the video index, as uvcsnap(2) announced.
        QCOMPARE(profile_value(QStringLiteral("UVCSAM_settings/uvcsam_photo_resolution_ind")).toInt(), 2);
    }

    void uvcsam_frame_larger_than_the_buffer_is_never_started()
    {
        // 4000 x 3000 does not fit the 2592 x 1944 buffer of the kind.
        uvcsam_sim::add_device(
            uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc-big", 4000, 3000, camera_sim::pixel_layout::rgba));
        camera_worker_fixture f;
        f.choose(camera_uvcsam);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("state(1,UCMOS05100KPA,0)")), 5000);
        // Index 0 is the full size, 12,000,000 pixels against the 5,038,848 the buffer holds. The
        // worker has to turn it down before Uvcsam_start, since the SDK would write past the
        // buffer.
        f.run([](camera *w) { w->set_frame_resolution(0); });
        QTRY_VERIFY(f.reports->log.contains(QStringLiteral("uvcsnap(0)")));
        QCOMPARE(uvcsam_sim::call_log().count("Uvcsam_start"), 0);
        QVERIFY(!f.worker->isConnected());
    }

    void stored_index_beyond_the_list_is_not_used()
    {
        {
            // init() removes only the file, and its folder may not exist yet. The inner block ends
            // before the worker is made, so that QSettings has written the values to disk by then.
            QDir().mkpath(QFileInfo(profile_path()).path());
            QSettings file(profile_path(), QSettings::IniFormat);
            file.setValue(QStringLiteral("Touptek_settings/video_resolution_index_touptek"), 7);
            file.setValue(QStringLiteral("Touptek_settings/photo_resolution_index_touptek"), -3);
        }
        add_toupcam();
        camera_worker_fixture f;
        f.choose(camera_toupcam);
        // 7 lies past the last index 2 and -3 below 0. Both fall back to the values used without a
        // profile.
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains(QStringLiteral("list(3,2,0)")), 5000);
    }

    void ends_cleanly_while_frames_come()
    {
        // 200 frames per second is one every 5 ms, the same pace as the confirmations below, so
        // the worker ends with frames on the way.
        add_toupcam(1296, 972, 200);
        auto f = std::make_unique<camera_worker_fixture>();
        f->choose(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(!f->reports->frames.isEmpty(), 5000);
        // Frames keep coming, confirmed, while the worker ends.
        for (int i = 0; i < 5; ++i) {
            f->confirm();
            QTest::qWait(5);
        }
        // Taken before the end. A state report sent during shutdown would raise the count once the
        // posted events have been delivered.
        const int states = f->reports->count_of(QStringLiteral("state("));
        f->end();
        // Its end reports nothing: a window going away gets no call.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(f->reports->count_of(QStringLiteral("state(")), states);
        QCOMPARE(toupcam_sim::open_handles(), 0);
        // ... and the profile was saved on the way out.
        QCOMPARE(profile_value(QStringLiteral("Touptek_settings/video_resolution_index_touptek")).toInt(), 2);
    }

    void shutting_down_waits_for_a_frame_being_handed_out()
    {
        // The SDK's thread hands a frame out while the worker shuts down in
        // its own thread. Blocking signals then would change the flag the
        // emission is reading: the worker waits until the emission is over.
        add_toupcam();
        toupcam_sim::set_step_mode(true);
        camera_worker_fixture f;
        f.choose(camera_toupcam);
        QTRY_VERIFY_WITH_TIMEOUT(f.worker->isConnected(), 5000);
        camera *w = f.worker;
        // These flags are shared between the test's thread, the worker's thread and the thread
        // that emits the frame, so they must be atomic.
        std::atomic_bool in_emission{false};
        std::atomic_bool shutting_down{false};
        std::atomic_bool emission_over{false};
        std::atomic_bool blocked_during_emission{false};
        QObject inside_the_emission;
        // The direct connection runs the lambda in the emitting thread, inside the emission,
        // although its context object belongs to the test's thread. As long as the lambda waits,
        // the emission is not over.
        QVERIFY(connect(w, &camera::send_frame, &inside_the_emission, [&, w] {
            in_emission = true;
            QDeadlineTimer deadline(10000);
            while (!shutting_down && !deadline.hasExpired())
                QThread::msleep(2);
            // Ample time for the shutdown to block signals, if it would.
            QDeadlineTimer grace(300);
            while (!w->signalsBlocked() && !grace.hasExpired())
                QThread::msleep(2);
            blocked_during_emission = w->signalsBlocked();
            emission_over = true;
        }, Qt::DirectConnection));
        toupcam_sim::step(1);
        QTRY_VERIFY_WITH_TIMEOUT(in_emission.load(), 5000);
        // Queued, so that shut_down() runs in the worker's thread while this one goes on watching.
        // The flag is set first, as it releases the lambda that the shutdown then has to wait for.
        QMetaObject::invokeMethod(w, [w, &shutting_down] {
            shutting_down = true;
            w->shut_down();
        }, Qt::QueuedConnection);
        // The lambda waits at most 10 s and then 0.3 s. 15 s is more than both together, so this
        // check cannot run out before the lambda has finished and stopped using the local flags.
        QTRY_VERIFY_WITH_TIMEOUT(emission_over.load(), 15000);
        QVERIFY(!blocked_during_emission);
        f.end();
        QCOMPARE(toupcam_sim::open_handles(), 0);
    }
};

// A QCoreApplication is enough: timers, queued signals and QImage need no window system.
QTEST_GUILESS_MAIN(test_camera_worker)
#include "test_camera_worker.moc"
