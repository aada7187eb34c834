// The camera page's controls on the signed-in main window, driven by a
// stand-in camera worker: the settings shown without echo, labels, the
// resolution lists, the white-balance rectangle between camera pixels and the
// view, the red-level slider, zoom and move by kind (the SG camera's head on a
// pseudo-terminal), press-and-hold, the camera hot keys and the light panel
// against a fake controller on a pseudo-terminal.

#include "admin_window_fixture.h"
#include "fake_camera_worker.h"
#include "pg_window_setup.h"

#include "camera_page.h"
#include "camera_worker_wiring.h"
#include "pty_pair.h"
#include "../../peripherals_devices/fake_light_controller.h"

#include "camera.h"
#include "clicked_graphics_scene.h"
#include "clicked_graphics_view.h"
#include "common_helpers.h"
#include "custom_device.h"
#include "frame_builder.h"
#include "globals.h"
#include "ini_file.h"
#include "keyboard_settings.h"
#include "live_view.h"
#include "page_manager.h"
#include "pedal_device.h"
#include "pelco_d_camera.h"
#include "pop_up_widget.h"
#include "toast_log.h"
#include "resizable_frame_item.h"
#include "slider_camera.h"
#include "speech_server.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>

namespace {

touptek_settings_struct shown_record()
{
    touptek_settings_struct s;
    s.min_auto_expo_time = 100;
    s.max_auto_expo_time = 350000;
    s.expo_time = 70000;
    s.min_auto_gain = 100;
    s.max_auto_gain = 5000;
    s.gain = 100;
    s.wb_temp = 5000;
    s.wb_tint = 1200;
    s.brightness = 12;
    s.contrast = -20;
    s.gamma = 140;
    s.saturation = 200;
    s.hue = 33;
    s.auto_expo = true;
    s.vertical_flip = true;
    s.horizontal_flip = true;
    s.rgb_gain_mode = true;
    s.gain_r = 10;
    s.gain_g = -5;
    s.gain_b = 7;
    s.roi_percent = 120;
    s.roi_x = 30;
    s.roi_y = -40;
    return s;
}

// Counts how often the foot switch is programmed: each programming looks
// for the first supported switch first; none is attached.
class CountingPedal : public PedalDevice
{
public:
    int opened = 0;
    bool open(quint16 vendor, quint16 product, int) override
    {
        if (vendor == 0x0C45 && product == 0x7403)
            ++opened;
        return false;
    }
    int write(const QByteArray &) override { return -1; }
    QByteArray read(int, int, bool *ok) override
    {
        if (ok)
            *ok = false;
        return QByteArray();
    }
    QString last_error() override { return QString(); }
    void close() override {}
};

QByteArray pwm_frame(uchar channel, uchar level)
{
    FrameBuilder builder;
    builder.buildPwm(channel, level);
    return builder.frame;
}

// The PWM frames among what the controller received.
QList<QByteArray> pwm_frames(const QList<QByteArray> &frames)
{
    QList<QByteArray> pwm;
    for (const QByteArray &frame : frames)
        if (frame.size() > 1 && uchar(frame.at(1)) == 0x41)
            pwm.append(frame);
    return pwm;
}

QByteArray output_frame(uchar output, bool on)
{
    FrameBuilder builder;
    builder.buildOutput(output, on ? 1 : 0);
    return builder.frame;
}

const QByteArray head_zoom_tele = QByteArray::fromHex("ff010020000021");
const QByteArray head_stop = QByteArray::fromHex("ff010000000001");

} // namespace

class TestCameraPageControls : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private:
    FakeCameraWorker fake;
    CountingPedal pedal;

    slider_camera *panel() const { return w->camera_page()->camera_panel(); }
    QToolButton *zoom_in() const { return ui()->buttonCameraZoomIn; }
    QList<QToolButton *> moves() const
    {
        return {ui()->buttonCameraMoveUp, ui()->buttonCameraMoveDown, ui()->buttonCameraMoveLeft,
                ui()->buttonCameraMoveRight};
    }
    int enabled_moves() const
    {
        int n = 0;
        for (QToolButton *b : moves())
            n += b->isEnabled() ? 1 : 0;
        return n;
    }
    void wheel(int delta)
    {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        emit w->camera_page()->camera_view()->graphicsViewWheelEvent(&event);
    }
    // Waits for bytes on the pty and tells how long after `clock` they came.
    static QByteArray wait_bytes(PtyPair &pty, int count, int timeout_ms = 2000)
    {
        QByteArray got;
        QElapsedTimer waited;
        waited.start();
        while (got.size() < count && waited.elapsed() < timeout_ms) {
            got += pty.read_available();
            if (got.size() < count)
                QTest::qWait(2);
        }
        return got;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void showing_the_settings_sends_nothing();
    void exposure_report_is_shown_not_echoed();
    void resolution_lists_data();
    void resolution_lists();
    void first_uvcsam_video_resolution_waits();
    void white_balance_rectangle_round_trip();
    void red_level_slider_opens_once();
    void filter_and_freeze_buttons();
    void zoom_enables_the_moves_by_kind_data();
    void zoom_enables_the_moves_by_kind();
    void roi_mirror_stays_within_its_range();
    void move_steps_by_kind();
    void limits_lock_buttons_except_the_heads();
    void connecting_greys_what_the_zoom_cannot_take_data();
    void connecting_greys_what_the_zoom_cannot_take();
    void page_keys_click_only_enabled_buttons();
    void hold_repeats_every_150_ms_on_the_camera_page();
    void sg_head_stops_after_release_and_wheel();
    void arrows_move_the_crop_only_on_the_camera_page();
    void profile_buttons_ask_first();
    void rebinding_the_snapshot_key();
    void camera_keys_reach_their_buttons_data();
    void camera_keys_reach_their_buttons();
    void light_panel_sends_levels_to_the_controller();
    void light_panel_shows_a_refused_port_as_not_connected();
};

