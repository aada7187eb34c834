// The camera settings of the vendor cameras, the colour filters, snapshots
// and the camera profile, against the simulated cameras.

#include "camera_worker_fixture.h"
#include "globals.h"
#include "toupcam_sim.h"
#include "uvcsam_sim.h"

#include <QDir>
#include <QSettings>

using namespace std::chrono_literals;

namespace {

const std::u16string toupcam_id = u"tp-c";

QString profile_path()
{
    return QDir(data_folder_path).filePath(QStringLiteral("camprofiles/lastModified.tci"));
}

void write_profile(const QMap<QString, QVariant> &values)
{
    QDir().mkpath(QFileInfo(profile_path()).path());
    QSettings file(profile_path(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        file.setValue(it.key(), it.value());
}

QVariant profile_value(const QString &key)
{
    QSettings file(profile_path(), QSettings::IniFormat);
    return file.value(key);
}

std::vector<long long> last_args(const camera_sim::sim_call_log &log, const std::string &name)
{
    std::vector<long long> args;
    for (const camera_sim::sim_call &c : log.calls()) {
        if (c.name == name)
            args = c.args;
    }
    return args;
}

// A worker with a live ToupTek camera of the given size.
std::unique_ptr<camera_worker_fixture> live_toupcam(int width = 640, int height = 480)
{
    toupcam_sim::add_device(toupcam_sim::make_device(u"UCMOS05100KPA", toupcam_id, width, height));
    auto f = std::make_unique<camera_worker_fixture>();
    f->choose(camera_toupcam);
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(f->worker->isConnected(), 5000);
        QTRY_VERIFY(f->reports->log.contains(QStringLiteral("state(1,UCMOS05100KPA,0)")));
    }();
    return f;
}

template <typename R>
R call(camera_worker_fixture &f, const std::function<R(camera *)> &slot)
{
    R result{};
    f.run([&](camera *w) { result = slot(w); });
    return result;
}

} // namespace

class test_camera_controls : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        toupcam_sim::reset();
        uvcsam_sim::reset();
        QFile::remove(profile_path());
    }

    void toupcam_exposure_is_clamped_and_refused_under_auto()
    {
        auto f = live_toupcam();
        // Auto exposure is on after a first start: manual values are refused.
        QVERIFY(!call<bool>(*f, [](camera *w) { return w->set_touptek_expo_value(5000); }));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(false); }));
        QTRY_VERIFY(f->reports->log.contains("settings"));
        struct row
        {
            bool gain;
            int value;
            long long stored;
        };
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
        QVERIFY(call<bool>(*f, [](camera *w) {
            w->set_touptek_auto_expo(false);
            w->set_touptek_expo_value(14000);
            return w->set_touptek_expo_gain(150);
        }));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(true); }));
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_MaxAutoExpoTimeAGain"),
                 (std::vector<long long>{40000, 2000}));
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_MinAutoExpoTimeAGain"),
                 (std::vector<long long>{4000, 0}));
        QSignalSpy limits(f->worker, &camera::send_touptek_minMaxAutoExpoTimeAGain);
        QSignalSpy exposure(f->worker, &camera::send_touptek_exposure);
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(true); }));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(false); }));
        QCOMPARE(limits.size(), 1);
        QCOMPARE(limits.at(0).at(0).toUInt(), 40000u);
        QCOMPARE(exposure.size(), 1);
        // The values in force when it was switched on.
        QCOMPARE(exposure.at(0).at(0).value<ushort>(), ushort(150));
        QCOMPARE(exposure.at(0).at(1).toUInt(), 14000u);
    }

    void toupcam_white_balance_and_rotation()
    {
        auto f = live_toupcam();
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_color_temp(6000); }));
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_TempTint"), (std::vector<long long>{6000, 1000}));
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
        const int states = f->reports->count_of("state(");
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_rgb_gain_mode(true); }));
        QVERIFY(!call<bool>(*f, [](camera *w) { return w->set_touptek_color_temp(6000); }));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_gain_red(12); }));
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_WhiteBalanceGain"), (std::vector<long long>{12, 0, 0}));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_rgb_gain_mode(false); }));
        QStringList opened;
        for (const camera_sim::sim_call &c : toupcam_sim::call_log().calls()) {
            if (c.name == "Toupcam_Open")
                opened << QString::fromStdString(c.text);
        }
        QCOMPARE(opened.mid(opened.size() - 2), (QStringList{"@tp-c", "tp-c"}));
        QTest::qWait(50);
        QCOMPARE(f->reports->count_of("state("), states);
        QVERIFY(f->worker->isConnected());
        f->confirm();
        const int frames = f->reports->frames.size();
        QTRY_VERIFY(f->reports->frames.size() > frames);
    }

    void region_of_interest_steps_and_limits()
    {
        write_profile({{"Touptek_settings/video_resolution_index_touptek", 0}});
        auto f = live_toupcam(2592, 1944);
        QSignalSpy zoomed_in(f->worker, &camera::cam_ROI_zoom_in_limit_met);
        QSignalSpy zoomed_out(f->worker, &camera::cam_ROI_zoom_out_limit_met);
        for (int i = 0; i < 10; ++i)
            f->run([](camera *w) { w->cam_ROI_zoom_in(); });
        f->run([](camera *w) {
            for (int i = 0; i < 10; ++i)
                w->cam_ROI_move_right();
        });
        // 150 % with the offset at +50 of 100: the example of the sensor's middle half.
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_Roi"), (std::vector<long long>{972, 486, 1296, 972}));
        QCOMPARE(zoomed_in.size(), 0);
        for (int i = 0; i < 5; ++i)
            f->run([](camera *w) { w->cam_ROI_zoom_in(); });
        QCOMPARE(zoomed_in.size(), 1); // 175 at the 15th step
        f->run([](camera *w) { w->cam_ROI_zoom_in(); });
        QCOMPARE(zoomed_in.size(), 2);
        zoomed_out.clear();
        f->run([](camera *w) { w->reset_cam_ROI(); });
        QCOMPARE(zoomed_out.size(), 1);
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_Roi"), (std::vector<long long>{0, 0, 2592, 1944}));
        // The steps stay at their limits.
        QSignalSpy right(f->worker, &camera::cam_ROI_move_right_limit_met);
        f->run([](camera *w) {
            for (int i = 0; i < 25; ++i)
                w->cam_ROI_move_right();
        });
        QVERIFY(right.size() >= 2);
    }

    void white_balance_rectangle_is_kept_inside()
    {
        auto f = live_toupcam();
        QSignalSpy reported(f->worker, &camera::send_WBAuxRect_value);
        // 10 px wide, reaching beyond the right edge: the centred default instead.
        f->run([](camera *w) { w->set_WBAuxRect_value(QPointF(635, 100), QRectF(0, 0, 10, 10)); });
        f->run([](camera *w) { w->get_WBAuxRect_value(); });
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.at(0).at(0).toPointF(), QPointF(256, 192));
        QCOMPARE(reported.at(0).at(1).toRectF(), QRectF(0, 0, 128, 96));
        // Frame size 160 x 120 (the live resolution): scaled to it.
        QCOMPARE(last_args(toupcam_sim::call_log(), "Toupcam_put_AEAuxRect"), (std::vector<long long>{64, 48, 96, 72}));
        // A quarter turn: nothing is reported.
        f->run([](camera *w) {
            w->rotate_left();
            w->get_WBAuxRect_value();
        });
        QCOMPARE(reported.size(), 1);
    }

    void filters_are_exclusive_and_follow_the_camera()
    {
        camera_worker_fixture idle;
        idle.run([](camera *w) {
            w->set_cam_type_value(camera_toupcam);
            w->change_cam_red_filter_value();
        });
        QTRY_VERIFY(idle.reports->log.contains("red(0)"));
        idle.end();

        auto f = live_toupcam();
        QSignalSpy green(f->worker, &camera::send_green_filter_state);
        QSignalSpy red(f->worker, &camera::send_red_filter_state);
        f->run([](camera *w) {
            w->change_cam_green_filter_value();
            w->change_cam_red_filter_value();
        });
        QCOMPARE(green.size(), 1);
        QCOMPARE(red.size(), 1);
        QCOMPARE(red.at(0).at(0).toBool(), true);
        // Filtered frames arrive, and the red filter outlives a replug.
        toupcam_sim::unplug(toupcam_id);
        QTRY_VERIFY_WITH_TIMEOUT(!f->worker->isConnected(), 5000);
        toupcam_sim::replug(toupcam_id);
        QTRY_VERIFY_WITH_TIMEOUT(f->worker->isConnected(), 5000);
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

    void toupcam_snapshots_now_or_from_a_still()
    {
        auto f = live_toupcam();
        QTRY_VERIFY(!f->reports->frames.isEmpty());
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
        QVERIFY(info.endsWith(QStringLiteral("Цветовой тон: 0")));
        // Another size: a still image comes later with its own event.
        f->run([](camera *w) {
            w->set_snap_resolution(0);
            w->make_snap();
        });
        QTRY_COMPARE_WITH_TIMEOUT(f->reports->snaps.size(), 2, 5000);
        QCOMPARE(f->reports->snaps.at(1).size(), QSize(640, 480));
    }

    void uvcsam_settings_use_numbered_properties()
    {
        uvcsam_sim::add_device(
            uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc-c", 640, 480, camera_sim::pixel_layout::rgba));
        camera_worker_fixture f;
        f.choose(camera_uvcsam);
        QTRY_VERIFY_WITH_TIMEOUT(f.worker->isConnected(), 5000);
        QVERIFY(!call<bool>(f, [](camera *w) { return w->set_touptek_color_temp(5000); }));
        QVERIFY(call<bool>(f, [](camera *w) { return w->set_touptek_auto_expo(false); }));
        QVERIFY(call<bool>(f, [](camera *w) { return w->set_touptek_expo_value(50); }));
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
            w->set_frame_resolution(1);
            w->set_snap_resolution(0);
        });
        QTRY_VERIFY(!f.reports->frames.isEmpty());
        f.run([](camera *w) { w->make_snap(); });
        QTest::qWait(50);
        QVERIFY(f.reports->snaps.isEmpty());
        f.run([](camera *w) {
            w->set_snap_resolution(1);
            w->make_snap();
        });
        QTRY_COMPARE(f.reports->snaps.size(), 1);
        QVERIFY(f.reports->snap_infos.at(0).startsWith(QStringLiteral("Камера: UVCSAM\nВремя выдержки: ")));
        QVERIFY(!f.reports->snap_infos.at(0).contains(QStringLiteral("температура")));
    }

    void uvcsam_profile_indexes_stored_by_hand()
    {
        write_profile({{"UVCSAM_settings/uvcsam_video_resolution_ind", 4},
                       {"UVCSAM_settings/uvcsam_photo_resolution_ind", 2}});
        auto spec = uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc-5", 1280, 960, camera_sim::pixel_layout::rgba);
        spec.resolutions = {{1280, 960}, {1024, 768}, {800, 600}, {640, 480}, {320, 240}};
        uvcsam_sim::add_device(spec);
        {
            camera_worker_fixture f;
            f.choose(camera_uvcsam);
            QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains("list(5,4,2)"), 5000);
        }
        QCOMPARE(profile_value("UVCSAM_settings/uvcsam_video_resolution_ind").toInt(), 4);
        QCOMPARE(profile_value("UVCSAM_settings/uvcsam_photo_resolution_ind").toInt(), 4);
    }

    void profile_saves_manual_values_and_opens_for_any_kind()
    {
        auto f = live_toupcam();
        QVERIFY(call<bool>(*f, [](camera *w) {
            w->set_touptek_auto_expo(false);
            w->set_touptek_expo_value(20000);
            w->set_touptek_expo_gain(300);
            w->set_touptek_auto_expo(true);
            w->set_touptek_bright_value(-12);
            w->save_touptek_cam_profile();
            return true;
        }));
        QCOMPARE(profile_value("Touptek_settings/Auto_Exposition").toBool(), true);
        QCOMPARE(profile_value("Touptek_settings/Expo_time").toInt(), 20000);
        QCOMPARE(profile_value("Touptek_settings/Gain").toInt(), 300);
        QCOMPARE(profile_value("Touptek_settings/Brightness").toInt(), -12);
        f->end();

        // On an OpenCV kind the profile is read and reported; nothing reaches a camera.
        write_profile({{"Touptek_settings/Saturation", 77}});
        camera_worker_fixture other;
        other.run([](camera *w) {
            w->set_cam_type_value(camera_hdmi);
            w->open_touptek_cam_profile();
        });
        QTRY_VERIFY(other.reports->log.contains("settings"));
        QCOMPARE(other.reports->settings.saturation, 77);
        QCOMPARE(other.reports->settings.brightness, -12);
    }
};

QTEST_GUILESS_MAIN(test_camera_controls)
#include "test_camera_controls.moc"
