// What the worker does to a frame before anyone sees it (the colour filters
// with contrast enhancement, the stabilisation request), and its snapshots
// with their gallery item and camera text, against the simulated cameras.

#include "camera_controls_support.h"
#include "camera_info.h"
#include "contrast_enhancement.h"
#include "wavelength_filter.h"

#include <QRegularExpression>

#include <utility>

using namespace camera_controls_support;

namespace {

// The frame a simulated camera sends with that counter, processed as the
// worker processes it with that wavelength (0: not at all).
QImage expected_frame(camera_type kind, int width, int height, std::uint32_t counter, int wavelength)
{
    // The channel order has to match what the simulator sends, since frames are compared pixel for
    // pixel. Only camera_uvcsam is expected as RGBA; SCMCAM falls into the BGRA branch although
    // the uvcsam simulator steps it.
    QImage image = test_pattern(width, height, counter,
                                kind == camera_uvcsam ? camera_sim::pixel_layout::rgba
                                                      : camera_sim::pixel_layout::bgra);
    // Recolouring comes before contrast enhancement, and the exact comparison depends on that
    // order. With 0 both steps are skipped, so an unfiltered frame is expected without contrast
    // enhancement too.
    if (wavelength > 0) {
        apply_wavelength_filter(&image, wavelength);
        apply_clahe(&image);
    }
    return image;
}

// Steps both simulators, so a data row need not say which of them drives its camera kind.
void step_both(int n)
{
    toupcam_sim::step(n);
    uvcsam_sim::step(n);
}

// Flips a filter rather than setting it: the same name twice ends with the filter off. Call it
// inside run(), so that it executes on the worker's side. Any name other than "green" or "blue"
// toggles red, a misspelt one included.
void toggle(camera *w, const QString &filter)
{
    if (filter == "green")
        w->change_cam_green_filter_value();
    else if (filter == "blue")
        w->change_cam_blue_filter_value();
    else
        w->change_cam_red_filter_value();
}

} // namespace