void TestCameraPageControls::initTestCase()
{
    QVERIFY(ensure_data_folders());
    if (!test_pg::available())
        QSKIP("no PostgreSQL test cluster (run through ctest)");
    PedalDevice::set_instance(&pedal);
    open_admin_window([] {
        orvanta::IniFile menu(menu_settings_file_path());
        menu.setValue(QStringLiteral("Other_settings/type_camera"), 0);
    });
    QVERIFY(w->is_logged_in());
    QObject::disconnect(w->camera_worker(), &camera::send_cam_state, w->camera_page(), nullptr);
    w->camera_page()->attach_camera_worker(&fake);
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });
    // A cancelled file dialog: nothing may block.
    w->choose_open_file = [](const QString &, const QString &, const QString &) { return QString(); };
    w->choose_save_file = [](const QString &, const QString &, const QString &) { return QString(); };
    w->resize(1400, 900);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

void TestCameraPageControls::cleanupTestCase()
{
    close_admin_window();
    PedalDevice::set_instance(nullptr);
}

void TestCameraPageControls::init()
{
    if (!w)
        return;
    w->page_manager()->setCurrentPage(0);
    w->camera_page()->camera_head()->close_port();
    fake.kind = camera_dm;
    if (panel()->get_comboBoxCurrentCamera()->count() == 0)
        emit fake.send_cam_state(true, QStringLiteral("Тестовая камера"), 0);
    fake.forget_calls();
}

void TestCameraPageControls::showing_the_settings_sends_nothing()
{
    slider_camera *p = panel();
    emit fake.send_touptek_settings(shown_record());
    QCOMPARE(fake.total_calls(), 0);
    QCOMPARE(p->get_sliderExposure()->value(), 70000);
    QCOMPARE(p->get_labelExposure_val()->text(), QStringLiteral("70"));
    QCOMPARE(p->get_labelGain_val()->text(), QStringLiteral("1.00"));
    QCOMPARE(p->get_sliderGamma()->value(), 140);
    QCOMPARE(p->get_labelHUE_val()->text(), QStringLiteral("33"));
    QCOMPARE(p->get_labelGGain_val()->text(), QStringLiteral("-5"));
    QVERIFY(p->get_checkBoxFlipHorizontal()->isChecked());
    QVERIFY(p->get_checkBoxRedLevelEnable()->isChecked());
    QVERIFY(p->get_groupBoxRGBGain()->isEnabled());
    QVERIFY(!p->get_contentWhiteBalance()->isEnabled());
    QCOMPARE(w->camera_page()->camera_roi_percent(), 120);
    // Only the enabling follows the automatic exposure during the fill.
    QVERIFY(!p->get_sliderExposure()->isEnabled());
    QVERIFY(!p->get_sliderGain()->isEnabled());

    touptek_settings_struct manual = shown_record();
    manual.auto_expo = false;
    manual.gain = 5000;
    manual.rgb_gain_mode = false;
    emit fake.send_touptek_settings(manual);
    QCOMPARE(fake.total_calls(), 0);
    QVERIFY(p->get_sliderExposure()->isEnabled());
    QCOMPARE(p->get_labelGain_val()->text(), QStringLiteral("50.00"));
    QVERIFY(p->get_contentWhiteBalance()->isEnabled());

    // A change of the user's goes out with its label in microseconds.
    p->get_sliderExposure()->setValue(70001);
    QCOMPARE(p->get_labelExposure_val()->text(), QStringLiteral("70001"));
    QCOMPARE(fake.calls("set_touptek_expo_value"), 1);
    QCOMPARE(fake.last_int, 70001);
    p->get_sliderGain()->setValue(250);
    QCOMPARE(p->get_labelGain_val()->text(), QStringLiteral("2.50"));
    QCOMPARE(fake.last_int, 250);

    // On request, a picture of the panel's settings as shown.
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        p->show_touptek_settings();
        p->set_buttonTouptekSettings_checked(true);
        p->set_captionExposureGain_checked(true);
        p->set_captionWhiteBalance_checked(true);
        p->set_captionColor_checked(true);
        p->on_rightSlidingButton_release();
        QTest::qWait(800);
        QVERIFY(w->grab().save(QDir(folder).filePath(QStringLiteral("camera_settings_window.png"))));
        QVERIFY(p->grab().save(QDir(folder).filePath(QStringLiteral("camera_settings_panel.png"))));
        p->on_rightSlidingButton_release();
        QTest::qWait(500);
        p->hide_touptek_settings();
    }
}

void TestCameraPageControls::exposure_report_is_shown_not_echoed()
{
    slider_camera *p = panel();
    touptek_settings_struct automatic = shown_record();
    emit fake.send_touptek_settings(automatic);
    emit fake.send_touptek_exposure(200, 12345);
    QCOMPARE(p->get_sliderExposure()->value(), 12345);
    QCOMPARE(p->get_labelExposure_val()->text(), QStringLiteral("12345"));
    QCOMPARE(p->get_labelGain_val()->text(), QStringLiteral("2.00"));
    QCOMPARE(fake.total_calls(), 0);
    // Switching the automatic exposure off sends that alone.
    p->get_checkBoxAutoExposure()->setChecked(false);
    QCOMPARE(fake.calls("set_touptek_auto_expo"), 1);
    QCOMPARE(fake.total_calls(), 1);
    QVERIFY(p->get_sliderExposure()->isEnabled());
}

void TestCameraPageControls::resolution_lists_data()
{
    QTest::addColumn<int>("frame_res");
    QTest::addColumn<int>("snap_res");
    QTest::addColumn<int>("video_index");
    QTest::addColumn<int>("photo_index");
    // The first inserted size becomes current on its own.
    QTest::newRow("frame 2, snap 0") << 2 << 0 << 2 << 0;
    QTest::newRow("frame 3 is not below 3") << 3 << 1 << 0 << 0;
    QTest::newRow("snap 3 is not below 3") << 1 << 3 << 0 << 0;
}

void TestCameraPageControls::resolution_lists()
{
    QFETCH(int, frame_res);
    QFETCH(int, snap_res);
    const QVector<QSize> sizes{QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)};
    emit fake.send_cam_resolutions_list(sizes, frame_res, snap_res);
    QComboBox *video = panel()->get_comboBoxVideoResolution();
    QComboBox *photo = panel()->get_comboBoxPhotoResolution();
    QCOMPARE(video->count(), 3);
    QCOMPARE(photo->itemText(2), QStringLiteral("1920 x 1080"));
    QTEST(video->currentIndex(), "video_index");
    QTEST(photo->currentIndex(), "photo_index");
}

