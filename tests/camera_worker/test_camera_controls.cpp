// The camera settings of the vendor cameras, the colour filters, snapshots
// and the camera profile, against the simulated cameras.

#include "camera_controls_support.h"

using namespace camera_controls_support;

namespace {

// Handed out by pointer because the fixture holds a QThread and so can be neither copied nor
// moved.
std::unique_ptr<camera_worker_fixture> live_toupcam(int width = 640, int height = 480)
{
    return live_camera(camera_toupcam, width, height);
}

// A live camera of each family with auto exposure off, as the row names it.
std::unique_ptr<camera_worker_fixture> live_manual(camera_type kind)
{
    auto f = live_camera(kind);
    const bool off = call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(false); });
    // QVERIFY returns without a value when it fails, which a function with a result does not
    // allow. The lambda gives it a void function to leave; the failure is recorded and the fixture
    // is still returned.
    [&] { QVERIFY(off); }();
    return f;
}

// The value a camera of that kind last received for a control.
long long device_value(camera_type kind, const std::string &toupcam_name, int uvcsam_property)
{
    // UVCSAM and SCMCAM share one simulator and its property numbers and differ by the device id.
    // Any kind that is neither ToupTek nor UVCSAM is looked up under the SCMCAM id.
    if (kind == camera_toupcam)
        return toupcam_sim::property(toupcam_id, toupcam_name, -1);
    return uvcsam_sim::property(kind == camera_uvcsam ? uvcsam_id : scmcam_id, uvcsam_property, -1);
}

} // namespace

