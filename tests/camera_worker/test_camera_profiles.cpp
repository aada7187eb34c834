// The camera profile file: its defaults, groups and keys, what is written
// when, and how what is read reaches the cameras, against the simulators.

#include "camera_controls_support.h"

#include <QElapsedTimer>

using namespace camera_controls_support;

namespace {

// Opens the file anew, so it sees what has been written to disk by then. childKeys() gives the
// names without the group in front, and an absent group gives an empty list.
QStringList keys_of(const QString &group)
{
    QSettings file(profile_path(), QSettings::IniFormat);
    file.beginGroup(group);
    QStringList keys = file.childKeys();
    // QCOMPARE on lists goes by position, so both sides are put in the same order: this one here,
    // the expected one by sorted().
    keys.sort();
    return keys;
}

// The keys the three kinds have in common. The two resolution indexes are named differently from
// kind to kind and are added by the tests, which is why the expected list is sorted again after
// joining.
const QStringList settings_keys = {
    "Auto_Exposition", "Brightness", "Contrast", "Expo_time", "Flip_Horizontal", "Flip_Vertical", "Gain", "Gamma",
    "HUE", "Max_auto_expo_time", "Max_auto_gain", "Min_auto_expo_time", "Min_auto_gain", "ROI_percent", "Rotate",
    "Saturation", "WB_TINT", "WB_Temp", "WB_rect_bottom", "WB_rect_left", "WB_rect_right", "WB_rect_top", "gain_B",
    "gain_G", "gain_R", "is_RGB_gain_mode"};

// Takes its own copy of the list, so the shared settings_keys stays as it is. With "uvcsam_" the
// key "Gain" becomes "uvcsam_Gain".
QStringList prefixed(const QString &prefix, QStringList keys)
{
    for (QString &key : keys)
        key.prepend(prefix);
    return keys;
}

QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

} // namespace