void TestCameraPageControls::first_uvcsam_video_resolution_waits()
{
    QComboBox *video = panel()->get_comboBoxVideoResolution();
    emit fake.send_cam_resolutions_list({QSize(640, 480), QSize(800, 600), QSize(1280, 720), QSize(1920, 1080)}, 0, 0);
    QCOMPARE(video->count(), 4);
    QCOMPARE(video->currentIndex(), 0);
    fake.forget_calls();
    const auto choose = [video](int index) { video->setCurrentIndex(index); };
    // Other kinds choose at once and leave the delay for an uvcsam camera.
    choose(1);
    QCOMPARE(fake.calls("set_frame_resolution"), 1);
    fake.kind = camera_scmcam;
    QElapsedTimer clock;
    clock.start();
    choose(2);
    QCOMPARE(fake.calls("set_frame_resolution"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(fake.calls("set_frame_resolution"), 2, 3000);
    QVERIFY2(clock.elapsed() >= 990, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(fake.last_int, 2);
    // Only the first choice after the start waits, for either uvcsam kind.
    fake.kind = camera_uvcsam;
    choose(3);
    QCOMPARE(fake.calls("set_frame_resolution"), 3);
    QCOMPARE(fake.last_int, 3);
}

void TestCameraPageControls::white_balance_rectangle_round_trip()
{
    // The frame item as the live view makes it: 960x540 on the view for a
    // 1920x1080 camera.
    QGraphicsScene *scene = w->camera_page()->camera_page_scene();
    scene->clear();
    auto *parent = new QGraphicsRectItem(0, 0, 960, 540);
    parent->setData(0, QStringLiteral("parentItem"));
    scene->addItem(parent);
    QImage picture(960, 540, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    auto *frame = new QGraphicsPixmapItem(QPixmap::fromImage(picture), parent);
    frame->setData(0, QStringLiteral("frameItem"));

    emit fake.send_WBAuxRect_value(QPointF(20, 40), QRectF(10, 10, 200, 100), QSizeF(1920, 1080), 0);
    auto *item = dynamic_cast<ResizableFrameItem *>(find_scene_item(scene, QStringLiteral("resizableFrameItem")));
    QVERIFY(item);
    QCOMPARE(item->pos(), QPointF(10, 20));
    QCOMPARE(item->rect(), QRectF(5, 5, 100, 50));
    QCOMPARE(item->zValue(), 1.0);

    emit item->mouseReleaseSignal(0);
    QCOMPARE(fake.calls("set_WBAuxRect_value"), 1);
    QCOMPARE(fake.last_wb_pos, QPointF(30, 50));
    QCOMPARE(fake.last_wb_rect, QRectF(10, 10, 200, 100));

    // A second report replaces the rectangle; a rotation removes it.
    emit fake.send_WBAuxRect_value(QPointF(0, 0), QRectF(0, 0, 100, 100), QSizeF(1920, 1080), 0);
    int rectangles = 0;
    for (QGraphicsItem *any : scene->items())
        rectangles += any->data(0).toString() == QLatin1String("resizableFrameItem") ? 1 : 0;
    QCOMPARE(rectangles, 1);
    panel()->get_buttonRotateLeft()->click();
    QCOMPARE(fake.calls("rotate_left"), 1);
    QVERIFY(!find_scene_item(scene, QStringLiteral("resizableFrameItem")));
    // A report for a camera the page does not show draws nothing.
    emit fake.send_WBAuxRect_value(QPointF(0, 0), QRectF(0, 0, 100, 100), QSizeF(1920, 1080), 1);
    QVERIFY(!find_scene_item(scene, QStringLiteral("resizableFrameItem")));
    scene->clear();
}

void TestCameraPageControls::red_level_slider_opens_once()
{
    QSlider *slider = ui()->sliderRedFilterCamera;
    const auto animations = [slider] { return slider->findChildren<QPropertyAnimation *>().size(); };
    emit fake.send_red_filter_state(false);
    QTRY_COMPARE(slider->maximumHeight(), 0);
    QTRY_COMPARE(animations(), 0);

    emit fake.send_red_filter_state(true);
    QCOMPARE(animations(), 1);
    QVERIFY(ui()->buttonCameraFilter_R->isChecked());
    QTRY_COMPARE(slider->maximumHeight(), 85);
    QTRY_COMPARE(animations(), 0);
    emit fake.send_red_filter_state(true);
    QCOMPARE(animations(), 0);
    // Another filter turns the red one off and shuts the slider.
    emit fake.send_green_filter_state(true);
    QCOMPARE(animations(), 1);
    QVERIFY(!ui()->buttonCameraFilter_R->isChecked());
    QVERIFY(ui()->buttonCameraFilter_G->isChecked());
    QTRY_COMPARE(slider->maximumHeight(), 0);
    emit fake.send_green_filter_state(false);
}

void TestCameraPageControls::filter_and_freeze_buttons()
{
    ui()->sliderRedFilterCamera->setValue(700);
    fake.forget_calls();
    ui()->buttonCameraFilter_R->click();
    QCOMPARE(fake.calls("setRedFilterValue"), 1);
    QCOMPARE(fake.last_int, 700);
    QCOMPARE(fake.calls("change_cam_red_filter_value"), 1);
    ui()->buttonCameraFilter_B->click();
    QCOMPARE(fake.calls("change_cam_blue_filter_value"), 1);
    ui()->buttonCameraFilter_G->click();
    ui()->buttonCameraFreeze->click();
    QCOMPARE(fake.calls("change_cam_green_filter_value"), 1);
    QCOMPARE(fake.calls("change_cam_is_freeze_value"), 1);

    // Off the camera page the green filter and the freeze send nothing.
    w->page_manager()->setCurrentPage(2);
    fake.forget_calls();
    ui()->buttonCameraFilter_G->click();
    ui()->buttonCameraFreeze->click();
    panel()->get_buttonGreenFilter()->click();
    QCOMPARE(fake.total_calls(), 0);
    w->page_manager()->setCurrentPage(0);
    // The buttons show what the worker reports, not their own clicks.
    emit fake.send_blue_filter_state(false);
    emit fake.send_freeze_cam_state(false);
    QVERIFY(!ui()->buttonCameraFilter_B->isChecked());
}

void TestCameraPageControls::zoom_enables_the_moves_by_kind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("moves_after_each_zoom_in");
    QTest::addColumn<QList<int>>("moves_after_each_zoom_out");
    // ToupTek: the first step above the whole sensor frees the moves.
    QTest::newRow("kind 1") << int(camera_toupcam) << QList<int>{4, 4} << QList<int>{4, 0};
    // Other kinds: the crop is tested before the step raises it.
    QTest::newRow("kind 4") << int(camera_dm) << QList<int>{0, 4} << QList<int>{4, 0};
    // The SG camera with its head's port open: every step frees them.
    // Its head has no limits: zooming out locks only left and right.
    QTest::newRow("kind 9") << int(camera_sg) << QList<int>{4, 4} << QList<int>{2, 2};
}

void TestCameraPageControls::zoom_enables_the_moves_by_kind()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, moves_after_each_zoom_in);
    QFETCH(QList<int>, moves_after_each_zoom_out);
    PtyPair pty;
    QVERIFY(pty.ok());
    fake.kind = camera_type(kind);
    if (fake.kind == camera_sg)
        w->camera_page()->camera_head()->open_port(pty.slave_path());
    touptek_settings_struct whole = shown_record();
    whole.roi_percent = 100;
    emit fake.send_touptek_settings(whole);
    w->camera_page()->camera_digital_zoom().reset();
    for (QToolButton *b : moves())
        b->setEnabled(false);
    fake.forget_calls();

    for (int expected : moves_after_each_zoom_in) {
        zoom_in()->click();
        QCOMPARE(enabled_moves(), expected);
        QVERIFY(ui()->buttonCameraZoomOut->isEnabled());
    }
    QCOMPARE(fake.calls("cam_ROI_zoom_in"), 2);
    QCOMPARE(w->camera_page()->camera_roi_percent(), 110);
    const double crop = w->camera_page()->camera_digital_zoom().factor;
    if (fake.kind == camera_sg) {
        QCOMPARE(crop, 1.0);
        QCOMPARE(wait_bytes(pty, 14), head_zoom_tele + head_zoom_tele);
    } else {
        QVERIFY(qAbs(crop - 1.04) < 1e-6);
    }
    for (int expected : moves_after_each_zoom_out) {
        ui()->buttonCameraZoomOut->click();
        QCOMPARE(enabled_moves(), expected);
        QVERIFY(zoom_in()->isEnabled());
    }
    QCOMPARE(fake.calls("cam_ROI_zoom_out"), 2);
    QCOMPARE(w->camera_page()->camera_roi_percent(), 100);
    w->camera_page()->camera_head()->close_port();
}

void TestCameraPageControls::roi_mirror_stays_within_its_range()
{
    touptek_settings_struct whole = shown_record();
    whole.roi_percent = 100;
    emit fake.send_touptek_settings(whole);
    for (int i = 0; i < 20; ++i)
        wheel(120);
    QCOMPARE(w->camera_page()->camera_roi_percent(), 175);
    QCOMPARE(fake.calls("cam_ROI_zoom_in"), 20);
    for (int i = 0; i < 20; ++i)
        wheel(-120);
    QCOMPARE(w->camera_page()->camera_roi_percent(), 100);
    // Before any report the mirror is 0; a zoom-out step makes it 100.
    whole.roi_percent = 0;
    emit fake.send_touptek_settings(whole);
    ui()->buttonCameraZoomOut->click();
    QCOMPARE(w->camera_page()->camera_roi_percent(), 100);
    w->camera_page()->camera_digital_zoom().reset();
}

void TestCameraPageControls::move_steps_by_kind()
{
    DigitalZoom &crop = w->camera_page()->camera_digital_zoom();
    crop.reset();
    for (QToolButton *b : moves())
        b->setEnabled(true);
    ui()->buttonCameraMoveLeft->click();
    ui()->buttonCameraMoveDown->click();
    QCOMPARE(crop.dx, -10.0);
    QCOMPARE(crop.dy, 10.0);
    QCOMPARE(fake.calls("cam_ROI_move_left"), 1);
    QCOMPARE(fake.calls("cam_ROI_move_down"), 1);
    // The step shows its button pressed for a moment, from any road.
    QVERIFY(ui()->buttonCameraMoveDown->isDown());
    QTRY_VERIFY(!ui()->buttonCameraMoveDown->isDown());

    // A disabled button does nothing, from the hot keys either.
    ui()->buttonCameraMoveRight->setEnabled(false);
    QMetaObject::invokeMethod(w->camera_page(), "on_buttonCameraMoveRight_clicked", Qt::DirectConnection);
    QCOMPARE(fake.calls("cam_ROI_move_right"), 0);
    QCOMPARE(crop.dx, -10.0);

    // The SG camera: left and right only ask the worker, the crop stays.
    fake.kind = camera_sg;
    ui()->buttonCameraMoveRight->setEnabled(true);
    ui()->buttonCameraMoveRight->click();
    QCOMPARE(fake.calls("cam_ROI_move_right"), 1);
    QCOMPARE(crop.dx, -10.0);
    // A new kind starts from the whole frame.
    emit w->camera_page()->send_cam_type_value(camera_dm);
    QCOMPARE(crop.dx, 0.0);
    QCOMPARE(crop.factor, 1.0);
}

void TestCameraPageControls::limits_lock_buttons_except_the_heads()
{
    const QList<QToolButton *> four{zoom_in(), ui()->buttonCameraZoomOut, ui()->buttonCameraMoveUp,
                                    ui()->buttonCameraMoveDown};
    const auto all_limits = [this] {
        emit fake.cam_ROI_zoom_in_limit_met();
        emit fake.cam_ROI_zoom_out_limit_met();
        emit fake.cam_ROI_move_up_limit_met();
        emit fake.cam_ROI_move_down_limit_met();
        emit fake.cam_ROI_move_left_limit_met();
        emit fake.cam_ROI_move_right_limit_met();
    };
    for (camera_type kind : {camera_toupcam, camera_sg}) {
        fake.kind = kind;
        for (QToolButton *b : four + moves())
            b->setEnabled(true);
        all_limits();
        for (QToolButton *b : four)
            QCOMPARE(b->isEnabled(), kind == camera_sg);
        QVERIFY(!ui()->buttonCameraMoveLeft->isEnabled());
        QVERIFY(!ui()->buttonCameraMoveRight->isEnabled());
    }
    zoom_in()->setEnabled(true);
    ui()->buttonCameraZoomOut->setEnabled(true);
}

void TestCameraPageControls::connecting_greys_what_the_zoom_cannot_take_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // Enabled after the connection: zoom in, zoom out, up, down, left, right.
    QTest::addColumn<QList<bool>>("enabled");
    const bool on = true;
    const bool off = false;
    QTest::newRow("whole sensor") << int(camera_toupcam) << 100 << 0 << 0 << QList<bool>{on, off, off, off, off, off};
    QTest::newRow("no report yet") << int(camera_toupcam) << 0 << 0 << 0 << QList<bool>{on, off, off, off, off, off};
    QTest::newRow("deepest, top right") << int(camera_toupcam) << 175 << 100 << 100
                                        << QList<bool>{off, on, off, on, on, off};
    QTest::newRow("zoomed, bottom left") << int(camera_toupcam) << 120 << -100 << -100
                                         << QList<bool>{on, on, on, off, off, on};
    QTest::newRow("zoomed inside") << int(camera_toupcam) << 174 << 99 << -99 << QList<bool>{on, on, on, on, on, on};
    // The SG camera's head has no limits; left and right have no head move.
    QTest::newRow("SG camera, whole frame") << int(camera_sg) << 100 << 0 << 0 << QList<bool>{on, on, on, on, off, off};
}