class test_camera_controls : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each data row too, not just once per test function, so every row
    // begins with start_clean.
    void init() { start_clean(); }

    void toupcam_exposure_is_clamped_and_refused_under_auto()
    {
        auto f = live_toupcam();
        // Auto exposure is on after a first start: manual values are refused.
        QVERIFY(!call<bool>(*f, [](camera *w) { return w->set_touptek_expo_value(5000); }));
        // From here on manual values are accepted; the loop below depends on it.
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(false); }));
        // The report is queued to this thread, so the event loop has to run before it shows up in
        // the log.
        QTRY_VERIFY(f->reports->log.contains("settings"));
        struct row
        {
            bool gain;
            int value;
            long long stored;
        };
        // Time is held within 2 to 360000 and gain within 20 to 5000: a time of 1 becomes 2, a
        // gain of 6000 becomes 5000. A value that had to be clamped still counts as accepted, so
        // the setter returns true.
        for (const row &r : {row{false, 1, 2}, row{false, 400000, 360000}, row{true, 10, 20}, row{true, 6000, 5000}}) {
            QVERIFY(call<bool>(*f, [r](camera *w) {
                return r.gain ? w->set_touptek_expo_gain(r.value) : w->set_touptek_expo_value(r.value);
            }));
            QCOMPARE(toupcam_sim::property(toupcam_id, r.gain ? "ExpoAGain" : "ExpoTime"), r.stored);
        }
    }

    void toupcam_auto_exposure_reports_limits_then_manual_values()
    {
        auto f = live_toupcam();
        // The manual pair, 14000 and 150, has to be set before auto exposure goes on, since it is
        // refused afterwards.
        QVERIFY(call<bool>(*f, [](camera *w) {
            w->set_touptek_auto_expo(false);
            w->set_touptek_expo_value(14000);
            return w->set_touptek_expo_gain(150);
        }));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(true); }));
        // The profile gives no limits here, so these are the defaults: longest time 40000 with
        // gain 2000, and below, shortest time 4000 with gain 0.
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_MaxAutoExpoTimeAGain"),
                 (std::vector<long long>{40000, 2000}));
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_MinAutoExpoTimeAGain"),
                 (std::vector<long long>{4000, 0}));
        // The spies are made after the first switch to auto, so they count just the next two
        // calls. QSignalSpy records directly in the emitting thread, so after the blocking call
        // its content can be read without running the event loop.
        QSignalSpy limits(f->worker, &camera::send_touptek_minMaxAutoExpoTimeAGain);
        QSignalSpy exposure(f->worker, &camera::send_touptek_exposure);
        // Auto exposure is on already. Switching it on again reports the limits once more and must
        // not replace the manual pair that is kept for the way back.
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(true); }));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(false); }));
        QCOMPARE(limits.size(), 1);
        QCOMPARE(limits.at(0).at(0).toUInt(), 40000u);
        // Switching on reports limits and switching off reports exposure, hence one of each. The
        // exposure signal carries the gain first and the time second.
        QCOMPARE(exposure.size(), 1);
        // The values in force when it was switched on.
        QCOMPARE(exposure.at(0).at(0).value<ushort>(), ushort(150));
        QCOMPARE(exposure.at(0).at(1).toUInt(), 14000u);
    }

    void toupcam_white_balance_and_rotation()
    {
        auto f = live_toupcam();
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_color_temp(6000); }));
        // Temperature and tint go to the camera in one call, so setting the temperature alone also
        // sends the tint of the record, 1000.
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_TempTint"), (std::vector<long long>{6000, 1000}));
        // Each turn adds 90 degrees and the fourth wraps to 0, not 360.
        QVector<int> angles;
        for (int i = 0; i < 4; ++i) {
            QVERIFY(call<bool>(*f, [](camera *w) { return w->rotate_left(); }));
            angles << int(toupcam_sim::property(toupcam_id, "Option24", -1));
        }
        QCOMPARE(angles, (QVector<int>{90, 180, 270, 0}));
    }

    void rgb_gain_mode_reopens_quietly()
    {
        auto f = live_toupcam();
        // Counted before the switch, so that a state report caused by the reopening would show as
        // a difference.
        const int states = f->reports->count_of("state(");
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_rgb_gain_mode(true); }));
        // The colour temperature belongs to the other white balance mode and is refused while the
        // RGB gains are in use.
        QVERIFY(!call<bool>(*f, [](camera *w) { return w->set_touptek_color_temp(6000); }));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_gain_red(12); }));
        // One call carries all three gains, so setting red to 12 also sends the green and blue of
        // the record, both 0.
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_WhiteBalanceGain"), (std::vector<long long>{12, 0, 0}));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_rgb_gain_mode(false); }));
        // The id in the open call tells the mode: "@tp-c" for the RGB gains, "tp-c" for
        // temperature and tint. The two latest opens must be these, one for each switch.
        QStringList opened;
        for (const camera_sim::sim_call &c : toupcam_sim::call_log().calls()) {
            if (c.name == "Toupcam_Open")
                opened << QString::fromStdString(c.text);
        }
        QCOMPARE(opened.mid(opened.size() - 2), (QStringList{"@tp-c", "tp-c"}));
        // State reports are queued. Without this wait the comparison would pass before an unwanted
        // one could arrive.
        QTest::qWait(50);
        QCOMPARE(f->reports->count_of("state("), states);
        QVERIFY(f->worker->isConnected());
        // Frames must still flow after two reopenings: the worker is told to go on, and the number
        // of frames has to grow from the count taken next.
        f->confirm();
        const int frames = f->reports->frames.size();
        QTRY_VERIFY(f->reports->frames.size() > frames);
    }

    void region_of_interest_steps_and_limits()
    {
        // Resolution index 0 makes the live picture the full 2592 x 1944, so the regions below are
        // in its pixels.
        write_profile({{"Touptek_settings/video_resolution_index_touptek", 0}});
        auto f = live_toupcam(2592, 1944);
        QSignalSpy zoomed_in(f->worker, &camera::cam_ROI_zoom_in_limit_met);
        QSignalSpy zoomed_out(f->worker, &camera::cam_ROI_zoom_out_limit_met);
        // A step is 5 %, so ten steps go from 100 to 150 %. The margin on each side is then 648 x
        // 486, and an offset of +50 makes it one and a half times as wide on the left: 648 * 1.5 =
        // 972.
        for (int i = 0; i < 10; ++i)
            f->run([](camera *w) { w->cam_ROI_zoom_in(); });
        f->run([](camera *w) {
            for (int i = 0; i < 10; ++i)
                w->cam_ROI_move_right();
        });
        // 150 % with the offset at +50 of 100: the example of the sensor's middle half.
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_Roi"), (std::vector<long long>{972, 486, 1296, 972}));
        // At 150 % the limit of 175 is not reached, so nothing may have been reported yet.
        QCOMPARE(zoomed_in.size(), 0);
        for (int i = 0; i < 5; ++i)
            f->run([](camera *w) { w->cam_ROI_zoom_in(); });
        QCOMPARE(zoomed_in.size(), 1); // 175 at the 15th step
        // The 16th step leaves the zoom at 175 but reports the limit again, so a caller hears of
        // every step that has no effect.
        f->run([](camera *w) { w->cam_ROI_zoom_in(); });
        QCOMPARE(zoomed_in.size(), 2);
        // Forgets anything reported before, so the count below belongs to the reset alone.
        zoomed_out.clear();
        f->run([](camera *w) { w->reset_cam_ROI(); });
        QCOMPARE(zoomed_out.size(), 1);
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_Roi"), (std::vector<long long>{0, 0, 2592, 1944}));
        // The steps stay at their limits.
        QSignalSpy right(f->worker, &camera::cam_ROI_move_right_limit_met);
        // Offsets move by 5 up to 100, so 25 steps reach the limit and go on past it. The limit is
        // reported on arrival and again for further steps, hence at least two reports.
        f->run([](camera *w) {
            for (int i = 0; i < 25; ++i)
                w->cam_ROI_move_right();
        });
        QVERIFY(right.size() >= 2);
    }

    // A rectangle that does not fit the frame is replaced as a whole, not cut or shifted, and the
    // replacement is what gets reported and sent to the camera.
    void white_balance_rectangle_is_kept_inside()
    {
        auto f = live_toupcam();
        QSignalSpy reported(f->worker, &camera::send_WBAuxRect_value);
        // 10 px wide, reaching beyond the right edge: the centred default instead.
        f->run([](camera *w) { w->set_WBAuxRect_value(QPointF(635, 100), QRectF(0, 0, 10, 10)); });
        f->run([](camera *w) { w->get_WBAuxRect_value(); });
        QCOMPARE(reported.size(), 1);
        // The default is a fifth of each side, centred: 640 / 5 = 128 wide, starting at (640 -
        // 128) / 2 = 256; likewise 96 high, starting at 192.
        QCOMPARE(reported.at(0).at(0).toPointF(), QPointF(256, 192));
        QCOMPARE(reported.at(0).at(1).toRectF(), QRectF(0, 0, 128, 96));
        // Frame size 160 x 120 (the live resolution): scaled to it.
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_AEAuxRect"), (std::vector<long long>{64, 48, 96, 72}));
        // A quarter turn: nothing is reported.
        f->run([](camera *w) {
            w->rotate_left();
            w->get_WBAuxRect_value();
        });
        // Still the single report from before the turn.
        QCOMPARE(reported.size(), 1);
    }

    void uvcsam_settings_use_numbered_properties()
    {
        // The device is added by hand under an id of this test, so the test also chooses the
        // family and waits for the connection itself.
        uvcsam_sim::add_device(
            uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc-c", 640, 480, camera_sim::pixel_layout::rgba));
        camera_worker_fixture f;
        f.choose(camera_uvcsam);
        QTRY_VERIFY_WITH_TIMEOUT(f.worker->isConnected(), 5000);
        // This family takes no colour temperature, whatever the exposure mode.
        QVERIFY(!call<bool>(f, [](camera *w) { return w->set_touptek_color_temp(5000); }));
        QVERIFY(call<bool>(f, [](camera *w) { return w->set_touptek_auto_expo(false); }));
        QVERIFY(call<bool>(f, [](camera *w) { return w->set_touptek_expo_value(50); }));
        // The shortest manual time of this family is 100, so 50 is raised to it. The next check
        // lowers a gain of 6000 to 5000.
        QCOMPARE(uvcsam_sim::property(u"uvc-c", UVCSAM_EXPOTIME), 100LL);
        QVERIFY(call<bool>(f, [](camera *w) { return w->set_touptek_expo_gain(6000); }));
        QCOMPARE(uvcsam_sim::property(u"uvc-c", UVCSAM_GAIN), 5000LL);
        QSignalSpy limits(f.worker, &camera::send_touptek_minMaxAutoExpoTimeAGain);
        QVERIFY(call<bool>(f, [](camera *w) { return w->set_touptek_auto_expo(true); }));
        QCOMPARE(limits.size(), 1);
        QCOMPARE(limits.at(0).at(0).toUInt(), 2000000u);
        QCOMPARE(limits.at(0).at(1).toUInt(), 100u);
        QCOMPARE(uvcsam_sim::property(u"uvc-c", 208), 208LL);
        QVERIFY(call<bool>(f, [](camera *w) { return w->set_touptek_bright_value(7); }));
        QCOMPARE(uvcsam_sim::property(u"uvc-c", UVCSAM_BRIGHTNESS), 7LL);
        // Snapshots only of the live frame's size.
        f.run([](camera *w) {
            // Frame index 1 and snapshot index 0 are different sizes, so the snapshot request
            // below must be refused.
            w->set_frame_resolution(1);
            w->set_snap_resolution(0);
        });
        // Waits for a live frame first, so that the refusal cannot be explained by there being no
        // picture yet.
        QTRY_VERIFY(!f.reports->frames.isEmpty());
        f.run([](camera *w) { w->make_snap(); });
        // A snapshot would come as a queued report. The wait gives a wrong one the time to arrive
        // before its absence is checked.
        QTest::qWait(50);
        QVERIFY(f.reports->snaps.isEmpty());
        f.run([](camera *w) {
            // With the snapshot index equal to the live one, the same request gives exactly one
            // snapshot.
            w->set_snap_resolution(1);
            w->make_snap();
        });
        QTRY_COMPARE(f.reports->snaps.size(), 1);
        QVERIFY(f.reports->snap_infos.at(0).startsWith(QStringLiteral("Камера: UVCSAM\nВремя выдержки: ")));
        // The description names camera and exposure time but has no line about temperature, which
        // this family does not take.
        QVERIFY(!f.reports->snap_infos.at(0).contains(QStringLiteral("температура")));
    }

    // Rows sit outside the range, on its edge and inside it. The shortest time depends on the
    // family: 2 for ToupTek and 100 for the SCMCAM row. A value on the edge, such as 360000, must
    // pass unchanged.
    void exposure_setters_clamp_per_family_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("gain");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        // The camera kind travels as an int, which the test data table can hold as it is; the test
        // casts it back.
        QTest::newRow("ToupTek time below") << int(camera_toupcam) << false << -5 << 2;
        QTest::newRow("ToupTek time at the top") << int(camera_toupcam) << false << 360000 << 360000;
        QTest::newRow("ToupTek gain inside") << int(camera_toupcam) << true << 150 << 150;
        QTest::newRow("ToupTek gain above") << int(camera_toupcam) << true << 6000 << 5000;
        QTest::newRow("UVCSAM time above") << int(camera_uvcsam) << false << 2500000 << 2000000;
        QTest::newRow("UVCSAM time inside") << int(camera_uvcsam) << false << 14000 << 14000;
        QTest::newRow("UVCSAM gain below") << int(camera_uvcsam) << true << 99 << 100;
        QTest::newRow("SCMCAM time below") << int(camera_scmcam) << false << 50 << 100;
        QTest::newRow("SCMCAM gain above") << int(camera_scmcam) << true << 5001 << 5000;
    }

    void exposure_setters_clamp_per_family()
    {
        QFETCH(int, kind);
        QFETCH(bool, gain);
        QFETCH(int, value);
        QFETCH(int, stored);
        // Auto exposure must be off, or the setters would refuse the value instead of clamping it.
        auto f = live_manual(camera_type(kind));
        QVERIFY(call<bool>(*f, [=](camera *w) {
            return gain ? w->set_touptek_expo_gain(value) : w->set_touptek_expo_value(value);
        }));
        // The clamped value has to be in two places: in the camera, read back here, and in the
        // settings record, compared below. If they differed, a later save would store something
        // else than the camera uses.
        QCOMPARE(device_value(camera_type(kind), gain ? "ExpoAGain" : "ExpoTime", gain ? UVCSAM_GAIN : UVCSAM_EXPOTIME),
                 (long long)stored);
        const touptek_settings_struct s = settings_of(*f);
        QCOMPARE(gain ? int(s.gain) : int(s.expo_time), stored);
    }

    // Each row joins a family, a mode and a setter that is not allowed in it. The condition "auto"
    // needs no step in the test, because auto exposure is on after a first start.
    void refused_values_change_nothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("setter");
        QTest::newRow("ToupTek time under auto") << int(camera_toupcam) << "auto" << "time";
        QTest::newRow("ToupTek gain under auto") << int(camera_toupcam) << "auto" << "gain";
        QTest::newRow("UVCSAM time under auto") << int(camera_uvcsam) << "auto" << "time";
        QTest::newRow("SCMCAM gain under auto") << int(camera_scmcam) << "auto" << "gain";
        QTest::newRow("ToupTek temperature, RGB gains") << int(camera_toupcam) << "rgb" << "temp";
        QTest::newRow("ToupTek tint, RGB gains") << int(camera_toupcam) << "rgb" << "tint";
        QTest::newRow("UVCSAM temperature") << int(camera_uvcsam) << "manual" << "temp";
        QTest::newRow("SCMCAM tint") << int(camera_scmcam) << "manual" << "tint";
    }

    void refused_values_change_nothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, condition);
        QFETCH(QString, setter);
        auto f = live_camera(camera_type(kind));
        if (condition == "manual")
            QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(false); }));
        if (condition == "rgb")
            QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_rgb_gain_mode(true); }));
        // Record and log sizes are taken after the mode was set, so calls made by the switching
        // itself are not counted against the setter.
        const touptek_settings_struct before = settings_of(*f);
        const int toupcam_calls = int(toupcam_sim::call_log().calls().size());
        const int uvcsam_calls = int(uvcsam_sim::call_log().calls().size());
        // The time of 30000 and the gain of 300 lie inside the manual range, so auto exposure is
        // the one reason left to refuse them. Any other setter name than the three tested for
        // means the tint.
        QVERIFY(!call<bool>(*f, [setter](camera *w) {
            if (setter == "time")
                return w->set_touptek_expo_value(30000);
            if (setter == "gain")
                return w->set_touptek_expo_gain(300);
            if (setter == "temp")
                return w->set_touptek_color_temp(4000);
            return w->set_touptek_color_tint(700);
        }));
        // Both simulators are checked whatever the family, so a call that went to the wrong one
        // would show as well.
        QCOMPARE(calls_from(toupcam_sim::call_log(), "Toupcam_put", size_t(toupcam_calls)), QStringList());
        QCOMPARE(calls_from(uvcsam_sim::call_log(), "Uvcsam_put", size_t(uvcsam_calls)), QStringList());
        const touptek_settings_struct after = settings_of(*f);
        QCOMPARE(after.expo_time, before.expo_time);
        QCOMPARE(after.gain, before.gain);
        QCOMPARE(after.wb_temp, before.wb_temp);
        QCOMPARE(after.wb_tint, before.wb_tint);
    }

    void setters_without_a_camera_refuse()
    {
        // The test adds no simulated camera, so a family is chosen but there is nothing to open.
        camera_worker_fixture f;
        f.choose(camera_toupcam);
        f.run([](camera *w) {
            // A failing QVERIFY leaves just this closure, in the worker's thread. It ends the
            // remaining checks and is recorded as a failure of the test.
            QVERIFY(!w->set_touptek_auto_expo(false));
            QVERIFY(!w->set_touptek_expo_value(2000));
            QVERIFY(!w->set_touptek_bright_value(3));
            QVERIFY(!w->set_touptek_gain_red(3));
            QVERIFY(!w->set_touptek_horizontal_flip(true));
            QVERIFY(!w->rotate_left());
            QVERIFY(!w->make_touptek_auto_wb());
        });
    }

    void value_refused_by_the_device_is_kept_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("ToupTek") << int(camera_toupcam);
        QTest::newRow("UVCSAM") << int(camera_uvcsam);
    }

    // A refusal by the device differs from a refusal by the mode. Here the setter returns false
    // too, but the record has already taken the new value and a save writes it to the profile.
    void value_refused_by_the_device_is_kept()
    {
        QFETCH(int, kind);
        auto f = live_manual(camera_type(kind));
        // Set after the camera is live, because opening it and switching auto exposure off need
        // working calls. Both simulators are made to fail so that one body serves both rows.
        toupcam_sim::set_failure(toupcam_sim::failure::put, true);
        uvcsam_sim::set_failure(uvcsam_sim::failure::put, true);
        f->run([](camera *w) {
            QVERIFY(!w->set_touptek_bright_value(-7));
            QVERIFY(!w->set_touptek_contrast_value(11));
            QVERIFY(!w->set_touptek_expo_value(30000));
            QVERIFY(!w->set_touptek_gain_green(40));
            QVERIFY(!w->set_touptek_vertical_flip(true));
        });
        const touptek_settings_struct s = settings_of(*f);
        QCOMPARE(s.brightness, -7);
        QCOMPARE(s.contrast, 11);
        QCOMPARE(s.expo_time, 30000u);
        QCOMPARE(s.gain_g, 40);
        QVERIFY(s.vertical_flip);
        // ... and the next save has them.
        f->run([](camera *w) { w->save_touptek_cam_profile(); });
        QCOMPARE(profile_value("Touptek_settings/Brightness").toInt(), -7);
        QCOMPARE(profile_value("Touptek_settings/Expo_time").toInt(), 30000);
    }

    // The rows differ in the white balance call alone: the mode in the profile decides which of
    // the two kinds is sent, and the other kind must be absent.
    void toupcam_apply_puts_the_record_in_order_data()
    {
        QTest::addColumn<bool>("rgb_gains");
        QTest::addColumn<QString>("white_balance");
        QTest::newRow("temperature and tint") << false << "Toupcam_put_TempTint(6100,950)";
        QTest::newRow("red, green and blue gains") << true << "Toupcam_put_WhiteBalanceGain(40,50,60)";
    }

    void toupcam_apply_puts_the_record_in_order()
    {
        QFETCH(bool, rgb_gains);
        QFETCH(QString, white_balance);
        // The numbers differ from one another, so a value sent to the wrong control would show in
        // the expected list. Auto exposure is off, so time and gain are sent as manual values.
        write_profile({{"Touptek_settings/Auto_Exposition", false},
                       {"Touptek_settings/Expo_time", 20000},
                       {"Touptek_settings/Gain", 300},
                       {"Touptek_settings/Saturation", 90},
                       {"Touptek_settings/Brightness", 5},
                       {"Touptek_settings/Contrast", 6},
                       {"Touptek_settings/Gamma", 110},
                       {"Touptek_settings/HUE", 7},
                       {"Touptek_settings/Rotate", 180},
                       {"Touptek_settings/Flip_Vertical", true},
                       {"Touptek_settings/WB_Temp", 6100},
                       {"Touptek_settings/WB_TINT", 950},
                       {"Touptek_settings/is_RGB_gain_mode", rgb_gains},
                       {"Touptek_settings/gain_R", 40},
                       {"Touptek_settings/gain_G", 50},
                       {"Touptek_settings/gain_B", 60},
                       {"Touptek_settings/video_resolution_index_touptek", 0}});
        auto f = live_toupcam();
        // Opening the camera makes calls of its own. Starting at the present end of the log leaves
        // the ones made by apply_touptek_settings.
        const size_t from = toupcam_sim::call_log().calls().size();
        f->run([](camera *w) { w->apply_touptek_settings(); });
        // The whole sequence is compared, so a missing, additional or swapped call fails. The auto
        // exposure limits are sent although auto exposure is off, and the horizontal flip is sent
        // although it is 0.
        const QStringList expected = {
            // The camera reports frames that stop coming after the worker's limit.
            QStringLiteral("Toupcam_put_Option11(%1)").arg(f->worker->timer_intervals_in_use().stall),
            "Toupcam_put_AutoExpoEnable(0)",
            "Toupcam_put_ExpoTime(20000)",
            "Toupcam_put_ExpoAGain(300)",
            "Toupcam_put_MaxAutoExpoTimeAGain(40000,2000)",
            "Toupcam_put_MinAutoExpoTimeAGain(4000,0)",
            "Toupcam_put_Saturation(90)",
            "Toupcam_put_Brightness(5)",
            "Toupcam_put_Contrast(6)",
            "Toupcam_put_Gamma(110)",
            "Toupcam_put_Hue(7)",
            "Toupcam_put_Option24(180)",
            "Toupcam_put_VFlip(1)",
            "Toupcam_put_HFlip(0)",
            white_balance,
            "Toupcam_put_Roi(0,0,640,480)",
        };
        QCOMPARE(calls_from(toupcam_sim::call_log(), "Toupcam_put", from), expected);
    }

    void uvcsam_apply_puts_the_record_in_order_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("auto_exposure");
        QTest::addColumn<QStringList>("expected");
        // The five picture settings come in the same order in both rows: brightness 5, contrast 6,
        // gamma 110, saturation 90 and hue 7. The rows differ in what surrounds them.
        const QStringList images = {"Uvcsam_put(36,5)", "Uvcsam_put(35,6)", "Uvcsam_put(34,110)", "Uvcsam_put(33,90)",
                                    "Uvcsam_put(38,7)"};
        // With auto exposure on, the four limits 300, 20, 200 and 2 are sent, and the manual time
        // and gain are left out.
        QTest::newRow("UVCSAM, auto exposure, RGB gains")
            << int(camera_uvcsam) << true
            << (QStringList{"Uvcsam_put(7,1)", "Uvcsam_put(208,300)", "Uvcsam_put(16,20)", "Uvcsam_put(255,200)",
                            "Uvcsam_put(1,2)", "Uvcsam_put(22,0)", "Uvcsam_put(21,1)"}
                + images
                + QStringList{"Uvcsam_put(13,0)", "Uvcsam_put(18,40)", "Uvcsam_put(19,50)", "Uvcsam_put(20,60)"});
        // With manual exposure the limits are left out. The time of 20000 is sent again just
        // before the picture settings and the gain of 300 again just after them, so both appear
        // twice.
        QTest::newRow("SCMCAM, manual exposure, RGB gains")
            << int(camera_scmcam) << false
            << (QStringList{"Uvcsam_put(7,0)", "Uvcsam_put(6,20000)", "Uvcsam_put(5,300)", "Uvcsam_put(22,0)",
                            "Uvcsam_put(21,1)", "Uvcsam_put(6,20000)"} + images
                + QStringList{"Uvcsam_put(5,300)", "Uvcsam_put(13,0)", "Uvcsam_put(18,40)", "Uvcsam_put(19,50)",
                              "Uvcsam_put(20,60)"});
    }

    void uvcsam_apply_puts_the_record_in_order()
    {
        QFETCH(int, kind);
        QFETCH(bool, auto_exposure);
        QFETCH(QStringList, expected);
        // Both families use the same key names, each in a group and with a prefix of its own. The
        // loop below puts the prefix in front of every key.
        const QString prefix = kind == camera_uvcsam ? "UVCSAM_settings/uvcsam_" : "SCMCAM_settings/scmcam_";
        QMap<QString, QVariant> profile;
        const QMap<QString, QVariant> values = {
            {"Auto_Exposition", auto_exposure}, {"Max_auto_expo_time", 300}, {"Min_auto_expo_time", 20},
            {"Max_auto_gain", 200}, {"Min_auto_gain", 2}, {"Expo_time", 20000}, {"Gain", 300}, {"Saturation", 90},
            {"Brightness", 5}, {"Contrast", 6}, {"Gamma", 110}, {"HUE", 7}, {"Flip_Vertical", true},
            {"is_RGB_gain_mode", true}, {"gain_R", 40}, {"gain_G", 50}, {"gain_B", 60}};
        for (auto it = values.begin(); it != values.end(); ++it)
            profile.insert(prefix + it.key(), it.value());
        write_profile(profile);
        auto f = live_camera(camera_type(kind));
        // Reads the profile into the record explicitly, and before the log position is taken, so
        // that the calls compared below come from applying it.
        f->run([kind](camera *w) {
            if (kind == camera_uvcsam)
                w->open_uvcsam_profile();
            else
                w->open_scmcam_profile();
        });
        const size_t from = uvcsam_sim::call_log().calls().size();
        f->run([kind](camera *w) {
            if (kind == camera_uvcsam)
                w->apply_ucvsam_settings();
            else
                w->apply_scmcam_settings();
        });
        QCOMPARE(calls_from(uvcsam_sim::call_log(), "Uvcsam_put", from), expected);
    }

    void uvcsam_every_start_is_preceded_by_its_format_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("UVCSAM") << int(camera_uvcsam);
        QTest::newRow("SCMCAM") << int(camera_scmcam);
    }

    void uvcsam_every_start_is_preceded_by_its_format()
    {
        QFETCH(int, kind);
        auto f = live_camera(camera_type(kind));
        const size_t from = uvcsam_sim::call_log().calls().size();
        f->run([](camera *w) {
            // Two changes of resolution, each of which has to stop and start the camera again; the
            // count of starts below relies on both.
            w->set_frame_resolution(2);
            w->set_frame_resolution(1);
        });
        const QStringList calls = calls_from(uvcsam_sim::call_log(), "Uvcsam_", from);
        QCOMPARE(calls.count("Uvcsam_start()"), 2);
        for (int i = 0; i < calls.size(); ++i) {
            if (calls.at(i) != "Uvcsam_start()")
                continue;
            // Guards the two look-backs below: a start among the first two calls would have no
            // complete preparation before it.
            QVERIFY(i >= 2);
            // The order right before a start is fixed: first the resolution, then this call, then
            // the start. Any call in between fails the test.
            QCOMPARE(calls.at(i - 1), QStringLiteral("Uvcsam_put(254,3)"));
            QVERIFY(calls.at(i - 2).startsWith(QStringLiteral("Uvcsam_put(%1,").arg(UVCSAM_RES)));
        }
    }

    // The limits are reported as longest time, shortest time, highest gain, lowest gain. The
    // ToupTek calls pair them differently: (300,200) is the longest time with the highest gain,
    // (20,2) the shortest time with the lowest gain.
    void auto_exposure_limits_per_family_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("puts");
        QTest::addColumn<QList<uint>>("reported");
        QTest::newRow("ToupTek: the profile's limits")
            << int(camera_toupcam) << "Touptek_settings/"
            << QStringList{"Toupcam_put_AutoExpoEnable(1)", "Toupcam_put_MaxAutoExpoTimeAGain(300,200)",
                           "Toupcam_put_MinAutoExpoTimeAGain(20,2)"}
            << QList<uint>{300, 20, 200, 2};
        // In this family the two lists disagree on purpose of the check: the camera gets the
        // profile's 300, 20, 200 and 2, while the page is told the fixed range of 100 to 2000000
        // for time and 100 to 5000 for gain.
        QTest::newRow("UVCSAM: the profile's limits put, fixed ones reported")
            << int(camera_uvcsam) << "UVCSAM_settings/uvcsam_"
            << QStringList{"Uvcsam_put(7,1)", "Uvcsam_put(208,300)", "Uvcsam_put(16,20)", "Uvcsam_put(255,200)",
                           "Uvcsam_put(1,2)"}
            << QList<uint>{2000000, 100, 5000, 100};
        QTest::newRow("SCMCAM: the profile's limits")
            << int(camera_scmcam) << "SCMCAM_settings/scmcam_"
            << QStringList{"Uvcsam_put(7,1)", "Uvcsam_put(208,300)", "Uvcsam_put(16,20)", "Uvcsam_put(255,200)",
                           "Uvcsam_put(1,2)"}
            << QList<uint>{300, 20, 200, 2};
    }

    void auto_exposure_limits_per_family()
    {
        QFETCH(int, kind);
        QFETCH(QString, group);
        QFETCH(QStringList, puts);
        QFETCH(QList<uint>, reported);
        auto f = live_manual(camera_type(kind));
        // Leaves a manual pair of 12000 and 400, which lies outside the limits written next and
        // must come back unchanged when auto exposure goes off.
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_expo_value(12000) && w->set_touptek_expo_gain(400); }));
        // The limits are read from the file each time auto exposure goes on.
        write_profile({{group + "Max_auto_expo_time", 300},
                       {group + "Min_auto_expo_time", 20},
                       {group + "Max_auto_gain", 200},
                       {group + "Min_auto_gain", 2}});
        QSignalSpy limits(f->worker, &camera::send_touptek_minMaxAutoExpoTimeAGain);
        QSignalSpy exposure(f->worker, &camera::send_touptek_exposure);
        const size_t toupcam_from = toupcam_sim::call_log().calls().size();
        const size_t uvcsam_from = uvcsam_sim::call_log().calls().size();
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(true); }));
        QCOMPARE(kind == camera_toupcam ? calls_from(toupcam_sim::call_log(), "Toupcam_put", toupcam_from)
                                        : calls_from(uvcsam_sim::call_log(), "Uvcsam_put", uvcsam_from),
                 puts);
        QCOMPARE(limits.size(), 1);
        // The first two arguments are read as uint and the last two as ushort, then widened so
        // that one list can hold all four.
        const QList<uint> got = {limits.at(0).at(0).toUInt(), limits.at(0).at(1).toUInt(),
                                 uint(limits.at(0).at(2).value<ushort>()), uint(limits.at(0).at(3).value<ushort>())};
        QCOMPARE(got, reported);
        // Switching auto exposure on reports limits but no exposure values.
        QCOMPARE(exposure.size(), 0);
        // Off again: the manual values from before are what the page shows
        // and what the camera uses, not what auto exposure reached.
        const size_t toupcam_off_from = toupcam_sim::call_log().calls().size();
        const size_t uvcsam_off_from = uvcsam_sim::call_log().calls().size();
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(false); }));
        QCOMPARE(exposure.size(), 1);
        QCOMPARE(exposure.at(0).at(0).value<ushort>(), ushort(400));
        QCOMPARE(exposure.at(0).at(1).toUInt(), 12000u);
        QCOMPARE(kind == camera_toupcam ? calls_from(toupcam_sim::call_log(), "Toupcam_put", toupcam_off_from)
                                        : calls_from(uvcsam_sim::call_log(), "Uvcsam_put", uvcsam_off_from),
                 kind == camera_toupcam
                     ? (QStringList{"Toupcam_put_AutoExpoEnable(0)", "Toupcam_put_ExpoTime(12000)",
                                    "Toupcam_put_ExpoAGain(400)"})
                     : (QStringList{"Uvcsam_put(7,0)", "Uvcsam_put(6,12000)", "Uvcsam_put(5,400)"}));
    }

    // The limit column names the signal expected at the last step; it is empty when no limit is
    // reached. One zoom step means 105 %, four mean 120 %.
    void region_of_interest_offsets_and_limits_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("zoom_steps");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QList<long long>>("region");
        // 105 % of 2592 x 1944: margins 64 and 48; +5 % of the margin is 67.2,
        // -5 % of the other 45.6, both lowered to even numbers.
        QTest::newRow("odd x lowered") << "cam_ROI_move_right" << 1 << 1 << "" << QList<long long>{66, 48, 2464, 1848};
        QTest::newRow("odd y lowered") << "cam_ROI_move_down" << 1 << 1 << "" << QList<long long>{64, 44, 2464, 1848};
        // At 120 % the margins are 259 and 194. Moving up raises y: +100 doubles 194 to 388. The
        // untouched x is 259, lowered to the even 258, while the width stays 2592 - 2 * 259 =
        // 2074.
        QTest::newRow("up to +100") << "cam_ROI_move_up" << 4 << 20 << "cam_ROI_move_up_limit_met"
                                    << QList<long long>{258, 388, 2074, 1556};
        // Moving down lowers y, and -100 leaves no margin at all, hence 0.
        QTest::newRow("down to -100") << "cam_ROI_move_down" << 4 << 20 << "cam_ROI_move_down_limit_met"
                                      << QList<long long>{258, 0, 2074, 1556};
        QTest::newRow("right to +100") << "cam_ROI_move_right" << 4 << 20 << "cam_ROI_move_right_limit_met"
                                       << QList<long long>{518, 194, 2074, 1556};
        QTest::newRow("left to -100") << "cam_ROI_move_left" << 4 << 20 << "cam_ROI_move_left_limit_met"
                                      << QList<long long>{0, 194, 2074, 1556};
        // One step in and one out return to 100 %, where the region is the full sensor and the
        // limit is reported.
        QTest::newRow("out to 100") << "cam_ROI_zoom_out" << 1 << 1 << "cam_ROI_zoom_out_limit_met"
                                    << QList<long long>{0, 0, 2592, 1944};
    }

    void region_of_interest_offsets_and_limits()
    {
        QFETCH(QString, slot);
        QFETCH(int, zoom_steps);
        QFETCH(int, steps);
        QFETCH(QString, limit);
        QFETCH(QList<long long>, region);
        write_profile({{"Touptek_settings/video_resolution_index_touptek", 0}});
        auto f = live_toupcam(2592, 1944);
        f->run([zoom_steps](camera *w) {
            for (int i = 0; i < zoom_steps; ++i)
                w->cam_ROI_zoom_in();
        });
        std::unique_ptr<QSignalSpy> met;
        if (!limit.isEmpty()) {
            // "2" is the mark that the SIGNAL macro puts before a signature. Adding it by hand
            // lets the signal be chosen by name at run time.
            const QByteArray signal = "2" + limit.toLatin1() + "()";
            met = std::make_unique<QSignalSpy>(f->worker, signal.constData());
        }
        for (int i = 1; i <= steps; ++i) {
            // run already executes in the worker's thread, so the named slot can be called
            // directly and has finished when run returns.
            f->run([slot](camera *w) { QMetaObject::invokeMethod(w, slot.toLatin1().constData(), Qt::DirectConnection); });
            // The limit must be reported by the last step and by no earlier one, which also fixes
            // the size of a step: 20 steps to 100.
            if (met)
                QCOMPARE(met->size(), i == steps ? 1 : 0);
        }
        // One step more stays at the limit and says so again.
        if (met) {
            f->run([slot](camera *w) { QMetaObject::invokeMethod(w, slot.toLatin1().constData(), Qt::DirectConnection); });
            QCOMPARE(met->size(), 2);
        }
        // Read after the additional step, so the region shows that this step did not move it any
        // further.
        const std::vector<long long> put = last_args(toupcam_sim::call_log(), "Toupcam_put_Roi");
        QCOMPARE(QList<long long>(put.begin(), put.end()), region);
    }

    void white_balance_rectangle_follows_flips_and_turns_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("zoom_steps");
        QTest::addColumn<QList<long long>>("camera_rect");
        // A 64 x 48 rectangle at (100, 80) of the 640 x 480 frame; the live
        // picture is 160 x 120, so the camera gets a quarter of each edge.
        QTest::newRow("as drawn") << false << false << 0 << 0 << QList<long long>{25, 20, 41, 32};
        // A flip mirrors the edges and swaps their roles: in a width of 160 the left one becomes
        // 160 - 41 = 119 and the right one 160 - 25 = 135.
        QTest::newRow("flipped horizontally") << true << false << 0 << 0 << QList<long long>{119, 20, 135, 32};
        QTest::newRow("flipped vertically") << false << true << 0 << 0 << QList<long long>{25, 88, 41, 100};
        QTest::newRow("both flips") << true << true << 0 << 0 << QList<long long>{119, 88, 135, 100};
        // A half turn equals both flips together. In the next row the horizontal flip cancels one
        // half of it, so the result is that of a vertical flip alone.
        QTest::newRow("half turn") << false << false << 2 << 0 << QList<long long>{119, 88, 135, 100};
        QTest::newRow("half turn, flipped horizontally") << true << false << 2 << 0 << QList<long long>{25, 88, 41, 100};
        // A turned or zoomed picture shows no rectangle: the drawn one is not
        // taken, the camera keeps the default centred fifth, nothing is reported.
        QTest::newRow("quarter turn") << false << false << 1 << 0 << QList<long long>{64, 48, 96, 72};
        QTest::newRow("three quarter turns") << false << false << 3 << 0 << QList<long long>{64, 48, 96, 72};
        QTest::newRow("zoomed in") << false << false << 0 << 1 << QList<long long>{64, 48, 96, 72};
    }

    void white_balance_rectangle_follows_flips_and_turns()
    {
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        QFETCH(int, turns);
        QFETCH(int, zoom_steps);
        QFETCH(QList<long long>, camera_rect);
        auto f = live_toupcam();
        // Flips, turns and zoom are set before the rectangle is drawn, because the mapping to the
        // camera uses the state in force at that moment.
        f->run([=](camera *w) {
            w->set_touptek_horizontal_flip(horizontal);
            w->set_touptek_vertical_flip(vertical);
            for (int i = 0; i < turns; ++i)
                w->rotate_left();
            for (int i = 0; i < zoom_steps; ++i)
                w->cam_ROI_zoom_in();
        });
        QSignalSpy reported(f->worker, &camera::send_WBAuxRect_value);
        const size_t from = toupcam_sim::call_log().calls().size();
        f->run([](camera *w) {
            w->set_WBAuxRect_value(QPointF(100, 80), QRectF(0, 0, 64, 48));
            w->get_WBAuxRect_value();
        });
        QStringList edges;
        for (long long e : camera_rect)
            edges << QString::number(e);
        // More than one call may have been made since the position was taken; the last one is what
        // the camera works with.
        QCOMPARE(calls_from(toupcam_sim::call_log(), "Toupcam_put_AEAuxRect", from).last(),
                 QStringLiteral("Toupcam_put_AEAuxRect(%1)").arg(edges.join(',')));
        // An odd number of quarter turns or any zoom means no report, so there is nothing more to
        // compare in these rows.
        if (turns % 2 == 1 || zoom_steps > 0) {
            QCOMPARE(reported.size(), 0);
            return;
        }
        // Reported where it was drawn, in the frame of the largest resolution.
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.at(0).at(0).toPointF(), QPointF(100, 80));
        QCOMPARE(reported.at(0).at(1).toRectF(), QRectF(0, 0, 64, 48));
        QCOMPARE(reported.at(0).at(2).toSizeF(), QSizeF(640, 480));
    }

    // What is reported must be the rectangle as drawn, not one worked out from the camera's
    // whole-number edges. Otherwise each round through the page would lose a little to rounding.
    void white_balance_rectangle_never_shrinks()
    {
        auto f = live_toupcam();
        QSignalSpy reported(f->worker, &camera::send_WBAuxRect_value);
        // 101 and 83 do not divide by 2 or 4. Going back from the camera's edges at a quarter
        // scale, 25 and 41, would give 100 and 164: a width of 64 instead of 66.
        f->run([](camera *w) { w->set_WBAuxRect_value(QPointF(101, 83), QRectF(0, 0, 66, 50)); });
        // The page hands back what it was shown, again and again, at a
        // smaller live resolution each time.
        for (int res : {2, 1, 2, 1}) {
            f->run([res](camera *w) {
                w->set_frame_resolution(res);
                w->get_WBAuxRect_value();
            });
            QVERIFY(!reported.isEmpty());
            const QPointF pos = reported.last().at(0).toPointF();
            const QRectF rect = reported.last().at(1).toRectF();
            QCOMPARE(pos, QPointF(101, 83));
            QCOMPARE(rect, QRectF(0, 0, 66, 50));
            // Sends back exactly what was reported, as the page does, so an error in one round
            // would be carried into the next.
            f->run([pos, rect](camera *w) { w->set_WBAuxRect_value(pos, rect); });
            // Index 2 shows the frame at a quarter of its size and index 1 at half.
            const int scale = res == 2 ? 4 : 2;
            // The right and bottom edges are 101 + 66 = 167 and 83 + 50 = 133. The division drops
            // the remainder: a scale of 4 gives 25, 20, 41, 33 and a scale of 2 gives 50, 41, 83,
            // 66.
            QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_AEAuxRect"),
                     (std::vector<long long>{101 / scale, 83 / scale, 167 / scale, 133 / scale}));
        }
    }

};

// Provides a QCoreApplication without a GUI, which is enough for the event loop that the queued
// reports need.
QTEST_GUILESS_MAIN(test_camera_controls)
#include "test_camera_controls.moc"