// Each slot is one QtTest case, and a slot ending in _data supplies the rows for its namesake.
// Tests that compare whole frames use step mode, where the simulated camera delivers only on
// step(), so the frame counter is known in advance. The others let the camera run freely and check
// sizes, texts or reported states.
class test_camera_frames : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row. The tests below switch on
    // step mode and simulated failures without switching them off again, so they count on a clean
    // start here.
    void init() { start_clean(); }

    // The toggles are pressed in list order, and wavelength is the one filter that should be left
    // at the end, or 0 for an untouched frame.
    void filters_recolour_then_enhance_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<int>("wavelength");
        QTest::newRow("ToupTek green") << int(camera_toupcam) << QStringList{"green"} << 511;
        QTest::newRow("ToupTek blue") << int(camera_toupcam) << QStringList{"blue"} << 455;
        QTest::newRow("ToupTek red at the slider's wavelength") << int(camera_toupcam) << QStringList{"red"} << 650;
        // The second filter replaces the first: only 650 is applied, not 511 and then 650.
        QTest::newRow("ToupTek red after green") << int(camera_toupcam) << QStringList{"green", "red"} << 650;
        QTest::newRow("ToupTek blue after red") << int(camera_toupcam) << QStringList{"red", "blue"} << 455;
        QTest::newRow("ToupTek green on and off") << int(camera_toupcam) << QStringList{"green", "green"} << 0;
        QTest::newRow("UVCSAM red") << int(camera_uvcsam) << QStringList{"red"} << 650;
        // The filter its button shows as on is applied.
        QTest::newRow("SCMCAM red") << int(camera_scmcam) << QStringList{"red"} << 650;
    }

    // Sets the filters before any frame can be delivered, then compares the first frame with one
    // built independently by expected_frame().
    void filters_recolour_then_enhance()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, toggles);
        QFETCH(int, wavelength);
        // Step mode goes on before the camera is opened. Otherwise frames could arrive before the
        // filters are set, and the first one reported would be neither filtered nor sure to have
        // counter 1.
        toupcam_sim::set_step_mode(true);
        uvcsam_sim::set_step_mode(true);
        auto f = live_camera(camera_type(kind));
        QSignalSpy red(f->worker, &camera::send_red_filter_state);
        f->run([toggles](camera *w) {
            w->setRedFilterValue(650);
            for (const QString &filter : toggles)
                toggle(w, filter);
            // The uvcsam kinds stream once a resolution is chosen.
            w->set_frame_resolution(2);
        });
        // Checked only when red was pressed last. In the other rows the spy may be empty, where
        // last() is not allowed, or may hold a "true" from before blue replaced red.
        if (toggles.last() == "red")
            QCOMPARE(red.last().at(0).toBool(), true);
        // A single step gives the frame with counter 1. Resolution index 2 of the 640x480 camera
        // is a quarter of each side, hence the 160x120 expected below.
        step_both(1);
        QTRY_COMPARE_WITH_TIMEOUT(f->reports->frames.size(), 1, 5000);
        QCOMPARE(f->reports->frames.first(), expected_frame(camera_type(kind), 160, 120, 1, wavelength));
    }

    // The plugged column does double duty: it decides how the fixture is built and is also the
    // state both toggles should report.
    void filter_state_per_kind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("plugged");
        QTest::newRow("ToupTek") << int(camera_toupcam) << true;
        QTest::newRow("UVCSAM") << int(camera_uvcsam) << true;
        QTest::newRow("SCMCAM") << int(camera_scmcam) << true;
        QTest::newRow("ToupTek not plugged in") << int(camera_toupcam) << false;
        QTest::newRow("SCMCAM not plugged in") << int(camera_scmcam) << false;
        QTest::newRow("HDMI without a device") << int(camera_hdmi) << false;
        QTest::newRow("no kind chosen") << int(camera_none) << false;
    }

    void filter_state_per_kind()
    {
        QFETCH(int, kind);
        QFETCH(bool, plugged);
        std::unique_ptr<camera_worker_fixture> f;
        if (plugged) {
            f = live_camera(camera_type(kind));
        } else {
            f = std::make_unique<camera_worker_fixture>(0, quiet_intervals());
            f->choose(camera_type(kind));
        }
        // The spies are attached after the camera is set up, so the counts below cover just the
        // two toggles.
        QSignalSpy green(f->worker, &camera::send_green_filter_state);
        QSignalSpy red(f->worker, &camera::send_red_filter_state);
        QSignalSpy blue(f->worker, &camera::send_blue_filter_state);
        f->run([](camera *w) {
            w->change_cam_green_filter_value();
            w->change_cam_blue_filter_value();
        });
        // Each toggle reports its own filter only; blue switched green off quietly.
        QCOMPARE(green.size(), 1);
        QCOMPARE(blue.size(), 1);
        QCOMPARE(red.size(), 0);
        // With a camera, green reports true and then blue reports true. Without one, both presses
        // still report, but with false, because the filter stayed off.
        QCOMPARE(green.at(0).at(0).toBool(), plugged);
        QCOMPARE(blue.at(0).at(0).toBool(), plugged);
    }

    // Switches red on with a ToupTek camera, drops the kind, and shows that later presses report
    // the kept state without altering it.
    void filter_keeps_its_value_with_no_kind_chosen()
    {
        auto f = live_camera(camera_toupcam);
        QSignalSpy red(f->worker, &camera::send_red_filter_state);
        QSignalSpy blue(f->worker, &camera::send_blue_filter_state);
        f->run([](camera *w) {
            w->change_cam_red_filter_value();
            w->enableCamChange();
            w->set_cam_type_value(camera_none);
            // Neither toggle changes a filter now, but each one reports.
            w->change_cam_red_filter_value();
            w->change_cam_blue_filter_value();
            w->change_cam_red_filter_value();
        });
        // Confirms that the kind really changed; with ToupTek still chosen, the second red press
        // would have switched the filter off.
        QCOMPARE(f->worker->camType(), camera_none);
        // Three red presses give true, true, true. Had the presses after the change worked, the
        // second would have reported false and blue would have reported true.
        QCOMPARE(red.size(), 3);
        for (const QList<QVariant> &report : red)
            QCOMPARE(report.at(0).toBool(), true);
        QCOMPARE(blue.size(), 1);
        QCOMPARE(blue.at(0).at(0).toBool(), false);
    }

    void release_keeps_red_and_blue_but_not_green_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("wavelength_after");
        QTest::newRow("green") << "green" << 0;
        QTest::newRow("red") << "red" << 650;
        QTest::newRow("blue") << "blue" << 455;
    }

    // Sets one filter, makes the worker lose and reopen the camera, and reads the surviving filter
    // from the pixels of the next frame.
    void release_keeps_red_and_blue_but_not_green()
    {
        QFETCH(QString, filter);
        QFETCH(int, wavelength_after);
        toupcam_sim::set_step_mode(true);
        auto f = live_camera(camera_toupcam);
        f->run([filter](camera *w) {
            w->setRedFilterValue(650);
            toggle(w, filter);
        });
        toupcam_sim::unplug(toupcam_id);
        // The replug must wait until the worker has noticed the loss. A device that returns sooner
        // might never be released, and the test would then prove nothing about release.
        QTRY_VERIFY_WITH_TIMEOUT(!f->worker->isConnected(), 5000);
        toupcam_sim::replug(toupcam_id);
        QTRY_VERIFY_WITH_TIMEOUT(f->worker->isConnected(), 5000);
        // No step came before this one, so the first reported frame is sure to be from the
        // reopened camera.
        toupcam_sim::step(1);
        QTRY_COMPARE_WITH_TIMEOUT(f->reports->frames.size(), 1, 5000);
        QCOMPARE(f->reports->frames.first(), expected_frame(camera_toupcam, 160, 120, 1, wavelength_after));
    }

    // Follows the stabilisation flag reported alongside each frame through a press without a
    // camera, on, off, on again, and a reconnection.
    void stabilisation_request_travels_with_the_frames()
    {
        toupcam_sim::set_step_mode(true);
        camera_worker_fixture f(0, quiet_intervals());
        f.choose(camera_toupcam);
        // No camera yet: the toggle leaves it off.
        f.run([](camera *w) { w->change_cam_stabilization_value(); });
        toupcam_sim::add_device(toupcam_sim::make_device(u"UCMOS05100KPA", toupcam_id, 640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(f.worker->isConnected(), 5000);
        // Fetches exactly one new frame and returns its flag. The previous frame is confirmed
        // first, as the page would do, so that the worker can send the next one.
        const auto next_frame_flag = [&f]() {
            const int seen = f.reports->frames.size();
            f.confirm();
            toupcam_sim::step(1);
            // On failure the QTRY macro executes a bare return, which would not compile in a
            // lambda returning bool. The inner lambda returns void and so gives the macro a place
            // to return from.
            [&] { QTRY_COMPARE_WITH_TIMEOUT(f.reports->frames.size(), seen + 1, 5000); }();
            return f.reports->stabilised.last();
        };
        // The press made before the camera came was not remembered, or this would be true.
        QCOMPARE(next_frame_flag(), false);
        f.run([](camera *w) { w->change_cam_stabilization_value(); });
        QCOMPARE(next_frame_flag(), true);
        f.run([](camera *w) { w->change_cam_stabilization_value(); });
        QCOMPARE(next_frame_flag(), false);
        // Switched on, then the camera is let go: off on the next camera.
        f.run([](camera *w) { w->change_cam_stabilization_value(); });
        QCOMPARE(next_frame_flag(), true);
        toupcam_sim::unplug(toupcam_id);
        QTRY_VERIFY_WITH_TIMEOUT(!f.worker->isConnected(), 5000);
        toupcam_sim::replug(toupcam_id);
        QTRY_VERIFY_WITH_TIMEOUT(f.worker->isConnected(), 5000);
        QCOMPARE(next_frame_flag(), false);
    }

    // Red is on throughout, so the two kinds of snapshot can be told apart: the copy of the last
    // video frame must be raw, the separate still must be filtered.
    void toupcam_snapshot_now_unfiltered_or_later_from_a_still()
    {
        toupcam_sim::set_step_mode(true);
        auto f = live_camera(camera_toupcam);
        f->run([](camera *w) {
            w->setRedFilterValue(650);
            w->change_cam_red_filter_value();
        });
        toupcam_sim::step(1);
        QTRY_COMPARE_WITH_TIMEOUT(f->reports->frames.size(), 1, 5000);
        // Equal resolutions: a copy of the last frame as the camera sent it.
        f->run([](camera *w) {
            // Index 2 is the 160x120 size the video already has, so no still has to be requested
            // and no further step is needed.
            w->set_snap_resolution(2);
            w->make_snap();
        });
        QTRY_COMPARE(f->reports->snaps.size(), 1);
        QCOMPARE(f->reports->snaps.first(), expected_frame(camera_toupcam, 160, 120, 1, 0));
        const auto item = f->reports->snap_items.first();
        // The pattern fixes the format of the name by itself; the comparison after it ties the
        // name to the item's own time, down to the millisecond.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}_\\d{3}$"))
                    .match(item.name)
                    .hasMatch());
        QCOMPARE(item.name, item.when.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss_zzz")));
        QCOMPARE(item.type, 1001);
        QVERIFY(qAbs(item.when.msecsTo(QDateTime::currentDateTime())) < 5000);

        // Another resolution: the camera is asked for a still, which comes
        // with the camera's next delivery, filtered.
        const size_t from = toupcam_sim::call_log().calls().size();
        f->run([](camera *w) {
            w->set_snap_resolution(0);
            w->make_snap();
        });
        // Exactly one still was requested, with the index given to set_snap_resolution().
        QCOMPARE(calls_from(toupcam_sim::call_log(), "Toupcam_Snap", from), QStringList{"Toupcam_Snap(0)"});
        // A short pause gives a picture sent too early the time to show up. In step mode the still
        // itself cannot arrive before the next step.
        QTest::qWait(30);
        QCOMPARE(f->reports->snaps.size(), 1);
        f->confirm();
        toupcam_sim::step(1);
        QTRY_COMPARE_WITH_TIMEOUT(f->reports->snaps.size(), 2, 5000);
        // The counter is 1 although this is the second step: the still is the first of its kind,
        // numbered apart from the video frames. Unlike the copy above, it carries the 650 filter.
        QCOMPARE(f->reports->snaps.at(1), expected_frame(camera_toupcam, 640, 480, 1, 650));
        QCOMPARE(f->reports->snap_items.at(1).type, 1001);
        QVERIFY(f->reports->snap_infos.at(1).startsWith(QStringLiteral("Камера: ToupTek\n")));
    }

    // The key pressed just before the window closes: the camera is let go,
    // in the window's order, while the still it was asked for has not come.
    // The still is still taken and sent before the camera goes.
    void still_asked_for_just_before_the_close_is_sent()
    {
        toupcam_sim::set_step_mode(true);
        auto f = live_camera(camera_toupcam);
        f->run([](camera *w) {
            w->set_snap_resolution(0);
            w->make_snap();
        });
        camera *w = f->worker;
        QThread *t = &f->thread;
        // Queued rather than sent through run(), so this thread stays free to step the camera
        // while shut_down() is under way. Both calls share one event, so the thread's loop is told
        // to quit only after the shutdown has finished.
        QMetaObject::invokeMethod(w, [w, t] {
            w->shut_down();
            t->quit();
        }, Qt::QueuedConnection);
        // The camera delivers only once the close is queued.
        toupcam_sim::step(1);
        QVERIFY(f->thread.wait(10000));
        QTRY_COMPARE(f->reports->snaps.size(), 1);
        QCOMPARE(f->reports->snaps.first().size(), QSize(640, 480));
        QVERIFY(!f->worker->isConnected());
        // The worker's thread has ended, so it is deleted from here. exchange() clears the
        // fixture's pointer first, leaving no dangling one behind for its teardown.
        delete std::exchange(f->worker, nullptr);
    }

    void still_that_cannot_be_pulled_sends_nothing()
    {
        toupcam_sim::set_step_mode(true);
        auto f = live_camera(camera_toupcam);
        toupcam_sim::set_failure(toupcam_sim::failure::still, true);
        f->run([](camera *w) {
            w->set_snap_resolution(0);
            w->make_snap();
        });
        toupcam_sim::step(2);
        // A video frame shows that the camera did deliver, so the missing snapshot comes from the
        // failed still and not from a silent camera.
        QTRY_VERIFY_WITH_TIMEOUT(!f->reports->frames.isEmpty(), 5000);
        QTest::qWait(50);
        QVERIFY(f->reports->snaps.isEmpty());
    }

    // The camera runs freely here. Video and snapshot share index 2, so the picture is taken from
    // the last frame, which is why the test waits for one before pressing.
    void scmcam_snapshot_has_no_text()
    {
        auto f = live_camera(camera_scmcam);
        f->run([](camera *w) {
            w->set_frame_resolution(2);
            w->set_snap_resolution(2);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!f->reports->frames.isEmpty(), 5000);
        f->run([](camera *w) { w->make_snap(); });
        QTRY_COMPARE(f->reports->snaps.size(), 1);
        QCOMPARE(f->reports->snaps.first().size(), QSize(160, 120));
        // A text is still reported with the snapshot, but it is empty.
        QCOMPARE(f->reports->snap_infos.first(), QString());
        QCOMPARE(f->reports->snap_items.first().type, 1001);
    }

    // Exposure is shown divided by 1000 and gain divided by 100, both cut down to whole numbers:
    // 14000 and 150 give 14 and 1, while 999 and 99 give 0 and 0.
    void camera_texts_per_kind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("rgb_gains");
        QTest::addColumn<uint>("expo_time");
        QTest::addColumn<int>("gain");
        QTest::addColumn<QString>("text");
        // The closing lines shared by the three full texts; their values are the ones
        // camera_texts_per_kind() puts into the settings.
        const QString tail = QStringLiteral(
            "Яркость: -3\nКонтраст: 4\nГамма коррекция: 100\nЦв. насыщенность: 128\nЦветовой тон: 5");
        QTest::newRow("ToupTek, temperature and tint")
            << int(camera_toupcam) << false << 14000u << 150
            << QStringLiteral("Камера: ToupTek\nВремя выдержки: 14\nУсиление: 1\nЦв. температура: 5600\n"
                              "Оттенок белого: 1000\n") + tail;
        QTest::newRow("ToupTek, gains; whole milliseconds and gain steps")
            << int(camera_toupcam) << true << 999u << 99
            << QStringLiteral("Камера: ToupTek\nВремя выдержки: 0\nУсиление: 0\nУровень красного: R = 10; G = 20; "
                              "B = 30\n") + tail;
        // Gains are switched on, yet no red, green and blue line is expected. 2000000 must appear
        // as 2000, without a separator between the digits.
        QTest::newRow("UVCSAM: no white balance line, no grouping of digits")
            << int(camera_uvcsam) << true << 2000000u << 5000
            << QStringLiteral("Камера: UVCSAM\nВремя выдержки: 2000\nУсиление: 50\n") + tail;
        // These kinds get at most a heading, whatever the settings hold. SCMCAM, no kind and a
        // number outside the listed kinds give an empty text.
        const QList<QPair<camera_type, QString>> headers = {
            {camera_zenit, "Камера: Zenit\n"},
            {camera_wireless_dm, "Камера: Wireless Digital Microscope\n"},
            {camera_dm, "Камера: Digital Microscope\n"},
            {camera_otoscope, "Камера: Otoscope\n"},
            {camera_hdmi, "Камера: HDMI\n"},
            {camera_sg, "Камера: Zoom Camera\n"},
            {camera_scmcam, ""},
            {camera_none, ""},
            {camera_type(42), ""}};
        for (const auto &h : headers)
            QTest::addRow("kind %d", int(h.first)) << int(h.first) << false << 14000u << 150 << h.second;
    }

    // Calls camera_info_text() directly, with no worker or simulator, so each row depends on
    // nothing but the kind and the settings.
    void camera_texts_per_kind()
    {
        QFETCH(int, kind);
        QFETCH(bool, rgb_gains);
        QFETCH(uint, expo_time);
        QFETCH(int, gain);
        QFETCH(QString, text);
        touptek_settings_struct s;
        s.expo_time = expo_time;
        s.gain = static_cast<unsigned short>(gain);
        s.rgb_gain_mode = rgb_gains;
        s.wb_temp = 5600;
        s.wb_tint = 1000;
        s.gain_r = 10;
        s.gain_g = 20;
        s.gain_b = 30;
        s.brightness = -3;
        s.contrast = 4;
        s.gamma = 100;
        s.saturation = 128;
        s.hue = 5;
        QCOMPARE(camera_info_text(camera_type(kind), s), text);
    }

    void filters_are_exclusive_and_follow_the_camera()
    {
        camera_worker_fixture idle;
        idle.run([](camera *w) {
            w->set_cam_type_value(camera_toupcam);
            w->change_cam_red_filter_value();
        });
        QTRY_VERIFY(idle.reports->log.contains("red(0)"));
        // Ended explicitly, because the fixture would otherwise keep its worker running beside the
        // second one until the function returns.
        idle.end();

        auto f = live_camera(camera_toupcam);
        QSignalSpy green(f->worker, &camera::send_green_filter_state);
        QSignalSpy red(f->worker, &camera::send_red_filter_state);
        f->run([](camera *w) {
            w->change_cam_green_filter_value();
            w->change_cam_red_filter_value();
        });
        // Green reported once, when it was switched on; red then switched it off without a second
        // green report.
        QCOMPARE(green.size(), 1);
        QCOMPARE(red.size(), 1);
        QCOMPARE(red.at(0).at(0).toBool(), true);
        // Filtered frames arrive, and the red filter outlives a replug.
        toupcam_sim::unplug(toupcam_id);
        QTRY_VERIFY_WITH_TIMEOUT(!f->worker->isConnected(), 5000);
        toupcam_sim::replug(toupcam_id);
        QTRY_VERIFY_WITH_TIMEOUT(f->worker->isConnected(), 5000);
        // A frame sent before the unplug may still be waiting for its confirmation, which would
        // hold back the new ones. Counting after this makes sure that the frame examined is a
        // recent one.
        f->confirm();
        const int frames = f->reports->frames.size();
        QTRY_VERIFY(f->reports->frames.size() > frames);
        // Light of 590 nm has no blue: the test pattern's blue bands are gone.
        const auto blue_pixels = [](const QImage &frame) {
            int n = 0;
            for (int x = 0; x < frame.width(); ++x)
                n += qBlue(frame.pixel(x, frame.height() / 2)) > 100;
            return n;
        };
        QCOMPARE(blue_pixels(f->reports->frames.last()), 0);
        f->run([](camera *w) { w->change_cam_red_filter_value(); });
        // A frame or two may still have been on the way with the filter on.
        for (int i = 0; i < 3; ++i) {
            const int seen = f->reports->frames.size();
            f->confirm();
            QTRY_VERIFY(f->reports->frames.size() > seen);
        }
        QVERIFY(blue_pixels(f->reports->frames.last()) > 0);
    }

    // The free-running counterpart of the stepped snapshot test: frame counters cannot be
    // predicted here, so it checks sizes and the text built from the camera's live settings.
    void toupcam_snapshots_now_or_from_a_still()
    {
        auto f = live_camera(camera_toupcam);
        QTRY_VERIFY(!f->reports->frames.isEmpty());
        // Automatic exposure goes off first, so that it cannot move the values set next. Those
        // appear in the text as 14000 / 1000 = 14 and 150 / 100 = 1.
        QVERIFY(call<bool>(*f, [](camera *w) {
            w->set_touptek_auto_expo(false);
            w->set_touptek_expo_value(14000);
            return w->set_touptek_expo_gain(150);
        }));
        // Equal video and snapshot resolutions: the last frame, at once.
        f->run([](camera *w) {
            w->set_snap_resolution(2);
            w->make_snap();
        });
        QTRY_COMPARE(f->reports->snaps.size(), 1);
        QCOMPARE(f->reports->snaps.at(0).size(), QSize(160, 120));
        const QString info = f->reports->snap_infos.at(0);
        QVERIFY(info.startsWith(QStringLiteral("Камера: ToupTek\nВремя выдержки: 14\nУсиление: 1\n")));
        QVERIFY(info.contains(QStringLiteral("Цв. температура: 5600\nОттенок белого: 1000\n")));
        // The hue line closes the text, with no line break after it.
        QVERIFY(info.endsWith(QStringLiteral("Цветовой тон: 0")));
        // Another size: a still image comes later with its own event.
        f->run([](camera *w) {
            w->set_snap_resolution(0);
            w->make_snap();
        });
        QTRY_COMPARE_WITH_TIMEOUT(f->reports->snaps.size(), 2, 5000);
        QCOMPARE(f->reports->snaps.at(1).size(), QSize(640, 480));
    }
};

// Runs with a QCoreApplication, so no display is needed; QImage works without one. The moc file
// has to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(test_camera_frames)
#include "test_camera_frames.moc"