void TestCameraPageControls::connecting_greys_what_the_zoom_cannot_take()
{
    QFETCH(int, kind);
    QFETCH(int, percent);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QList<bool>, enabled);
    const QString name = panel()->get_comboBoxCurrentCamera()->itemText(0);
    emit fake.send_cam_state(false, name, 0);
    QVERIFY(!zoom_in()->isEnabled());
    fake.kind = camera_type(kind);
    touptek_settings_struct zoom = shown_record();
    zoom.roi_percent = percent;
    zoom.roi_x = x;
    zoom.roi_y = y;
    emit fake.send_touptek_settings(zoom);
    emit fake.send_cam_state(true, name, 0);
    const QList<QToolButton *> buttons{zoom_in(), ui()->buttonCameraZoomOut, ui()->buttonCameraMoveUp,
                                       ui()->buttonCameraMoveDown, ui()->buttonCameraMoveLeft,
                                       ui()->buttonCameraMoveRight};
    for (int i = 0; i < buttons.size(); ++i)
        QVERIFY2(buttons.at(i)->isEnabled() == enabled.at(i), qPrintable(buttons.at(i)->objectName()));
    QVERIFY(ui()->buttonCameraSnap->isEnabled());
    for (QToolButton *b : buttons)
        b->setEnabled(true);
}