// A fixture that goes out of scope lets its camera go, and that release writes the last used
// profile. Tests that look at the file afterwards therefore keep the fixture in an inner block or
// reset it first; the order of block and check matters.
class test_camera_profiles : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. Several tests count on finding no profile from an
    // earlier one, for instance where a key must not be there yet.
    void init() { start_clean(); }

    void toupcam_defaults_without_a_file_and_the_keys_written()
    {
        {
            auto f = live_camera(camera_toupcam);
            // No profile was written, so what the record holds at this point are the defaults of
            // the program.
            const touptek_settings_struct s = settings_of(*f);
            QVERIFY(s.auto_expo);
            QCOMPARE(s.min_auto_expo_time, 4000u);
            QCOMPARE(s.max_auto_expo_time, 40000u);
            QCOMPARE(s.min_auto_gain, ushort(0));
            QCOMPARE(s.max_auto_gain, ushort(2000));
            QCOMPARE(s.expo_time, 14000u);
            QCOMPARE(s.gain, ushort(100));
            QCOMPARE(s.wb_temp, 5600);
            QCOMPARE(s.wb_tint, 1000);
            QCOMPARE(s.gamma, 100);
            QCOMPARE(s.saturation, 128);
            QCOMPARE(s.rotate, 0);
            QCOMPARE(s.roi_percent, 100);
            QVERIFY(!s.rgb_gain_mode);
            // -1 stands for a rectangle nobody has chosen yet.
            QCOMPARE(s.wb_rect_left, -1);
            // The numbers are the count of sizes, the video index and the snapshot index. Without
            // a file the video starts at index 2, the last of three, which is why the region sent
            // to the camera is 160 x 120, and snapshots at index 0.
            QVERIFY(f->reports->log.contains("list(3,2,0)"));
            // The camera got them: whole sensor, auto exposure with the limits.
            QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_Roi"), (std::vector<long long>{0, 0, 160, 120}));
            QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_MaxAutoExpoTimeAGain"),
                     (std::vector<long long>{40000, 2000}));
            QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_TempTint"), (std::vector<long long>{5600, 1000}));
        }
        // Released at the end: the group holds exactly these keys.
        QCOMPARE(keys_of("Touptek_settings"),
                 sorted(settings_keys + QStringList{"photo_resolution_index_touptek", "video_resolution_index_touptek"}));
        QCOMPARE(profile_value("Touptek_settings/Expo_time").toInt(), 14000);
        // Compared as text, because an ini file keeps no types: the boolean is stored as the word
        // "true".
        QCOMPARE(profile_value("Touptek_settings/Auto_Exposition").toString(), QStringLiteral("true"));
    }

    void uvcsam_defaults_without_a_file_and_the_keys_written_data()
    {
        // Both kinds run through the same test, and the table holds what differs: the group, the
        // prefix inside the key names, and the longest auto exposure time, 2000000 for one and 208
        // for the other.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("group");
        QTest::addColumn<uint>("max_auto_expo_time");
        QTest::newRow("UVCSAM: fixed limits") << int(camera_uvcsam) << "uvcsam_" << "UVCSAM_settings" << 2000000u;
        QTest::newRow("SCMCAM: the defaults") << int(camera_scmcam) << "scmcam_" << "SCMCAM_settings" << 208u;
    }

    void uvcsam_defaults_without_a_file_and_the_keys_written()
    {
        QFETCH(int, kind);
        QFETCH(QString, prefix);
        QFETCH(QString, group);
        QFETCH(uint, max_auto_expo_time);
        {
            auto f = live_camera(camera_type(kind));
            const touptek_settings_struct s = settings_of(*f);
            QVERIFY(s.auto_expo);
            QCOMPARE(s.max_auto_expo_time, max_auto_expo_time);
            QCOMPARE(s.expo_time, 48u);
            QCOMPARE(s.gain, ushort(100));
            QCOMPARE(s.gamma, 100);
            QCOMPARE(s.saturation, 128);
            QCOMPARE(s.gain_r, 128);
            QCOMPARE(s.gain_g, 64);
            QCOMPARE(s.gain_b, 128);
            QVERIFY(f->reports->log.contains("list(3,2,0)"));
        }
        // In these groups the kind is named twice, as in "UVCSAM_settings/uvcsam_Gain", and the
        // prefix goes on the index keys as well.
        QCOMPARE(keys_of(group), sorted(prefixed(prefix, settings_keys + QStringList{"photo_resolution_ind",
                                                                                     "video_resolution_ind"})));
    }

    void toupcam_round_trip_through_the_file()
    {
        // Video index 0 is the full 640 x 480, so that the region checked at the end can be worked
        // out from the whole sensor.
        write_profile({{"Touptek_settings/video_resolution_index_touptek", 0}});
        touptek_settings_struct saved;
        {
            auto f = live_camera(camera_toupcam);
            f->run([](camera *w) {
                // A 64 x 48 rectangle at (100, 80) ends at right 164 and bottom 128; the bottom is
                // checked after the reading.
                w->set_WBAuxRect_value(QPointF(100, 80), QRectF(0, 0, 64, 48));
                // Auto exposure goes off before time and gain are set, so that it does not move
                // them away from the values the file should hold.
                w->set_touptek_auto_expo(false);
                w->set_touptek_expo_value(21000);
                w->set_touptek_expo_gain(310);
                w->set_touptek_color_temp(6100);
                w->set_touptek_color_tint(950);
                w->set_touptek_bright_value(-5);
                w->set_touptek_contrast_value(10);
                w->set_touptek_gamma_value(120);
                w->set_touptek_saturation_value(100);
                w->set_touptek_hue_value(3);
                w->set_touptek_horizontal_flip(true);
                w->rotate_left();
                w->cam_ROI_zoom_in();
                w->cam_ROI_zoom_in();
                w->save_touptek_cam_profile();
            });
            // Taken while the first camera is still there. The second fixture shares nothing with
            // it but the file, so whatever agrees below has been through the disk.
            saved = settings_of(*f);
        }
        auto f = live_camera(camera_toupcam);
        const touptek_settings_struct s = settings_of(*f);
        QCOMPARE(s.auto_expo, false);
        QCOMPARE(s.expo_time, 21000u);
        QCOMPARE(s.gain, ushort(310));
        QCOMPARE(s.wb_temp, 6100);
        QCOMPARE(s.wb_tint, 950);
        QCOMPARE(s.brightness, -5);
        QCOMPARE(s.contrast, 10);
        QCOMPARE(s.gamma, 120);
        QCOMPARE(s.saturation, 100);
        QCOMPARE(s.hue, 3);
        QCOMPARE(s.horizontal_flip, true);
        QCOMPARE(s.rotate, 90);
        // Two zoom steps of 5 % make 110. A tenth of each side is left out, half on each edge: 640
        // gives 32 and a width of 576, 480 gives 24 and a height of 432.
        QCOMPARE(s.roi_percent, 110);
        QCOMPARE(saved.wb_rect_left, 100);
        QCOMPARE(s.wb_rect_left, 100);
        QCOMPARE(s.wb_rect_bottom, 128);
        // ... and they reached the camera.
        QCOMPARE(toupcam_sim::property(toupcam_id, "ExpoTime"), 21000LL);
        // One left turn from 0; the camera's angle counts to the left.
        QCOMPARE(toupcam_sim::property(toupcam_id, "Option24"), 90LL);
        QCOMPARE(toupcam_sim::property(toupcam_id, "HFlip"), 1LL);
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_Roi"), (std::vector<long long>{32, 24, 576, 432}));
    }

    void uvcsam_round_trip_through_the_file()
    {
        {
            auto f = live_camera(camera_uvcsam);
            // Nothing is saved by hand here: the release at the end of the block has to write the
            // file.
            f->run([](camera *w) {
                w->set_touptek_auto_expo(false);
                w->set_touptek_expo_value(30000);
                w->set_touptek_bright_value(12);
                w->set_touptek_vertical_flip(true);
                w->set_touptek_gain_red(77);
                w->set_touptek_rgb_gain_mode(true);
            });
        }
        QCOMPARE(profile_value("UVCSAM_settings/uvcsam_Expo_time").toInt(), 30000);
        auto f = live_camera(camera_uvcsam);
        // For this kind the reading at the start comes before the camera is open and does not
        // reach it. Opening the profile by hand sends the values now, without waiting for the
        // timed second reading.
        f->run([](camera *w) { w->open_uvcsam_profile(); });
        const touptek_settings_struct s = settings_of(*f);
        QVERIFY(!s.auto_expo);
        QCOMPARE(s.expo_time, 30000u);
        QCOMPARE(s.brightness, 12);
        QVERIFY(s.vertical_flip);
        QVERIFY(s.rgb_gain_mode);
        QCOMPARE(s.gain_r, 77);
        QCOMPARE(uvcsam_sim::property(uvcsam_id, UVCSAM_EXPOTIME), 30000LL);
        QCOMPARE(uvcsam_sim::property(uvcsam_id, UVCSAM_WBRED), 77LL);
        // With the RGB gain mode on, the camera's white balance mode has to be 0.
        QCOMPARE(uvcsam_sim::property(uvcsam_id, UVCSAM_WBMODE), 0LL);
    }

    void profile_values_are_held_to_the_setters_ranges_data()
    {
        // Each row stores one value out of the ordinary and names the field of the record where
        // the outcome is looked up. Numbers out of range go to the nearer end of it; zoom and
        // rotation have rules of their own.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<long long>("read");
        // The zoom moves in steps of 5 and goes down to the step below: 163 becomes 160, although
        // 165 is nearer.
        QTest::newRow("zoom between steps") << int(camera_toupcam) << "ROI_percent" << QVariant(163) << "roi" << 160LL;
        QTest::newRow("zoom beyond 175") << int(camera_toupcam) << "ROI_percent" << QVariant(400) << "roi" << 175LL;
        QTest::newRow("zoom below 100") << int(camera_toupcam) << "ROI_percent" << QVariant(-20) << "roi" << 100LL;
        QTest::newRow("rotation not a quarter turn") << int(camera_toupcam) << "Rotate" << QVariant(45) << "rotate" << 0LL;
        // A full turn is not taken off: 450 reads as 0 and not as 90. Of the stored angles in this
        // table only the 270 is kept.
        QTest::newRow("rotation beyond a turn") << int(camera_toupcam) << "Rotate" << QVariant(450) << "rotate" << 0LL;
        QTest::newRow("rotation 270 kept") << int(camera_toupcam) << "Rotate" << QVariant(270) << "rotate" << 270LL;
        QTest::newRow("ToupTek time above") << int(camera_toupcam) << "Expo_time" << QVariant(999999) << "time" << 360000LL;
        // Goes to the lower end, 2. Read as an unsigned number, -1 would be 4294967295 and end up
        // at the upper one, so the sign has to survive until the range is applied.
        QTest::newRow("ToupTek time negative") << int(camera_toupcam) << "Expo_time" << QVariant(-1) << "time" << 2LL;
        QTest::newRow("ToupTek gain below") << int(camera_toupcam) << "Gain" << QVariant(1) << "gain" << 20LL;
        // Cut to 16 bits, 70000 would be 4464, a gain that looks quite ordinary. The expected 5000
        // shows that the range is applied before the value is narrowed.
        QTest::newRow("ToupTek gain beyond 16 bits") << int(camera_toupcam) << "Gain" << QVariant(70000) << "gain" << 5000LL;
        // The lower end depends on the kind: 100 here, against 2 for ToupTek.
        QTest::newRow("UVCSAM time below") << int(camera_uvcsam) << "Expo_time" << QVariant(50) << "time" << 100LL;
        QTest::newRow("SCMCAM gain above") << int(camera_scmcam) << "Gain" << QVariant(9000) << "gain" << 5000LL;
        QTest::newRow("brightness above") << int(camera_toupcam) << "Brightness" << QVariant(500) << "brightness" << 64LL;
        QTest::newRow("brightness below") << int(camera_toupcam) << "Brightness" << QVariant(-500) << "brightness" << -64LL;
        QTest::newRow("contrast below") << int(camera_toupcam) << "Contrast" << QVariant(-101) << "contrast" << -100LL;
        // Text that is no number converts to 0 and is then raised to the lowest gamma, 20. It does
        // not fall back to the default of 100.
        QTest::newRow("gamma unreadable") << int(camera_toupcam) << "Gamma" << QVariant("dim") << "gamma" << 20LL;
        QTest::newRow("gamma above") << int(camera_toupcam) << "Gamma" << QVariant(1000) << "gamma" << 180LL;
        QTest::newRow("saturation above") << int(camera_toupcam) << "Saturation" << QVariant(300) << "saturation" << 255LL;
        QTest::newRow("hue below") << int(camera_toupcam) << "HUE" << QVariant(-999) << "hue" << -180LL;
        QTest::newRow("temperature below") << int(camera_toupcam) << "WB_Temp" << QVariant(10) << "temp" << 2000LL;
        QTest::newRow("tint above") << int(camera_toupcam) << "WB_TINT" << QVariant(99999) << "tint" << 2500LL;
        // ToupTek gains run from -127 to 127 around zero, whereas the UVCSAM green gain below
        // starts at 1.
        QTest::newRow("ToupTek red gain above") << int(camera_toupcam) << "gain_R" << QVariant(400) << "red" << 127LL;
        QTest::newRow("ToupTek blue gain below") << int(camera_toupcam) << "gain_B" << QVariant(-400) << "blue" << -127LL;
        QTest::newRow("UVCSAM green gain below") << int(camera_uvcsam) << "gain_G" << QVariant(-3) << "green" << 1LL;
        QTest::newRow("SCMCAM brightness above") << int(camera_scmcam) << "Brightness" << QVariant(99) << "brightness" << 64LL;
        QTest::newRow("SCMCAM gamma below") << int(camera_scmcam) << "Gamma" << QVariant(0) << "gamma" << 20LL;
    }

    void profile_values_are_held_to_the_setters_ranges()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, field);
        QFETCH(long long, read);
        // For the UVCSAM and SCMCAM kinds the prefix also holds the start of the key name, so the
        // same short key from the table fits all three.
        const QString prefix = kind == camera_toupcam  ? "Touptek_settings/"
                               : kind == camera_uvcsam ? "UVCSAM_settings/uvcsam_"
                                                       : "SCMCAM_settings/scmcam_";
        // Auto exposure is stored as off, so that the time and gain from the file are the ones in
        // use and are not adjusted on the way.
        write_profile({{prefix + key, stored}, {prefix + "Auto_Exposition", false}});
        auto f = live_camera(camera_type(kind));
        const touptek_settings_struct s = settings_of(*f);
        // Maps the names used in the table to the fields of the record, all as long long, so one
        // comparison serves fields of different types.
        const QMap<QString, long long> fields = {
            {"roi", s.roi_percent},      {"rotate", s.rotate},         {"time", s.expo_time},
            {"gain", s.gain},            {"brightness", s.brightness}, {"contrast", s.contrast},
            {"gamma", s.gamma},          {"saturation", s.saturation}, {"hue", s.hue},
            {"temp", s.wb_temp},         {"tint", s.wb_tint},          {"red", s.gain_r},
            {"green", s.gain_g},         {"blue", s.gain_b}};
        // value() gives 0 for an unknown name, which would match the rows that expect 0; a
        // misspelt field must fail here instead.
        QVERIFY(fields.contains(field));
        QCOMPARE(fields.value(field), read);
        // The checks below ask the ToupTek simulator, which has no camera when another kind is
        // under test.
        if (kind != camera_toupcam)
            return;
        // What reached the camera is inside its range too.
        if (field == "rotate")
            QCOMPARE(toupcam_sim::property(toupcam_id, "Option24", -1), read);
        if (field == "time")
            QCOMPARE(toupcam_sim::property(toupcam_id, "ExpoTime", -1), read);
        if (field == "gain")
            QCOMPARE(toupcam_sim::property(toupcam_id, "ExpoAGain", -1), read);
        // -1 is itself a possible brightness, so the last argument lies far outside the range of
        // -64 to 64.
        if (field == "brightness")
            QCOMPARE(toupcam_sim::property(toupcam_id, "Brightness", -1000), read);
        // The call carries temperature and tint in that order; front() is the temperature.
        if (field == "temp")
            QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_TempTint").front(), read);
    }

    // A limit stored wrapped round (a maximum gain of -5 read as 65531) or a
    // pair with nothing between its ends would leave a slider stuck: such a
    // pair keeps its defaults; a sound pair is taken.
    void auto_exposure_limits_that_cannot_be_are_refused_data()
    {
        QTest::addColumn<QString>("min_key");
        QTest::addColumn<QVariant>("min_stored");
        QTest::addColumn<QString>("max_key");
        QTest::addColumn<QVariant>("max_stored");
        QTest::addColumn<long long>("min_read");
        QTest::addColumn<long long>("max_read");
        // The minimum of 10 would do by itself, yet 0 is expected: the two limits are taken or
        // refused together, so that a stored end is not paired with a default one.
        QTest::newRow("max gain negative") << "Min_auto_gain" << QVariant(10) << "Max_auto_gain" << QVariant(-5) << 0LL
                                           << 2000LL;
        // Another value that narrowing would disguise, as 4464. With 10 below it the pair would
        // look sound, so the check has to come before the cut to 16 bits.
        QTest::newRow("max gain beyond 16 bits") << "Min_auto_gain" << QVariant(10) << "Max_auto_gain" << QVariant(70000)
                                                 << 0LL << 2000LL;
        QTest::newRow("gains crossed") << "Min_auto_gain" << QVariant(900) << "Max_auto_gain" << QVariant(300) << 0LL
                                       << 2000LL;
        // Equal ends are refused too, since they leave no range to move in.
        QTest::newRow("gains equal") << "Min_auto_gain" << QVariant(300) << "Max_auto_gain" << QVariant(300) << 0LL
                                     << 2000LL;
        QTest::newRow("gains sound") << "Min_auto_gain" << QVariant(150) << "Max_auto_gain" << QVariant(900) << 150LL
                                     << 900LL;
        QTest::newRow("time negative") << "Min_auto_expo_time" << QVariant(-1) << "Max_auto_expo_time"
                                       << QVariant(30000) << 4000LL << 40000LL;
        // An unreadable maximum also throws away the readable minimum of 100.
        QTest::newRow("time unreadable") << "Min_auto_expo_time" << QVariant(100) << "Max_auto_expo_time"
                                         << QVariant("long") << 4000LL << 40000LL;
        QTest::newRow("times sound") << "Min_auto_expo_time" << QVariant(100) << "Max_auto_expo_time"
                                     << QVariant(30000) << 100LL << 30000LL;
    }

    void auto_exposure_limits_that_cannot_be_are_refused()
    {
        QFETCH(QString, min_key);
        QFETCH(QVariant, min_stored);
        QFETCH(QString, max_key);
        QFETCH(QVariant, max_stored);
        QFETCH(long long, min_read);
        QFETCH(long long, max_read);
        write_profile({{"Touptek_settings/" + min_key, min_stored}, {"Touptek_settings/" + max_key, max_stored}});
        auto f = live_camera(camera_toupcam);
        const touptek_settings_struct s = settings_of(*f);
        // A row is about either the gains or the times, and the key name tells which. The other
        // pair is not in the file.
        const bool gains = min_key.contains("gain");
        // The gains are ushort and the times uint. Casting all to long long gives both branches
        // and the expected value one type, as QCOMPARE asks for.
        QCOMPARE(gains ? (long long)s.min_auto_gain : (long long)s.min_auto_expo_time, min_read);
        QCOMPARE(gains ? (long long)s.max_auto_gain : (long long)s.max_auto_expo_time, max_read);
        // The camera was given the same limits.
        const std::vector<long long> put = last_args(toupcam_sim::call_log(), "Toupcam_put_MaxAutoExpoTimeAGain");
        // A failed QCOMPARE leaves the test, so the elements below are not read from a list that
        // is too short.
        QCOMPARE(put.size(), size_t(2));
        // The call carries only the upper limits, the time first and the gain second.
        QCOMPARE(gains ? put[1] : put[0], max_read);
    }

    // The white-balance rectangle of a profile is only a suggestion: any
    // corner outside the sensor (the lowest int included, which overflowed
    // the rectangle's width) or a rectangle turned inside out gives way to
    // the centred one; a sound one is kept. What the camera is given lies
    // on the sensor either way.
    void white_balance_rectangle_is_held_to_the_sensor_data()
    {
        QTest::addColumn<QVariantList>("stored"); // left, top, right, bottom
        QTest::addColumn<bool>("kept");
        // 64 wide and 48 high, well inside the sensor. The other rows spoil one corner of this
        // rectangle each, so a refusal can be put down to that corner.
        QTest::newRow("sound") << QVariantList{100, 80, 164, 128} << true;
        // 164 less this left edge is 2147483812, more than an int can hold, so the corner has to
        // be refused before a width is worked out.
        QTest::newRow("left at the lowest int") << QVariantList{-2147483648LL, 80, 164, 128} << false;
        QTest::newRow("top at the lowest int") << QVariantList{100, -2147483648LL, 164, 128} << false;
        QTest::newRow("left negative") << QVariantList{-2, 80, 164, 128} << false;
        QTest::newRow("right at the highest int") << QVariantList{100, 80, 2147483647LL, 128} << false;
        // The rows run from 0 to 479, so 480 is the first value outside.
        QTest::newRow("bottom beyond the sensor") << QVariantList{100, 80, 164, 480} << false;
        QTest::newRow("beyond int") << QVariantList{100, 80, 164, 9999999999LL} << false;
        // All four corners lie on the sensor here; only their order is wrong, with left 300 beyond
        // right 164.
        QTest::newRow("inside out") << QVariantList{300, 80, 164, 128} << false;
        QTest::newRow("unreadable") << QVariantList{"wide", 80, 164, 128} << false;
    }

    void white_balance_rectangle_is_held_to_the_sensor()
    {
        QFETCH(QVariantList, stored);
        QFETCH(bool, kept);
        write_profile({{"Touptek_settings/WB_rect_left", stored.at(0)},
                       {"Touptek_settings/WB_rect_top", stored.at(1)},
                       {"Touptek_settings/WB_rect_right", stored.at(2)},
                       {"Touptek_settings/WB_rect_bottom", stored.at(3)}});
        auto f = live_camera(camera_toupcam);
        f->run([](camera *w) { w->get_WBAuxRect_value(); });
        const touptek_settings_struct s = settings_of(*f);
        // The size of the simulated sensor when live_camera() is given none.
        const int width = 640;
        const int height = 480;
        if (kept) {
            QCOMPARE(s.wb_rect_left, stored.at(0).toInt());
            QCOMPARE(s.wb_rect_bottom, stored.at(3).toInt());
        } else {
            // The centred rectangle of a fifth of each side.
            QCOMPARE(s.wb_rect_left, 256);
            // A fifth of 480 is 96, and (480 - 96) / 2 gives 192 to 288. Across, a fifth of 640 is
            // 128, which gives 256 to 384.
            QCOMPARE(s.wb_rect_top, 192);
            QCOMPARE(s.wb_rect_right, 384);
            QCOMPARE(s.wb_rect_bottom, 288);
        }
        const std::vector<long long> put = last_args(toupcam_sim::call_log(), "Toupcam_put_AEAuxRect");
        QCOMPARE(put.size(), size_t(4));
        // Checked for kept and replaced rectangles alike. The strict comparisons ask for some
        // width and height, and for right and bottom edges that are still pixels of the sensor.
        QVERIFY(put[0] >= 0 && put[0] < put[2] && put[2] < width);
        QVERIFY(put[1] >= 0 && put[1] < put[3] && put[3] < height);
    }

    // The page's profile dialogs name a file: the record is saved there and
    // read from there, the last used profile stays as it was until the
    // camera is let go, and then holds what is in use.
    void named_profile_is_saved_and_opened_by_its_name()
    {
        const QString named = QDir(data_folder_path).filePath(QStringLiteral("camprofiles/evening.tci"));
        // A run that failed half way leaves its file behind, as the removal at the end is then not
        // reached. Starting without it makes sure that the values found are from this run.
        QFile::remove(named);
        auto f = live_camera(camera_toupcam);
        f->run([&named](camera *w) {
            w->set_touptek_bright_value(-20);
            w->set_touptek_saturation_value(200);
            w->save_touptek_cam_profile_as(named);
        });
        {
            // The block closes this QSettings before the worker goes on to use the same file.
            QSettings file(named, QSettings::IniFormat);
            QCOMPARE(file.value("Touptek_settings/Brightness").toInt(), -20);
            QCOMPARE(file.value("Touptek_settings/Saturation").toInt(), 200);
        }
        // Saving under a name must not touch the last used profile, which has not been written at
        // all so far.
        QVERIFY(!profile_value("Touptek_settings/Brightness").isValid());

        // Changed since, then the named profile is opened again.
        f->run([&named](camera *w) {
            // Three different states meet here: 30 goes into the last used profile, -20 is in the
            // named one, and opening that must bring -20 back into the record and to the camera.
            w->set_touptek_bright_value(30);
            w->set_touptek_saturation_value(50);
            w->save_touptek_cam_profile();
            w->open_touptek_cam_profile_file(named);
        });
        touptek_settings_struct s = settings_of(*f);
        QCOMPARE(s.brightness, -20);
        QCOMPARE(s.saturation, 200);
        QCOMPARE(toupcam_sim::property(toupcam_id, "Brightness"), -20LL);
        // Opening a named profile does not write the last used one, so that still holds the 30
        // saved just before.
        QCOMPARE(profile_value("Touptek_settings/Brightness").toInt(), 30);
        // Letting the camera go writes the settings in use. It has to happen before the next
        // check, which expects the -20 of the named profile in place of the 30.
        f.reset();
        // The last used settings are those of the named profile now.
        QCOMPARE(profile_value("Touptek_settings/Brightness").toInt(), -20);
        QFile::remove(named);
    }

    // A file far larger than any profile is neither read nor loaded to be
    // written over: opening it changes nothing, saving replaces it.
    void oversized_profile_files_are_refused()
    {
        const QString named = QDir(data_folder_path).filePath(QStringLiteral("camprofiles/huge.tci"));
        // QFile does not create folders, and nothing has been saved there yet in this test.
        QDir().mkpath(QFileInfo(named).path());
        {
            QFile huge(named);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // The start is a sound profile with a brightness of 40. If the file were read in spite
            // of its size, the checks for 0 below would see the 40.
            QByteArray block = "[Touptek_settings]\nBrightness=40\n";
            // The filling alone is as long as the limit, so the lines before it take the file over
            // it.
            block += QByteArray(int(camera_profile_max_bytes), '#');
            QVERIFY(huge.write(block) == block.size());
        }
        QVERIFY(!camera::profile_is_readable(named));
        // Put in place before the camera starts, so that the reading at the start meets the large
        // file as well. QFile::copy does not replace an existing file and relies on the clean
        // start.
        QFile::copy(named, profile_path());
        auto f = live_camera(camera_toupcam);
        // The last used profile too reads as missing: the defaults.
        touptek_settings_struct s = settings_of(*f);
        QCOMPARE(s.brightness, 0);
        QCOMPARE(s.gamma, 100);
        // Refusing the file leaves the record alone, so the brightness is still 0 afterwards.
        f->run([&named](camera *w) { w->open_touptek_cam_profile_file(named); });
        s = settings_of(*f);
        QCOMPARE(s.brightness, 0);
        f->run([&named](camera *w) {
            w->set_touptek_bright_value(7);
            w->save_touptek_cam_profile_as(named);
        });
        // The small size shows that the old filling is gone: the file was replaced and not merged
        // with the new values.
        QVERIFY(QFileInfo(named).size() < 4096);
        QSettings file(named, QSettings::IniFormat);
        QCOMPARE(file.value("Touptek_settings/Brightness").toInt(), 7);
        QFile::remove(named);
    }

    void changed_white_balance_mode_in_the_file_loses_nothing()
    {
        auto f = live_camera(camera_toupcam);
        // Both counts are taken before the profile is opened, because the start of the camera has
        // already added to them.
        const int states = f->reports->count_of("state(");
        const int openings = toupcam_sim::call_log().count("Toupcam_Open");
        // The gain mode differs from the one the camera runs in, and that is what makes a second
        // opening necessary. The other values are there to be lost if the release in between saved
        // the old record.
        const QMap<QString, QVariant> profile = {{"Touptek_settings/is_RGB_gain_mode", true},
                                                 {"Touptek_settings/gain_R", 40},
                                                 {"Touptek_settings/gain_G", 50},
                                                 {"Touptek_settings/gain_B", 60},
                                                 {"Touptek_settings/WB_rect_left", 100},
                                                 {"Touptek_settings/WB_rect_top", 80},
                                                 {"Touptek_settings/WB_rect_right", 164},
                                                 {"Touptek_settings/WB_rect_bottom", 128},
                                                 {"Touptek_settings/ROI_percent", 120},
                                                 {"Touptek_settings/Saturation", 77},
                                                 {"Touptek_settings/Brightness", 9}};
        // Written while the camera is running, whose record still holds the former values.
        write_profile(profile);
        f->run([](camera *w) { w->open_touptek_cam_profile(); });
        // Opened once more, with the at sign of the gain mode, and quietly.
        QStringList opened;
        // The log has all calls in order; the text of an opening call is the name the camera was
        // opened by, so the last one found belongs to the second opening.
        for (const camera_sim::sim_call &c : toupcam_sim::call_log().calls()) {
            if (c.name == "Toupcam_Open")
                opened << QString::fromStdString(c.text);
        }
        QCOMPARE(opened.size(), openings + 1);
        QCOMPARE(opened.last(), QStringLiteral("@tp-c"));
        // That something does not come cannot be waited for, so a late state report gets 50 ms to
        // show up before the count is compared.
        QTest::qWait(50);
        QCOMPARE(f->reports->count_of("state("), states);
        QVERIFY(f->worker->isConnected());
        // The release saved the whole record over the file: nothing of it is lost.
        for (auto it = profile.begin(); it != profile.end(); ++it)
            QCOMPARE(profile_value(it.key()).toString(), it.value().toString());
        const touptek_settings_struct s = settings_of(*f);
        QVERIFY(s.rgb_gain_mode);
        QCOMPARE(s.gain_r, 40);
        QCOMPARE(s.roi_percent, 120);
        QCOMPARE(s.saturation, 77);
        QCOMPARE(s.wb_rect_right, 164);
        // The gains are sent in the order red, green, blue.
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_WhiteBalanceGain"), (std::vector<long long>{40, 50, 60}));
        QCOMPARE(toupcam_sim::property(toupcam_id, "Saturation"), 77LL);
        QCOMPARE(toupcam_sim::property(toupcam_id, "Brightness"), 9LL);
    }

    void negative_indexes_never_reach_the_file()
    {
        auto f = live_camera(camera_toupcam);
        // An emptied snapshot list on the page sends -1.
        f->run([](camera *w) { w->set_snap_resolution(-1); });
        // A camera that vanishes is let go like any other, and its profile is written on the way.
        // The file can be checked once the worker reports no connection.
        toupcam_sim::unplug(toupcam_id);
        QTRY_VERIFY_WITH_TIMEOUT(!f->worker->isConnected(), 5000);
        // The -1 from the page must not be stored: the snapshot index is expected to be 0 and the
        // video index, which nobody changed, 2.
        QCOMPARE(profile_value("Touptek_settings/photo_resolution_index_touptek").toInt(), 0);
        QCOMPARE(profile_value("Touptek_settings/video_resolution_index_touptek").toInt(), 2);
    }

    void indexes_are_saved_under_the_released_cameras_kind()
    {
        auto f = live_camera(camera_toupcam);
        f->run([](camera *w) {
            // The video index 1 differs from the default of 2, so finding it in the file shows
            // that this record was saved and not a fresh one.
            w->set_frame_resolution(1);
            w->set_snap_resolution(0);
        });
        // A change of kind lets the ToupTek camera go (maybe once the gate reopens).
        f->choose(camera_hdmi);
        // The new kind is reported first and the old camera may go later. The file is written on
        // the release, so the second wait is needed before it is read.
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("kind(8)"), 5000);
        QTRY_VERIFY(!f->worker->isConnected());
        QCOMPARE(profile_value("Touptek_settings/video_resolution_index_touptek").toInt(), 1);
        QCOMPARE(profile_value("Touptek_settings/photo_resolution_index_touptek").toInt(), 0);
        // By now the chosen kind is another one. The indexes of the released camera must not turn
        // up under its keys.
        QVERIFY(!profile_value("cam_settings/video_resolution_index_hdmi").isValid());
        QVERIFY(!profile_value("cam_settings/photo_resolution_index_hdmi").isValid());
    }

    void uvcsam_profile_is_read_again_after_the_opening()
    {
        write_profile({{"UVCSAM_settings/uvcsam_Brightness", 21}, {"UVCSAM_settings/uvcsam_Saturation", 90}});
        camera::timer_intervals intervals = fast_intervals();
        // 300 ms leaves a gap between the opening and the second reading, in which the test can
        // see that nothing has been sent yet.
        intervals.profile_reread = 300;
        auto f = live_camera(camera_uvcsam, 640, 480, intervals);
        QElapsedTimer since_opening;
        since_opening.start();
        // The first reading came before the camera was open: nothing reached it.
        QVERIFY(!uvcsam_put_seen(UVCSAM_BRIGHTNESS, 21));
        QTRY_VERIFY_WITH_TIMEOUT(uvcsam_put_seen(UVCSAM_BRIGHTNESS, 21), 5000);
        QVERIFY(uvcsam_put_seen(UVCSAM_SATURATION, 90));
        // The clock starts when live_camera() returns, a little after the opening, so less than
        // the full 300 ms may have been measured.
        QVERIFY2(since_opening.elapsed() >= 200, qPrintable(QString::number(since_opening.elapsed())));
    }

    void uvcsam_profile_reread_real_interval()
    {
        write_profile({{"SCMCAM_settings/scmcam_Brightness", 21}});
        camera::timer_intervals intervals = fast_intervals();
        // Puts the program's own interval in place of the shortened one. The check after it makes
        // a changed default fail here by its value and not further down by its timing.
        intervals.profile_reread = camera::timer_intervals().profile_reread;
        QCOMPARE(intervals.profile_reread, 2000);
        auto f = live_camera(camera_scmcam, 640, 480, intervals);
        QElapsedTimer since_opening;
        since_opening.start();
        QTRY_VERIFY_WITH_TIMEOUT(uvcsam_put_seen(UVCSAM_BRIGHTNESS, 21), 6000);
        // 1700 instead of 2000 allows for the time between the opening and the start of the clock.
        QVERIFY2(since_opening.elapsed() >= 1700, qPrintable(QString::number(since_opening.elapsed())));
    }

    void uvcsam_profile_indexes_stored_by_hand()
    {
        // Both indexes are valid for a camera with five sizes, 0 to 4, and they differ, so they
        // can be told apart in the list report.
        write_profile({{"UVCSAM_settings/uvcsam_video_resolution_ind", 4},
                       {"UVCSAM_settings/uvcsam_photo_resolution_ind", 2}});
        auto spec = uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc-5", 1280, 960, camera_sim::pixel_layout::rgba);
        spec.resolutions = {{1280, 960}, {1024, 768}, {800, 600}, {640, 480}, {320, 240}};
        uvcsam_sim::add_device(spec);
        {
            // The device with its five sizes has been added already, so the fixture is set up
            // directly and not through live_camera().
            camera_worker_fixture f;
            f.choose(camera_uvcsam);
            QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains("list(5,4,2)"), 5000);
        }
        QCOMPARE(profile_value("UVCSAM_settings/uvcsam_video_resolution_ind").toInt(), 4);
        // The snapshot index was read as 2, as the list report shows, but after the release the
        // file holds 4 for it, the same as for the video.
        QCOMPARE(profile_value("UVCSAM_settings/uvcsam_photo_resolution_ind").toInt(), 4);
    }

    void profile_saves_manual_values_and_opens_for_any_kind()
    {
        auto f = live_camera(camera_toupcam);
        // call() hands back the result of the function, so the profile has been saved when the
        // checks of the file begin.
        QVERIFY(call<bool>(*f, [](camera *w) {
            w->set_touptek_auto_expo(false);
            w->set_touptek_expo_value(20000);
            w->set_touptek_expo_gain(300);
            // Auto exposure is on again when the profile is saved. The file must say so and still
            // hold the manual 20000 and 300, not what auto exposure is using.
            w->set_touptek_auto_expo(true);
            w->set_touptek_bright_value(-12);
            w->save_touptek_cam_profile();
            return true;
        }));
        QCOMPARE(profile_value("Touptek_settings/Auto_Exposition").toBool(), true);
        QCOMPARE(profile_value("Touptek_settings/Expo_time").toInt(), 20000);
        QCOMPARE(profile_value("Touptek_settings/Gain").toInt(), 300);
        QCOMPARE(profile_value("Touptek_settings/Brightness").toInt(), -12);
        // Ends the first fixture before the file is changed by hand; its release writes the whole
        // record and would otherwise put the old saturation back.
        f->end();

        // On an OpenCV kind the profile is read and reported; nothing reaches a camera.
        write_profile({{"Touptek_settings/Saturation", 77}});
        camera_worker_fixture other;
        other.run([](camera *w) {
            // The kind is set first, so that the profile is opened for an OpenCV camera, although
            // the values come from the ToupTek group.
            w->set_cam_type_value(camera_hdmi);
            w->open_touptek_cam_profile();
        });
        QTRY_VERIFY(other.reports->log.contains("settings"));
        QCOMPARE(other.reports->settings.saturation, 77);
        // Not in the last write_profile() call: the -12 comes from the first camera's saving, so
        // adding the saturation must have kept the other keys.
        QCOMPARE(other.reports->settings.brightness, -12);
    }
};

QTEST_GUILESS_MAIN(test_camera_profiles)
#include "test_camera_profiles.moc"