void TestCameraPageControls::page_keys_click_only_enabled_buttons()
{
    // The page-independent zoom, inbounds and green-filter keys run these
    // on the camera page.
    using A = KeyDispatch::Action;
    const auto run = [this](A action) { QVERIFY(w->key_actions().run(action)); };
    zoom_in()->setEnabled(false);
    run(A::zoom_in_camera_image);
    QTest::qWait(200);
    QCOMPARE(fake.calls("cam_ROI_zoom_in"), 0);
    zoom_in()->setEnabled(true);
    run(A::zoom_in_camera_image);
    QVERIFY(zoom_in()->isDown());
    QTRY_COMPARE(fake.calls("cam_ROI_zoom_in"), 1);
    run(A::camera_image_inbounds);
    QCOMPARE(fake.calls("reset_cam_ROI"), 1);
    run(A::green_filter_on_camera_image);
    QTRY_COMPARE(fake.calls("change_cam_green_filter_value"), 1);
    w->camera_page()->camera_digital_zoom().reset();
}

void TestCameraPageControls::hold_repeats_every_150_ms_on_the_camera_page()
{
    QTimer *hold = w->hold_repeat().repeat_timer();
    QCOMPARE(hold->interval(), 150);
    zoom_in()->setEnabled(true);
    QElapsedTimer clock;
    clock.start();
    emit zoom_in()->pressed();
    QVERIFY(hold->isActive());
    QCOMPARE(w->hold_repeat().action(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(fake.calls("cam_ROI_zoom_in"), 3, 2000);
    QVERIFY(clock.elapsed() >= 3 * 150 - 30);
    emit zoom_in()->released();
    QVERIFY(!hold->isActive());
    const int steps = fake.calls("cam_ROI_zoom_in");
    QTest::qWait(400);
    QCOMPARE(fake.calls("cam_ROI_zoom_in"), steps);

    // Held on another page, the camera's button does not repeat.
    w->page_manager()->setCurrentPage(2);
    for (QToolButton *b : moves())
        b->setEnabled(true);
    emit ui()->buttonCameraMoveUp->pressed();
    QCOMPARE(w->hold_repeat().action(), 3);
    QTest::qWait(400);
    emit ui()->buttonCameraMoveUp->released();
    QCOMPARE(fake.calls("cam_ROI_move_up"), 0);
    w->page_manager()->setCurrentPage(0);
    w->camera_page()->camera_digital_zoom().reset();
}

void TestCameraPageControls::sg_head_stops_after_release_and_wheel()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    fake.kind = camera_sg;
    w->camera_page()->camera_head()->open_port(pty.slave_path());
    QVERIFY(w->camera_page()->camera_head()->is_port_open());
    zoom_in()->setEnabled(true);

    // Early and late are judged by order, not by the wall clock, which a
    // loaded machine stretches anywhere. Two timers on this thread read what
    // the head has written: one due 30 ms before the stop, started before
    // the command, so it always fires before a stop on time; one due 150 ms
    // after it (short of the other delay), started after the command, so it
    // always fires after. The head writes the moment its timer fires.
    struct StopWatch
    {
        QObject timers; // the watch's timers end with it
        PtyPair &pty;
        const int delay;
        QByteArray before_stop, after_stop;
        bool early_read = false, late_read = false;
        StopWatch(PtyPair &pty, int delay) : pty(pty), delay(delay)
        {
            QTimer::singleShot(delay - 30, Qt::PreciseTimer, &timers, [this] {
                before_stop = this->pty.read_available();
                early_read = true;
            });
        }
        void command_sent()
        {
            QTimer::singleShot(delay + 150, Qt::PreciseTimer, &timers, [this] {
                after_stop = this->pty.read_available();
                late_read = true;
            });
        }
    };
    const auto check_stop = [&pty](StopWatch &watch) {
        watch.command_sent();
        // Written at once, before any timer can fire.
        QCOMPARE(pty.read_available(), head_zoom_tele);
        QTRY_VERIFY_WITH_TIMEOUT(watch.early_read && watch.late_read, 10000);
        QCOMPARE(watch.before_stop, QByteArray());
        QCOMPARE(watch.after_stop, head_stop);
    };

    {
        // A click: zoom tele at once, the stop 222 ms after the release.
        StopWatch watch(pty, 222);
        QTest::mouseClick(zoom_in(), Qt::LeftButton);
        check_stop(watch);
    }
    {
        // A wheel step: one zoom command and one stop 555 ms later.
        StopWatch watch(pty, 555);
        wheel(120);
        check_stop(watch);
    }

    // A closed head stays silent.
    w->camera_page()->camera_head()->close_port();
    wheel(120);
    QTest::qWait(700);
    QVERIFY(pty.read_available().isEmpty());
    w->camera_page()->camera_digital_zoom().reset();
}

void TestCameraPageControls::arrows_move_the_crop_only_on_the_camera_page()
{
    DigitalZoom &crop = w->camera_page()->camera_digital_zoom();
    crop.reset();
    for (QToolButton *b : moves())
        b->setEnabled(true);
    const auto press_right = [this] {
        QShortcut *right = nullptr;
        for (QShortcut *s : w->findChildren<QShortcut *>())
            if (s->key() == QKeySequence(Qt::Key_Right))
                right = s;
        QVERIFY(right);
        emit right->activated();
    };
    w->page_manager()->setCurrentPage(1);
    press_right();
    QCOMPARE(crop.dx, 0.0);
    QCOMPARE(fake.calls("cam_ROI_move_right"), 0);
    w->page_manager()->setCurrentPage(0);
    press_right();
    QCOMPARE(crop.dx, 10.0);
    crop.reset();
}

void TestCameraPageControls::profile_buttons_ask_first()
{
    QStringList asked;
    const auto answer = [&asked](const QString &file) {
        return [&asked, file](const QString &caption, const QString &dir, const QString &filter) {
            asked << caption + QLatin1Char('|') + dir + QLatin1Char('|') + filter;
            return file;
        };
    };
    // Both dialogs start where the worker keeps its profiles.
    const QString folder = QDir(data_folder_path).filePath(QStringLiteral("camprofiles"));
    w->choose_save_file = answer(QString());
    w->choose_open_file = answer(QString());
    panel()->get_buttonProfileSave()->click();
    panel()->get_buttonProfileOpen()->click();
    QCOMPARE(fake.total_calls(), 0);
    QCOMPARE(asked, (QStringList{"Сохранение профиля камеры|" + folder + "|*.tci",
                                 "Загрузка профиля камеры|" + folder + "|*.tci"}));
    QVERIFY(QFileInfo(folder).isDir());

    // The chosen names reach the worker; a name without the extension gets it.
    const QString chosen = QDir(folder).filePath(QStringLiteral("morning.tci"));
    {
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Touptek_settings]\nBrightness=5\n");
    }
    w->choose_save_file = answer(QDir(folder).filePath(QStringLiteral("morning")));
    panel()->get_buttonProfileSave()->click();
    QCOMPARE(fake.calls("save_touptek_cam_profile_as"), 1);
    QCOMPARE(fake.last_file, chosen);
    w->choose_open_file = answer(chosen);
    panel()->get_buttonProfileOpen()->click();
    QCOMPARE(fake.calls("open_touptek_cam_profile_file"), 1);
    QCOMPARE(fake.last_file, chosen);
    QCOMPARE(fake.calls("save_touptek_cam_profile"), 0);
    QCOMPARE(fake.calls("open_touptek_cam_profile"), 0);

    // A file no profile can be, or one gone meanwhile, is refused with a word to the user. The
    // oversized file has a name of its own: the window's own camera worker heard the save above
    // too and writes "morning.tci" from its thread whenever it gets to it.
    const int messages = presenter->messages.size();
    const QString oversized = QDir(folder).filePath(QStringLiteral("oversized.tci"));
    {
        QFile file(oversized);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(int(camera_profile_max_bytes) + 1, '#'));
    }
    w->choose_open_file = answer(oversized);
    panel()->get_buttonProfileOpen()->click();
    w->choose_open_file = answer(QDir(folder).filePath(QStringLiteral("gone.tci")));
    panel()->get_buttonProfileOpen()->click();
    QCOMPARE(fake.calls("open_touptek_cam_profile_file"), 1);
    QCOMPARE(presenter->messages.size(), messages + 2);
    QFile::remove(oversized);

    // The defaults: the last used profile, the first photo size, the last video size.
    emit fake.send_cam_resolutions_list({QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)}, 1, 1);
    panel()->get_buttonProfileByDefault()->click();
    QCOMPARE(fake.calls("open_touptek_cam_profile"), 1);
    QCOMPARE(panel()->get_comboBoxPhotoResolution()->currentIndex(), 0);
    QCOMPARE(panel()->get_comboBoxVideoResolution()->currentIndex(), 2);
    w->choose_open_file = [](const QString &, const QString &, const QString &) { return QString(); };
    w->choose_save_file = [](const QString &, const QString &, const QString &) { return QString(); };
}

void TestCameraPageControls::rebinding_the_snapshot_key()
{
    keyboard_settings *dialog = w->shortcut_dialog();
    key_combinations *table = const_cast<key_combinations *>(dialog->table());
    int snap = -1;
    for (int i = 0; i < key_combinations_count; ++i)
        if (table[i].ini_key == QLatin1String("snap_kc"))
            snap = i;
    QVERIFY(snap >= 0);
    QShortcut *shortcut = w->command_shortcut(QStringLiteral("snap_kc"));
    QVERIFY(shortcut);
    QCOMPARE(shortcut->key(), QKeySequence(Qt::Key_F2));
    QAction *voice = w->voice_command_action(QStringLiteral("snap_kc"));
    QVERIFY(voice);
    QCOMPARE(voice->text(), QStringLiteral("Фото"));
    const int shortcuts = w->findChildren<QShortcut *>().size();
    const int programmed = pedal.opened;

    table[snap].sequence = QStringLiteral("F6");
    dialog->send_key_combinations();
    QCOMPARE(w->command_shortcut(QStringLiteral("snap_kc")), shortcut);
    QCOMPARE(shortcut->key(), QKeySequence(Qt::Key_F6));
    QCOMPARE(w->findChildren<QShortcut *>().size(), shortcuts);
    int on_f6 = 0;
    for (QShortcut *s : w->findChildren<QShortcut *>())
        on_f6 += s->key() == QKeySequence(Qt::Key_F6) ? 1 : 0;
    QCOMPARE(on_f6, 1);
    QVERIFY(w->voice_command_action(QStringLiteral("snap_kc")) != voice);
    QCOMPARE(pedal.opened, programmed + 1);
    // Spoken, the snapshot is asked for as by the key.
    const int asked = fake.calls("make_snap");
    w->voice_command_action(QStringLiteral("snap_kc"))->trigger();
    QCOMPARE(fake.calls("make_snap"), asked + 1);
    table[snap].sequence = QStringLiteral("F2");
    dialog->send_key_combinations();
}

void TestCameraPageControls::camera_keys_reach_their_buttons_data()
{
    QTest::addColumn<QString>("ini_key");
    QTest::addColumn<QString>("button");
    QTest::newRow("freeze") << "freeze_kc" << "page:buttonCameraFreeze";
    QTest::newRow("snapshot") << "snap_kc" << "page:buttonCameraSnap";
    QTest::newRow("series") << "snap_serie_kc" << "page:buttonStartSnapSeries";
    QTest::newRow("video") << "video_kc" << "page:buttonVideoGrab";
    QTest::newRow("white balance") << "bw_autobalance_kc" << "panel:buttonAutoWhiteBalance";
    QTest::newRow("rotate") << "turn_camerastring_kc" << "panel:buttonRotateRight";
    QTest::newRow("reflect") << "reflect_camerastring_kc" << "";
    QTest::newRow("open profile") << "open_camerastring_profile_kc" << "panel:buttonProfileOpen";
    QTest::newRow("save profile") << "save_camerastring_profile_kc" << "panel:buttonProfileSave";
    QTest::newRow("patient screen") << "patient_screen_kc" << "panel:buttonScreen";
}

void TestCameraPageControls::camera_keys_reach_their_buttons()
{
    QFETCH(QString, ini_key);
    QFETCH(QString, button);
    QShortcut *shortcut = w->command_shortcut(ini_key);
    QVERIFY(shortcut);
    QCOMPARE(shortcut->parent(), w.get());
    QCOMPARE(shortcut->context(), Qt::WindowShortcut);
    if (button.isEmpty()) {
        // Reflect toggles the horizontal flip, whose box sends it.
        QCheckBox *flip = panel()->get_checkBoxFlipHorizontal();
        const bool before = flip->isChecked();
        emit shortcut->activated();
        QCOMPARE(flip->isChecked(), !before);
        QCOMPARE(fake.calls("set_touptek_horizontal_flip"), 1);
        emit shortcut->activated();
        QCOMPARE(flip->isChecked(), before);
        return;
    }
    const QString name = button.section(QLatin1Char(':'), 1);
    // The panel has twins of some page buttons under the same names.
    const bool on_page = button.startsWith(QLatin1String("page"));
    QAbstractButton *target = nullptr;
    for (QAbstractButton *candidate : w->findChildren<QAbstractButton *>(name))
        if (panel()->isAncestorOf(candidate) != on_page)
            target = candidate;
    QVERIFY(target);
    // The white-balance controls are enabled outside the RGB gain mode.
    panel()->get_contentWhiteBalance()->setEnabled(true);
    if (ini_key == QLatin1String("snap_kc")) {
        // Each press asks the worker once, presses in quick succession
        // too; the button only shows the press.
        fake.forget_calls();
        emit shortcut->activated();
        emit shortcut->activated();
        QCOMPARE(fake.calls("make_snap"), 2);
        QVERIFY(!shortcut->autoRepeat()); // a held key is one press
        // A greyed button (no camera): the press is told, not dropped.
        ui()->buttonCameraSnap->setEnabled(false);
        const ToastLog toasts;
        emit shortcut->activated();
        QCOMPARE(fake.calls("make_snap"), 2);
        QCOMPARE(toasts.count_starting_with(QStringLiteral("Снимок не сделан")), 1);
        ui()->buttonCameraSnap->setEnabled(true);
        return;
    }
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    emit shortcut->activated();
    QTRY_COMPARE(clicked.count(), 1);
    // Undo what the click started.
    if (ini_key == QLatin1String("video_kc") && w->camera_page()->is_recording())
        ui()->buttonVideoGrab->click();
    if (ini_key == QLatin1String("patient_screen_kc") && w->is_patient_screen_on())
        panel()->get_buttonScreen()->click();
    if (ini_key == QLatin1String("snap_serie_kc"))
        emit fake.send_cam_state(false, QStringLiteral("Тестовая камера"), 0);
}

void TestCameraPageControls::light_panel_shows_a_refused_port_as_not_connected()
{
    CustomDevice &device = w->camera_page()->light_panel().device();
    slider_camera *p = panel();
    // As for a user outside the dialout group.
    device.setAccessCheck([](const QString &) { return QStringLiteral("Permission denied"); });
    device.setPortLister([] {
        serial_port_entry entry;
        entry.name = QStringLiteral("ttyACM0");
        entry.vendor = 0x045B;
        entry.product = 0;
        return QList<serial_port_entry>{entry};
    });
    presenter->messages.clear();
    device.RefreshCOM();
    QVERIFY(!p->get_checkBoxMainLightConnected()->isChecked());
    QVERIFY(!p->get_buttonMainLightOn()->isEnabled());
    QVERIFY(!p->get_sliderTotalMainBrightness()->isEnabled());
    QTRY_COMPARE(presenter->messages.size(), 1);
    QCOMPARE(presenter->messages.first().title, QStringLiteral("Контроллер освещения"));
    QVERIFY(presenter->messages.first().text.contains(QStringLiteral("ttyACM0")));
    device.RefreshCOM();
    QTest::qWait(50);
    QCOMPARE(presenter->messages.size(), 1);
    device.setAccessCheck(serial_port_access_problem);
    device.setPortLister(system_serial_ports);
}

void TestCameraPageControls::light_panel_sends_levels_to_the_controller()
{
    FakeLightController controller;
    QVERIFY(controller.ok());
    CustomDevice &device = w->camera_page()->light_panel().device();
    QCOMPARE(w->camera_page()->light_panel().send_timer().interval(), 100);
    QVERIFY(w->camera_page()->light_panel().send_timer().isActive());
    slider_camera *p = panel();
    int scans = 0;
    const QString port = controller.port_path();
    device.setPortLister([port, &scans] {
        ++scans;
        serial_port_entry entry;
        entry.name = port;
        entry.vendor = 0x045B;
        entry.product = 0;
        return QList<serial_port_entry>{entry};
    });
    device.RefreshCOM();
    QVERIFY(p->get_checkBoxMainLightConnected()->isChecked());
    QVERIFY(p->get_buttonMainLightOn()->isEnabled());
    QVERIFY(p->get_sliderTotalMainBrightness()->isEnabled());
    QVERIFY(!p->get_buttonAdditionLightOn()->isEnabled());

    // Each tick of the send timer keeps only the newest requests of a
    // backlog: a burst queued while the controller answers the first one
    // reaches it as its last 20, the newest last.
    QTRY_COMPARE(device.portThread().pendingRequests(), 0);
    QTest::qWait(100);
    const QList<QByteArray> received_before = controller.frames;
    controller.frames.clear();
    w->camera_page()->light_panel().send_timer().stop();
    const int burst = 300;
    for (int i = 1; i <= burst; ++i)
        device.l_PWM(uchar(i % 256));
    QVERIFY(QMetaObject::invokeMethod(&w->camera_page()->light_panel().send_timer(), "timeout", Qt::DirectConnection));
    w->camera_page()->light_panel().send_timer().start();
    QTRY_COMPARE(device.portThread().pendingRequests(), 0);
    QTRY_VERIFY(!controller.frames.isEmpty() && controller.frames.last() == pwm_frame(1, uchar(burst % 256)));
    QVERIFY2(controller.frames.size() <= ComThread::kept_after_trim + 2,
             qPrintable(QString::number(controller.frames.size())));
    controller.frames = received_before;

    // Total 99 at balance 50: left 25, right 74 on the panel and as PWM.
    p->get_sliderBrightBalance()->setValue(50);
    QTRY_COMPARE(pwm_frames(controller.frames).size(), 2);
    controller.frames.clear();
    p->get_sliderTotalMainBrightness()->setValue(99);
    QCOMPARE(p->get_sliderMainLeftLight()->value(), 25);
    QCOMPARE(p->get_sliderMainRightLight()->value(), 74);
    // The display set the balance and level sliders without their handlers:
    // one left and one right value went out.
    QTRY_COMPARE(pwm_frames(controller.frames).size(), 2);
    QCOMPARE(pwm_frames(controller.frames), (QList<QByteArray>{pwm_frame(1, 25), pwm_frame(0, 74)}));

    // A right press on the balance centres it: 49 and 49, total kept.
    controller.frames.clear();
    emit p->make_center_balance(0);
    QCOMPARE(p->get_sliderBrightBalance()->value(), 0);
    QCOMPARE(p->get_sliderTotalMainBrightness()->value(), 99);
    QTRY_COMPARE(pwm_frames(controller.frames).size(), 2);
    QCOMPARE(pwm_frames(controller.frames), (QList<QByteArray>{pwm_frame(1, 49), pwm_frame(0, 49)}));

    // The additional light waits for the main lights.
    controller.frames.clear();
    p->get_buttonAdditionLightOn()->setEnabled(true);
    p->get_buttonAdditionLightOn()->click();
    QTest::qWait(300);
    QVERIFY(controller.frames.isEmpty());
    p->get_buttonMainLightOn()->click();
    QVERIFY(w->camera_page()->light_panel().are_main_lights_on());
    QVERIFY(p->get_buttonAdditionLightOff()->isEnabled());
    QTRY_VERIFY(controller.frames.contains(output_frame(0, true)));
    QVERIFY(controller.frames.contains(output_frame(2, true)));
    QVERIFY(controller.frames.contains(output_frame(3, true)));
    p->get_buttonMainLightOff()->click();
    QTRY_VERIFY(controller.frames.contains(output_frame(0, false)));
    QVERIFY(!p->get_buttonAdditionLightOn()->isEnabled());

    // A lost controller blanks the display and asks for a new scan.
    const int scans_before = scans;
    emit device.comportMessage(QStringLiteral("3 times read timeout"));
    QVERIFY(scans > scans_before);
    device.setPortLister([&scans] {
        ++scans;
        return QList<serial_port_entry>();
    });
    emit device.comportMessage(QStringLiteral("read timeout"));
    QVERIFY(!p->get_checkBoxMainLightConnected()->isChecked());
    QVERIFY(!p->get_buttonMainLightOn()->isEnabled());
    QVERIFY(!p->get_sliderBrightBalance()->isEnabled());
    QVERIFY(!p->get_sliderTotalMainBrightness()->isEnabled());
    device.setPortLister([] { return QList<serial_port_entry>(); });
}

QTEST_MAIN(TestCameraPageControls)
#include "test_camera_page_controls.moc"
