// The camera page of the signed-in main window, driven by a stand-in camera
// worker: the three connection tables, the camera kinds, the live view and
// its frame answers, the connection report, snapshots and series, and video
// recording.

#include "admin_window_fixture.h"
#include "fake_camera_worker.h"
#include "pg_window_setup.h"

#include "camera.h"
#include "camera_page.h"
#include "filed_videos.h"
#include "camera_worker_wiring.h"
#include "database.h"
#include "database_worker_harness.h"
#include "clicked_graphics_scene.h"
#include "clicked_graphics_view.h"
#include "common_helpers.h"
#include "globals.h"
#include "ini_file.h"
#include "page_manager.h"
#include "pop_up_widget.h"
#include "toast_log.h"
#include "patient_window.h"
#include "photo_page.h"
#include "settings_menu.h"
#include "heap_in_use.h"
#include "ordered_worker.h"
#include "worker_settle.h"
#include "missing_tool.h"
#include "small_file_system.h"
#include "slider_camera.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMutex>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QtTest>
#include <functional>
#include <opencv2/videoio.hpp>

namespace {

// Filled because a QImage made from a size starts with undefined pixels.
// every_frame_is_answered_once() expects the default size, 640 x 480, back from the page.
QImage test_frame(int width = 640, int height = 480)
{
    QImage frame(width, height, QImage::Format_RGB888);
    frame.fill(QColor(30, 140, 90));
    return frame;
}


// Receivers of a worker signal, read from the stand-in.
class CountingWorker : public FakeCameraWorker
{
public:
    // QObject::receivers() is protected, so a subclass has to open it to the tests. It takes the
    // string made by SIGNAL() and counts connections, so a signal wired to the same slot two times
    // gives 2.
    int receivers_of(const char *signal) const { return receivers(signal); }
};

} // namespace

using PageEmit = std::function<void(CameraPage *)>;
// QTest::addColumn and QFETCH carry their values through QVariant, which needs the type declared
// to Qt. The macro has to stand at global scope, outside the anonymous namespace above.
Q_DECLARE_METATYPE(PageEmit)

class TestCameraPage : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private:
    CountingWorker fake;

    // Calls a slot of the page by its name, so slots that are not public can be reached too. The
    // direct connection runs it before this returns; false means that no slot of this name and
    // argument type was found, which is why callers wrap it in QVERIFY.
    bool invoke(const char *slot, QGenericArgument argument = QGenericArgument())
    {
        return QMetaObject::invokeMethod(w->camera_page(), slot, Qt::DirectConnection, argument);
    }
    // The page puts the name into the panel's camera list, and init() takes an empty list as the
    // sign that this has to be called again.
    void connect_camera(const QString &name = QStringLiteral("Тестовая камера"))
    {
        emit fake.send_cam_state(true, name, 0);
    }
    // The frames go out back to back with no event loop between them, so timers cannot tick inside
    // the loop. The default picture is built anew for each call and then shared by the frames of
    // that call.
    void show_frames(int count, bool stabilise = false, const QImage &frame = test_frame())
    {
        for (int i = 0; i < count; ++i)
            emit fake.send_frame(frame, stabilise, cv::Mat());
    }
    // Toggles the aim: the first click inside the picture places it, the next one removes it
    // wherever it falls. The event is built by hand and given straight to the slot, so no mouse or
    // view takes part. A failed check here leaves only this helper; the calling test goes on.
    void right_click(const QPointF &at)
    {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::RightButton);
        press.setButtons(Qt::RightButton);
        press.setScenePos(at);
        QVERIFY(invoke("set_aim", Q_ARG(QGraphicsSceneMouseEvent *, &press)));
    }
    slider_camera *panel() const { return w->camera_page()->camera_panel(); }
    // The leading :: picks the free function of filed_videos.h. Without it the lookup would stop
    // at this method, which takes one argument, and the call would not compile.
    bool gallery_has_file(const QString &path) const { return ::gallery_has_file(w->media_gallery(), path); }

private slots:
    void initTestCase();
    void cleanupTestCase() { close_admin_window(); }
    void init();

    // Qt Test runs these slots in the order they are declared, and they share one window, so a
    // test that changes the camera kind, the aim or the target chooser has to leave a state the
    // next one can start from.
    void page_to_worker_rows_deliver_once_data();
    void page_to_worker_rows_deliver_once();
    void worker_to_page_rows_have_one_receiver();
    void disconnecting_leaves_the_permanent_rows();
    void camera_list_selection_rewires_only_a_new_connected_entry();
    void kind_action_checks_its_entry_and_places_the_button_data();
    void kind_action_checks_its_entry_and_places_the_button();
    void kind_menu_follows_the_worker_data();
    void kind_menu_follows_the_worker();
    void every_frame_is_answered_once_data();
    void every_frame_is_answered_once();
    void frame_rate_label_and_watchdog();
    void aim_is_placed_inside_and_removed();
    void lost_camera_stops_the_recording_and_clears_the_filters();
    void camera_report_leaves_the_voice_switch_to_the_window();
    void patient_monitor_shows_the_frames_while_visible();
    void snapshot_requests_only_on_the_camera_page();
    void snapshot_gets_the_aim_and_the_date_stamp();
    void snapshots_are_stored_in_the_order_taken();
    void stabilised_frames_are_shown_in_order();
    void series_requests_on_time_and_counts();
    void slide_show_holds_both_series_buttons();
    void manual_snapshot_joins_a_running_series();
    void lost_snapshot_does_not_lock_a_series();
    void recording_is_written_at_the_real_frame_size();
    void recording_saved_elsewhere_replaces_and_cleans_up();
    void recording_without_a_frame_is_not_filed();
    void recording_that_cannot_start_or_be_copied_is_reported();
    void recording_on_a_full_disk_files_what_was_recorded();
    void snapshot_keeps_no_more_than_its_gallery_entry();
    void snapshots_past_the_gallery_window_keep_nothing();
    // Must stay after the tests that need an open window, since it sends the window a close event,
    // and before the power-off test, which counts on the window already closing.
    void recording_is_filed_when_the_window_closes();
    // Last: the window's threads are stopped by it.
    void recording_is_filed_at_power_off();
};

void TestCameraPage::initTestCase()
{
    QVERIFY(ensure_data_folders());
    // A skip in initTestCase() skips the whole class, so the tests below may take the database for
    // granted.
    if (!test_pg::available())
        QSKIP("no PostgreSQL test cluster (run through ctest)");
    // No saved kind: the worker stays without a camera, the page is ours.
    open_admin_window([] {
        orvanta::IniFile menu(menu_settings_file_path());
        menu.setValue(QStringLiteral("Other_settings/type_camera"), 0);
    });
    QVERIFY(w->is_logged_in());
    // The real worker, without a camera, still reports its state now and
    // then; only the stand-in speaks for the camera here.
    QObject::disconnect(w->camera_worker(), &camera::send_cam_state, w->camera_page(), nullptr);
    QObject::disconnect(w->camera_worker(), &camera::cam_type_changed, w->camera_page(), nullptr);
    w->camera_page()->attach_camera_worker(&fake);
    // A null path is what a cancelled dialog gives, so a stopped recording stays on its temporary
    // file and no test blocks on a dialog. Tests that set a chooser of their own put this one back
    // before they end, because theirs refers to their local variables.
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });
    w->resize(1400, 900);
    w->show();
    // Several checks read widget geometry and the size of the scene, which are settled only once
    // the window has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

// Runs before each test and also before each data row. It repairs what a failed test may have left
// behind: another page in front, a recording still running, or no camera connected.
void TestCameraPage::init()
{
    if (!w)
        return;
    w->page_manager()->setCurrentPage(0);
    // The button is a toggle, so the click is sent only while a recording runs; otherwise it would
    // start one.
    if (w->camera_page()->is_recording())
        w->form()->buttonVideoGrab->click();
    if (panel()->get_comboBoxCurrentCamera()->count() == 0)
        connect_camera();
    // Comes last because the steps above can send requests of their own, which would otherwise
    // count against the test that follows.
    fake.forget_calls();
}

void TestCameraPage::page_to_worker_rows_deliver_once_data()
{
    QTest::addColumn<PageEmit>("emission");
    QTest::addColumn<QString>("slot");
    // Uses the slot name both as the row's title and as the expected value, so the two cannot
    // drift apart.
    auto row = [](const char *slot, PageEmit emission) { QTest::newRow(slot) << emission << QString::fromLatin1(slot); };
    row("set_cam_type_value", [](CameraPage *page) { emit page->send_cam_type_value(camera_dm); });
    row("change_cam_red_filter_value", [](CameraPage *page) { emit page->send_change_red_filter_request(); });
    row("change_cam_green_filter_value", [](CameraPage *page) { emit page->send_change_green_filter_request(); });
    row("change_cam_blue_filter_value", [](CameraPage *page) { emit page->send_change_blue_filter_request(); });
    row("change_cam_is_freeze_value", [](CameraPage *page) { emit page->send_change_freeze_cam_request(); });
    row("set_touptek_horizontal_flip", [](CameraPage *page) { emit page->send_horizotal_flip_value(true); });
    row("set_touptek_vertical_flip", [](CameraPage *page) { emit page->send_vertical_flip_value(true); });
    row("set_touptek_auto_expo", [](CameraPage *page) { emit page->send_auto_expo_value(true); });
    row("set_touptek_color_temp", [](CameraPage *page) { emit page->send_color_temp_value(1); });
    row("set_touptek_color_tint", [](CameraPage *page) { emit page->send_color_tint_value(1); });
    row("set_touptek_expo_gain", [](CameraPage *page) { emit page->send_expo_gain_value(1); });
    row("set_touptek_expo_value", [](CameraPage *page) { emit page->send_expo_value(1); });
    row("set_touptek_saturation_value", [](CameraPage *page) { emit page->send_saturation_value(1); });
    row("set_touptek_contrast_value", [](CameraPage *page) { emit page->send_contrast_value(1); });
    row("set_touptek_bright_value", [](CameraPage *page) { emit page->send_bright_value(1); });
    row("set_touptek_gamma_value", [](CameraPage *page) { emit page->send_gamma_value(1); });
    row("set_touptek_hue_value", [](CameraPage *page) { emit page->send_hue_value(1); });
    row("set_touptek_rgb_gain_mode", [](CameraPage *page) { emit page->send_rgb_mode_value(true); });
    row("set_touptek_gain_green", [](CameraPage *page) { emit page->send_gain_green_value(1); });
    row("set_touptek_gain_red", [](CameraPage *page) { emit page->send_gain_red_value(1); });
    row("set_touptek_gain_blue", [](CameraPage *page) { emit page->send_gain_blue_value(1); });
    row("set_frame_resolution", [](CameraPage *page) { emit page->send_frame_resolution_value(1); });
    row("set_snap_resolution", [](CameraPage *page) { emit page->send_snap_resolution(1); });
    row("save_touptek_cam_profile", [](CameraPage *page) { emit page->send_save_camera_profile_request(); });
    row("open_touptek_cam_profile", [](CameraPage *page) { emit page->send_open_camera_profile_request(); });
    row("save_touptek_cam_profile_as", [](CameraPage *page) {
        emit page->send_save_camera_profile_as_request(QDir(data_folder_path).filePath("a.tci"));
    });
    row("open_touptek_cam_profile_file", [](CameraPage *page) {
        emit page->send_open_camera_profile_file_request(QDir(data_folder_path).filePath("a.tci"));
    });
    row("request_cam_settings", [](CameraPage *page) { emit page->send_cam_settings_request(); });
    row("rotate_right", [](CameraPage *page) { emit page->send_rotate_right_request(); });
    row("rotate_left", [](CameraPage *page) { emit page->send_rotate_left_request(); });
    row("make_touptek_auto_wb", [](CameraPage *page) { emit page->send_auto_wb_request(); });
    row("change_cam_stabilization_value", [](CameraPage *page) { emit page->send_change_stabilization_request(); });
    row("get_WBAuxRect_value", [](CameraPage *page) { emit page->get_WBAuxRect_value_request(); });
    row("set_WBAuxRect_value",
        [](CameraPage *page) { emit page->set_WBAuxRect_value_request(QPointF(1, 2), QRectF(3, 4, 5, 6)); });
    row("cam_ROI_zoom_in", [](CameraPage *page) { emit page->cam_ROI_zoom_in_request(); });
    row("cam_ROI_zoom_out", [](CameraPage *page) { emit page->cam_ROI_zoom_out_request(); });
    row("reset_cam_ROI", [](CameraPage *page) { emit page->reset_cam_ROI_request(); });
    row("cam_ROI_move_up", [](CameraPage *page) { emit page->cam_ROI_move_up_request(); });
    row("cam_ROI_move_down", [](CameraPage *page) { emit page->cam_ROI_move_down_request(); });
    row("cam_ROI_move_left", [](CameraPage *page) { emit page->cam_ROI_move_left_request(); });
    row("cam_ROI_move_right", [](CameraPage *page) { emit page->cam_ROI_move_right_request(); });
    row("setRedFilterValue", [](CameraPage *page) { emit page->sendRedFilterValue(700); });
    // The names differ between the two ends: this signal of the page is the answer to a frame, and
    // it arrives as confirm_frame_procceed. The tests on frame answers count that slot.
    row("confirm_frame_procceed", [](CameraPage *page) { emit page->send_first_cam_frame_procceed(); });
    row("make_snap", [](CameraPage *page) { emit page->send_snap_request(); });
}

// Two counts are needed. A row wired twice gives 2 for its slot, and a row that also reaches a
// neighbour's slot gives 1 for its own but 2 in total; only a single correct connection gives 1
// and 1. No event loop runs between the emission and the checks, so a timer cannot add a request.
void TestCameraPage::page_to_worker_rows_deliver_once()
{
    QFETCH(PageEmit, emission);
    QFETCH(QString, slot);
    emission(w->camera_page());
    QCOMPARE(fake.calls(slot.toLatin1().constData()), 1);
    QCOMPARE(fake.total_calls(), 1);
}

void TestCameraPage::worker_to_page_rows_have_one_receiver()
{
    // Each string must repeat the signal's parameter types exactly, or the lookup finds nothing
    // and gives 0. SIGNAL() puts a code character before the signature, which the failure message
    // steps over with signal + 1.
    for (const char *signal :
         {SIGNAL(send_touptek_settings(touptek_settings_struct)), SIGNAL(send_touptek_exposure(ushort, uint)),
          SIGNAL(send_touptek_minMaxAutoExpoTimeAGain(uint, uint, ushort, ushort)), SIGNAL(send_touptek_temp_tint(int, int)),
          SIGNAL(send_touptek_rgb_gain(int, int, int)), SIGNAL(send_red_filter_state(bool)),
          SIGNAL(send_green_filter_state(bool)), SIGNAL(send_blue_filter_state(bool)), SIGNAL(send_freeze_cam_state(bool)),
          SIGNAL(send_WBAuxRect_value(QPointF, QRectF, QSizeF, int)), SIGNAL(send_cam_resolutions_list(QVector<QSize>, int, int)),
          SIGNAL(cam_ROI_zoom_in_limit_met()), SIGNAL(cam_ROI_zoom_out_limit_met()), SIGNAL(cam_ROI_move_up_limit_met()),
          SIGNAL(cam_ROI_move_down_limit_met()), SIGNAL(cam_ROI_move_right_limit_met()), SIGNAL(cam_ROI_move_left_limit_met()),
          SIGNAL(send_cam_video_resolution(int, int)), SIGNAL(send_cam_state(bool, QString, int)),
          SIGNAL(send_wb_gain_min_max_values(int, int)), SIGNAL(send_change_snap_resolution_combobox_availability(bool)),
          SIGNAL(send_uvcsam_snap_resolution(int)), SIGNAL(send_scmcam_snap_resolution(int)),
          SIGNAL(send_frame(QImage, bool, cv::Mat)), SIGNAL(send_snap(QImage *, DataPreviewItem *, QString)),
          SIGNAL(send_camera_notice(QString))})
        QVERIFY2(fake.receivers_of(signal) == 1, signal + 1);

    // The worker's notice to the doctor shows in the toast.
    const ToastLog toasts;
    emit fake.send_camera_notice(QStringLiteral("Связь с камерой прервана. Выполняется переподключение камеры."));
    QCOMPARE(toasts.count(QStringLiteral("Связь с камерой прервана. Выполняется переподключение камеры.")), 1);

    // A filter state reaches its display once: the page's buttons follow it.
    emit fake.send_red_filter_state(true);
    QVERIFY(w->form()->buttonCameraFilter_R->isChecked());
    // No message says that the red filter went off. The red button has to fall out by itself when
    // green is reported, as one filter at a time is shown, and the side panel's button follows the
    // toolbar's.
    emit fake.send_green_filter_state(true);
    QVERIFY(w->form()->buttonCameraFilter_G->isChecked());
    QVERIFY(!w->form()->buttonCameraFilter_R->isChecked());
    QVERIFY(panel()->get_buttonGreenFilter()->isChecked());
    emit fake.send_green_filter_state(false);
    emit fake.send_freeze_cam_state(true);
    QVERIFY(w->form()->buttonCameraFreeze->isChecked());
    // The window is shared, and while the picture is frozen the frame-rate watchdog sends no
    // answers, so the freeze is taken back for the tests that follow.
    emit fake.send_freeze_cam_state(false);

    // The resolution list fills both lists and hands the choices back.
    QVector<QSize> sizes{QSize(2592, 1944), QSize(1920, 1080)};
    // The 1 and the 0 are positions in the list just sent: 1920 x 1080 for the video and 2592 x
    // 1944 for the snapshots.
    emit fake.send_cam_resolutions_list(sizes, 1, 0);
    QCOMPARE(panel()->get_comboBoxVideoResolution()->count(), 2);
    QCOMPARE(panel()->get_comboBoxVideoResolution()->itemText(0), QStringLiteral("2592 x 1944"));
    QCOMPARE(panel()->get_comboBoxVideoResolution()->currentIndex(), 1);
    QCOMPARE(panel()->get_comboBoxPhotoResolution()->currentIndex(), 0);
    // last_int holds only the latest request with a value, so 1 means that the video choice was
    // handed back last, after the photo list's 0.
    QCOMPARE(fake.last_int, 1);
    // At least one, not exactly one: filling a list can select entries on the way, and each
    // selection may be passed on.
    QVERIFY(fake.calls("set_frame_resolution") >= 1);
    QVERIFY(fake.calls("set_snap_resolution") >= 1);

    emit fake.send_wb_gain_min_max_values(1, 255);
    QCOMPARE(panel()->get_sliderBGain()->maximum(), 255);
    emit fake.send_wb_gain_min_max_values(-127, 127);
    emit fake.send_change_snap_resolution_combobox_availability(false);
    QVERIFY(!panel()->get_comboBoxPhotoResolution()->isEnabled());
    // Enabled again because the panel outlives this test.
    emit fake.send_change_snap_resolution_combobox_availability(true);
}

// The wiring has two parts. Settings, filters and movement limits come and go with the chosen
// camera, while frames, the camera's state, snapshot requests and frame answers stay connected
// throughout. Cutting the first part must not touch the second, or the page would stop answering
// frames.
void TestCameraPage::disconnecting_leaves_the_permanent_rows()
{
    QVERIFY(invoke("disconnect_camera_signals"));
    QVERIFY(invoke("disconnect_camera_slots"));
    QCOMPARE(fake.receivers_of(SIGNAL(send_red_filter_state(bool))), 0);
    QCOMPARE(fake.receivers_of(SIGNAL(cam_ROI_move_left_limit_met())), 0);
    QCOMPARE(fake.receivers_of(SIGNAL(send_frame(QImage, bool, cv::Mat))), 1);
    QCOMPARE(fake.receivers_of(SIGNAL(send_cam_state(bool, QString, int))), 1);
    emit w->camera_page()->send_color_temp_value(5);
    emit w->camera_page()->send_cam_type_value(camera_dm);
    emit w->camera_page()->cam_ROI_zoom_in_request();
    // The total covers the three emissions above at once: a single one still connected would make
    // it 1.
    QCOMPARE(fake.total_calls(), 0);
    emit w->camera_page()->send_snap_request();
    emit w->camera_page()->send_first_cam_frame_procceed();
    QCOMPARE(fake.calls("make_snap"), 1);
    QCOMPARE(fake.calls("confirm_frame_procceed"), 1);

    // Wired again, each row once.
    QVERIFY(invoke("connect_camera_signals"));
    // The page is wired again before the test ends, since the tests below need the full set. A
    // count of 1 afterwards also shows that connecting again does not add a second connection to
    // rows that were cut.
    QVERIFY(invoke("connect_camera_slots"));
    QCOMPARE(fake.receivers_of(SIGNAL(send_red_filter_state(bool))), 1);
    fake.forget_calls();
    emit w->camera_page()->send_color_temp_value(5);
    QCOMPARE(fake.calls("set_touptek_color_temp"), 1);
}

void TestCameraPage::camera_list_selection_rewires_only_a_new_connected_entry()
{
    QComboBox *cameras = panel()->get_comboBoxCurrentCamera();
    QCOMPARE(cameras->currentIndex(), 0);
    // The entry already current: nothing.
    emit cameras->currentIndexChanged(0);
    QCOMPARE(fake.calls("request_cam_settings"), 0);

    // Another entry: wired again, each row still once, the settings asked for.
    cameras->addItem(QStringLiteral("Вторая камера"));
    cameras->setCurrentIndex(1);
    QCOMPARE(fake.calls("request_cam_settings"), 1);
    // Shows that the selection dropped the old connections before making new ones; wiring on top
    // of them would deliver this value twice.
    emit w->camera_page()->send_color_temp_value(5);
    QCOMPARE(fake.calls("set_touptek_color_temp"), 1);
    cameras->setCurrentIndex(0);
    QCOMPARE(fake.calls("request_cam_settings"), 2);
    // The entry removed is not the current one, so the current index stays 0 and no further
    // selection is signalled.
    cameras->removeItem(1);

    // No camera connected: a selection does nothing.
    emit fake.send_cam_state(false, QStringLiteral("Тестовая камера"), 0);
    // The counts are cleared after the loss and before the list is filled, because the first entry
    // added to an empty list becomes current by itself. The total below thus covers that selection
    // as well as the one made by hand.
    fake.forget_calls();
    cameras->addItem(QStringLiteral("a"));
    cameras->addItem(QStringLiteral("b"));
    cameras->setCurrentIndex(1);
    QCOMPARE(fake.total_calls(), 0);
    // The entries added here have to go first, so that the camera connected next gets position 0,
    // where the last check looks for it.
    cameras->clear();
    connect_camera();
    QCOMPARE(cameras->currentIndex(), 0);
}

// An empty title means that the settings bar of the side panel is expected to be hidden for this
// kind. The kinds go in as int, which Qt Test can store and print without further declarations.
void TestCameraPage::kind_action_checks_its_entry_and_places_the_button_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("settings_title");
    QTest::newRow("ToupCam") << int(camera_toupcam) << "Touptek";
    QTest::newRow("Zenit") << int(camera_zenit) << QString();
    QTest::newRow("Otoscope") << int(camera_otoscope) << QString();
    QTest::newRow("UVCSAM") << int(camera_uvcsam) << "UVCSAM";
    QTest::newRow("SCMCAM") << int(camera_scmcam) << "SCMCAM";
    QTest::newRow("HDMI") << int(camera_hdmi) << QString();
}

// Follows one choice in the menu to each place that depends on it: the request to the worker, the
// digital zoom, the check marks, the floating snapshot button and the settings bar. Each row takes
// another kind than the row before, because choosing the running kind sends nothing.
void TestCameraPage::kind_action_checks_its_entry_and_places_the_button()
{
    QFETCH(int, kind);
    QFETCH(QString, settings_title);
    SettingsMenu *menu = w->settings_menu();
    // Set away from 1 first; otherwise the check for 1.0 below would hold even if choosing a kind
    // left the zoom alone.
    w->camera_page()->camera_digital_zoom().factor = 3;
    menu->camera_action(camera_type(kind))->trigger();
    QCOMPARE(fake.calls("set_cam_type_value"), 1);
    QCOMPARE(int(fake.kind), kind);
    QCOMPARE(w->camera_page()->camera_digital_zoom().factor, 1.0);
    for (camera_type other : SettingsMenu::camera_entry_order())
        QCOMPARE(menu->camera_action(other)->isChecked(), other == kind);
    const QWidget *view = w->camera_page()->camera_view();
    // The button keeps 20 pixels to the bottom edge: in a view of 800 x 600 its top is 600 - 70 =
    // 530 and its height 50, so it ends at 580. For the otoscope its left edge is at 400, half the
    // width, and for the other kinds at 20.
    const int left = kind == camera_otoscope ? view->width() / 2 : 20;
    QCOMPARE(w->camera_page()->floating_snap_button()->geometry(), QRect(left, view->height() - 70, 50, 50));
    auto *settings_bar = panel()->findChild<QWidget *>(QStringLiteral("captionTouptekSettings"));
    // isVisibleTo() asks whether the bar would show if the panel did, so the result does not
    // depend on the panel itself being open.
    QCOMPARE(settings_bar->isVisibleTo(panel()), !settings_title.isEmpty());
    if (!settings_title.isEmpty())
        QCOMPARE(panel()->findChild<QLabel *>(QStringLiteral("captionNameTouptekSettings2"))->text(), settings_title);

    // The kind that already runs: nothing changes, nothing is sent.
    const QRect button = w->camera_page()->floating_snap_button()->geometry();
    // Triggering a checked entry could also uncheck it, so its check mark is looked at again after
    // this second choice, along with the count, which has to stay at 1.
    menu->camera_action(camera_type(kind))->trigger();
    QCOMPARE(fake.calls("set_cam_type_value"), 1);
    QCOMPARE(w->camera_page()->floating_snap_button()->geometry(), button);
    QVERIFY(menu->camera_action(camera_type(kind))->isChecked());
}

void TestCameraPage::kind_menu_follows_the_worker_data()
{
    // Steps: "choose K" is the user's click on the entry of kind K, "report
    // K" the worker's report that K now runs (it applies one kind per
    // period and keeps only the last choice made in between). Then the
    // entry checked after each step and the requests that reached the worker.
    QTest::addColumn<QStringList>("steps");
    // One value per step, in the same order. The numbers are camera_type values and are turned
    // back into the enum when the row is played.
    QTest::addColumn<QList<int>>("menu");
    QTest::addColumn<int>("requests");
    QTest::newRow("applied at once") << QStringList{"choose 4", "report 4"} << QList<int>{4, 4} << 1;
    // While choice 5 waits, the report of 4 answers an older choice, so the menu stays on 5
    // instead of jumping back.
    QTest::newRow("late report of an earlier choice")
        << QStringList{"choose 4", "choose 5", "report 4", "report 5"} << QList<int>{4, 5, 5, 5} << 2;
    // Kind 5 is never reported, since only the last waiting choice is applied. The report of 6
    // settles the choices before it too, yet all three had been sent as requests.
    QTest::newRow("choices kept while waiting, the last applied")
        << QStringList{"choose 4", "choose 5", "choose 6", "report 4", "report 6"} << QList<int>{4, 5, 6, 6, 6} << 3;
    // After the report of 4 the user picks 5 and then 4 again. The report of 5 must not move the
    // menu, as 4 is still waiting; the final report of 4 settles it. Three choices make three
    // requests, the return to 4 included, because 5 was on its way by then.
    QTest::newRow("running kind chosen back while another waits")
        << QStringList{"choose 4", "report 4", "choose 5", "choose 4", "report 5", "report 4"}
        << QList<int>{4, 4, 5, 4, 4, 4} << 3;
    QTest::newRow("running kind chosen again") << QStringList{"choose 4", "report 4", "choose 4"}
                                               << QList<int>{4, 4, 4} << 1;
    // With no choice waiting, a report is a change made by the worker, and the menu follows it
    // without sending a request back.
    QTest::newRow("worker's own change") << QStringList{"report 5"} << QList<int>{5} << 0;
    QTest::newRow("change after the choice was applied")
        << QStringList{"choose 6", "report 6", "report 7"} << QList<int>{6, 6, 7} << 1;
}

// Plays the steps of a row one by one and compares the menu after each, so a wrong state on the
// way is seen even if a later step would put it right.
void TestCameraPage::kind_menu_follows_the_worker()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, menu);
    QFETCH(int, requests);
    SettingsMenu *entries = w->settings_menu();
    // Returns a list rather than a single kind, so that two checked entries, or none, differ from
    // the expected list of one.
    auto checked = [entries] {
        QList<int> kinds;
        for (camera_type kind : SettingsMenu::camera_entry_order())
            if (entries->camera_action(kind)->isChecked())
                kinds << int(kind);
        return kinds;
    };
    // Start from the Zenit running and nothing waiting: answer whatever
    // earlier tests left unreported, then the worker reports its kind.
    for (int kind : checked())
        emit fake.cam_type_changed(camera_type(kind));
    // Written before the emission, so a receiver that asks camType() during the report gets the
    // same kind as the one reported.
    fake.kind = camera_zenit;
    emit fake.cam_type_changed(camera_zenit);
    QCOMPARE(checked(), QList<int>{int(camera_zenit)});
    fake.forget_calls();

    for (int i = 0; i < steps.size(); ++i) {
        const QStringList step = steps.at(i).split(QLatin1Char(' '));
        // A step such as "choose 4" splits into the word and the number; any word but "choose" is
        // played as a report.
        const auto kind = camera_type(step.at(1).toInt());
        if (step.at(0) == QLatin1String("choose")) {
            entries->camera_action(kind)->trigger();
        } else {
            fake.kind = kind;
            emit fake.cam_type_changed(kind);
        }
        QCOMPARE(checked(), QList<int>{menu.at(i)});
    }
    QCOMPARE(fake.calls("set_cam_type_value"), requests);
    // The panel and the floating button are arranged for the kind shown.
    const int shown = menu.last();
    const QWidget *view = w->camera_page()->camera_view();
    const int left = shown == camera_otoscope ? view->width() / 2 : 20;
    QCOMPARE(w->camera_page()->floating_snap_button()->geometry(), QRect(left, view->height() - 70, 50, 50));
    auto *settings_bar = panel()->findChild<QWidget *>(QStringLiteral("captionTouptekSettings"));
    QCOMPARE(settings_bar->isVisibleTo(panel()), shown == camera_uvcsam || shown == camera_scmcam);
    if (shown == camera_uvcsam || shown == camera_scmcam)
        QCOMPARE(panel()->findChild<QLabel *>(QStringLiteral("captionNameTouptekSettings2"))->text(),
                 QString::fromLatin1(shown == camera_uvcsam ? "UVCSAM" : "SCMCAM"));
}

// Each row but the first switches on a single feature, so a failure names the path that answers a
// frame too often or not at all.
void TestCameraPage::every_frame_is_answered_once_data()
{
    QTest::addColumn<bool>("stabilise");
    QTest::addColumn<bool>("record");
    QTest::addColumn<bool>("aim");
    QTest::addColumn<double>("zoom");
    QTest::newRow("plain") << false << false << false << 1.0;
    QTest::newRow("stabilised") << true << false << false << 1.0;
    QTest::newRow("recording") << false << true << false << 1.0;
    QTest::newRow("aim") << false << false << true << 1.0;
    QTest::newRow("zoomed") << false << false << false << 4.0;
}

// The worker waits for an answer to each frame: one too few would stall it, one too many would let
// it run ahead. So 100 frames have to give exactly 100 answers on each path the page can take.
void TestCameraPage::every_frame_is_answered_once()
{
    QFETCH(bool, stabilise);
    QFETCH(bool, record);
    QFETCH(bool, aim);
    QFETCH(double, zoom);
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    // One frame first, because the aim needs a picture in the scene to be placed on. Its answer is
    // dropped by the forget_calls() further down.
    show_frames(1);
    if (aim)
        right_click(QPointF(200, 200));
    if (record)
        w->form()->buttonVideoGrab->click();
    QCOMPARE(w->camera_page()->is_recording(), record);
    w->camera_page()->camera_digital_zoom().factor = zoom;
    fake.forget_calls();

    // The frame-rate watchdog answers too: not while the frames are counted.
    const bool watchdog = w->camera_page()->camera_fps_timer().isActive();
    // Stopped for the count because the wait for the stabiliser below runs the event loop, where a
    // tick could add an answer of its own. The earlier state is remembered, so that a timer
    // already at rest is not started afterwards.
    w->camera_page()->camera_fps_timer().stop();
    QImage frame = test_frame();
    for (int i = 0; i < 100; ++i) {
        // A little movement for the stabiliser to follow.
        frame.setPixel(i, i, qRgb(255, 255, 255));
        emit fake.send_frame(frame, stabilise, cv::Mat());
    }
    // Stabilised frames are answered once they are shown, or replaced.
    QTRY_VERIFY(!w->camera_page()->is_stabilizing_frame());
    QCOMPARE(fake.calls("confirm_frame_procceed"), 100);
    if (watchdog)
        w->camera_page()->camera_fps_timer().start();
    // The page keeps the frame at the size it came in; zooming and fitting it to the view affect
    // only what is shown.
    QCOMPARE(w->camera_page()->latest_camera_frame().size(), QSize(640, 480));
    clickedGraphicsScene *scene = w->camera_page()->camera_page_scene();
    // The items in the scene are told apart by the tag in their data slot 0. After 100 frames
    // there must still be one frame item, one border and one aim at most, so items are replaced or
    // reused instead of piling up.
    int frames = 0;
    int borders = 0;
    int aims = 0;
    for (QGraphicsItem *item : scene->items()) {
        frames += item->data(0).toString() == QLatin1String("frameItem");
        borders += item->data(0).toString() == QLatin1String("recordingItem");
        aims += item->data(0).toString() == QLatin1String("aimItem");
    }
    QCOMPARE(frames, 1);
    QCOMPARE(borders, record ? 1 : 0);
    QCOMPARE(aims, aim ? 1 : 0);
    if (record)
        w->form()->buttonVideoGrab->click();
    if (aim)
        right_click(QPointF(200, 200));
    QVERIFY(!w->camera_page()->camera_aim().is_set());
    // The zoom belongs to the page and would carry over to the next row.
    w->camera_page()->camera_digital_zoom().reset();
}

// The timer is stopped and its slot called by hand, so that one call stands for one second and the
// test controls how many frames fall into it.
void TestCameraPage::frame_rate_label_and_watchdog()
{
    QCOMPARE(w->camera_page()->camera_fps_timer().interval(), 1000);
    QVERIFY(w->camera_page()->camera_fps_timer().isActive());
    w->camera_page()->camera_fps_timer().stop();
    // Starts a fresh count, dropping the frames that earlier tests sent; the label would show more
    // than 5 otherwise.
    QVERIFY(invoke("reset_cam_fps"));
    show_frames(5);
    // Cleared after the five frames, so their own answers are gone and the 1 expected below is the
    // watchdog's alone.
    fake.forget_calls();
    QVERIFY(invoke("reset_cam_fps"));
    QCOMPARE(panel()->get_labelCamera1Status()->text(), QStringLiteral("Скорость (к/c) = 5"));
    // No full window averaged yet: each tick frees the worker once.
    QCOMPARE(fake.calls("confirm_frame_procceed"), 1);
    // Ten ticks of 20 frames make an average of 20; the watchdog rests.
    for (int tick = 0; tick < 10; ++tick) {
        show_frames(20);
        QVERIFY(invoke("reset_cam_fps"));
    }
    QVERIFY(w->camera_page()->camera_frames_per_second() > 0);
    fake.forget_calls();
    show_frames(20);
    QVERIFY(invoke("reset_cam_fps"));
    // Twenty frames bring twenty answers, so the tick added none. With a known frame rate the
    // worker is taken to be running and needs no push.
    QCOMPARE(fake.calls("confirm_frame_procceed"), 20);
    // Frozen: the worker sends nothing, and the watchdog must not push it.
    emit fake.send_cam_state(false, QStringLiteral("Тестовая камера"), 0);
    connect_camera();
    emit fake.send_freeze_cam_state(true);
    fake.forget_calls();
    QVERIFY(invoke("reset_cam_fps"));
    QCOMPARE(fake.calls("confirm_frame_procceed"), 0);
    emit fake.send_freeze_cam_state(false);
}

// The aim is 70 x 70 around the point clicked and has to fit into the picture, so a click needs 35
// pixels of room on each side. A second click removes it.
void TestCameraPage::aim_is_placed_inside_and_removed()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    show_frames(1);
    const QRectF shown = w->camera_page()->camera_page_scene()->sceneRect();
    QVERIFY(shown.width() > 200);
    // Too close to the edge: 20 - 35 = -15, so the aim would stick out on the left and is refused.
    right_click(QPointF(20, shown.height() / 2));
    QVERIFY(!w->camera_page()->camera_aim().is_set());
    right_click(QPointF(shown.width() / 2, shown.height() / 2));
    QVERIFY(w->camera_page()->camera_aim().is_set());
    show_frames(1);
    QGraphicsItem *aim_item = nullptr;
    for (QGraphicsItem *item : w->camera_page()->camera_page_scene()->items())
        if (item->data(0).toString() == QLatin1String("aimItem"))
            aim_item = item;
    QVERIFY(aim_item);
    QCOMPARE(aim_item->boundingRect().size(), QSizeF(70, 70));
    // This point would do for placing an aim, as 40 - 35 = 5 is still inside. With one already set
    // the click removes it instead.
    right_click(QPointF(40, 40));
    QVERIFY(!w->camera_page()->camera_aim().is_set());
}

// A lost camera has to end the recording the way the user's stop does, target dialog included, and
// then empty whatever showed the camera's state. The second half checks that the otoscope has a
// status text of its own.
void TestCameraPage::lost_camera_stops_the_recording_and_clears_the_filters()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    show_frames(2);
    emit fake.send_green_filter_state(true);
    w->form()->buttonVideoGrab->click();
    QVERIFY(w->camera_page()->is_recording());
    show_frames(1);
    // The recording timer ticks every 50 ms for this camera, so 120 ms leave room for two ticks. A
    // recording with no frame written is dropped without asking for a target, and asked would then
    // stay 0.
    QTest::qWait(120);
    int asked = 0;
    w->camera_page()->set_video_target_chooser([&asked](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    emit fake.send_cam_state(false, QStringLiteral("Тестовая камера"), 0);
    QVERIFY(!w->camera_page()->is_recording());
    QCOMPARE(asked, 1);
    QVERIFY(!w->form()->buttonCameraFilter_G->isChecked());
    QVERIFY(!panel()->get_buttonGreenFilter()->isChecked());
    QVERIFY(w->form()->widgetCameraMessage->isVisibleTo(w.get()));
    QVERIFY(!w->form()->widgetNormalScreen->isVisibleTo(w.get()));
    QCOMPARE(panel()->get_labelCamera1Status()->text(), QStringLiteral("Камера не подключена"));
    QCOMPARE(panel()->get_comboBoxCurrentCamera()->count(), 0);
    QCOMPARE(panel()->get_comboBoxVideoResolution()->count(), 0);
    QVERIFY(!w->form()->buttonCameraSnap->isEnabled());
    QVERIFY(!w->camera_page()->camera_fps_timer().isActive());
    // Put back at once, since the chooser above refers to the local variable asked.
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });

    w->settings_menu()->camera_action(camera_otoscope)->trigger();
    emit fake.send_cam_state(false, QStringLiteral("Тестовая камера"), 0);
    QCOMPARE(panel()->get_labelCamera1Status()->text(),
             QStringLiteral("Otoscope не подключен, вставьте кабель\nusb, перезагрузите ПК"));
    // Leaves the kind at the otoscope but the camera connected again, which is what the next tests
    // need; those that depend on the kind choose their own.
    connect_camera();
    QVERIFY(w->form()->widgetNormalScreen->isVisibleTo(w.get()));
    QCOMPARE(panel()->get_comboBoxCurrentCamera()->currentText(), QStringLiteral("Тестовая камера"));
    QVERIFY(w->form()->buttonCameraSnap->isEnabled());
}

void TestCameraPage::camera_report_leaves_the_voice_switch_to_the_window()
{
    // The window greys its voice switch while a switch waits for the voice
    // thread; a camera going or coming meanwhile leaves it grey.
    QToolButton *voice = w->form()->buttonVoiceControl;
    // Stands for the window's own wait. Both reports are tried, as either could switch the button
    // on along with the camera's controls.
    voice->setEnabled(false);
    emit fake.send_cam_state(false, QStringLiteral("Тестовая камера"), 0);
    QVERIFY(!voice->isEnabled());
    connect_camera();
    QVERIFY(!voice->isEnabled());
    // The window's button is usable again for the tests that follow.
    voice->setEnabled(true);
}

// Frames are passed to the patient's window only while it is visible. The black screen after a
// loss matters because otherwise the last picture of a patient would remain on the monitor.
void TestCameraPage::patient_monitor_shows_the_frames_while_visible()
{
    patient_window *monitor = w->patient_monitor_window();
    QVERIFY(monitor);
    monitor->clear_screen();
    monitor->hide();
    show_frames(1, false, test_frame(1920, 1080));
    QVERIFY(monitor->frame_scene()->items().isEmpty());

    monitor->resize(400, 300);
    monitor->show();
    QVERIFY(QTest::qWaitForWindowExposed(monitor));
    show_frames(1, false, test_frame(1920, 1080));
    // The frame is prepared apart from the emission, so the window may still be empty when
    // show_frames() returns.
    QTRY_VERIFY(!monitor->frame_pending());
    QCOMPARE(monitor->frame_scene()->items().size(), 1);
    // 1920 x 1080 is fitted into 400 x 300 with its proportions kept: the width gives the scale,
    // and 1080 * 400 / 1920 = 225.
    QCOMPARE(monitor->frame_scene()->sceneRect(), QRectF(0, 0, 400, 225));

    // A lost camera leaves the patient's monitor black.
    emit fake.send_cam_state(false, QStringLiteral("Тестовая камера"), 0);
    QVERIFY(monitor->frame_scene()->items().isEmpty());
    monitor->hide();
    connect_camera();
}

// Both snapshot buttons send the same request. On another page the slot has to ignore the call, so
// that a picture is not taken out of the user's sight.
void TestCameraPage::snapshot_requests_only_on_the_camera_page()
{
    w->form()->buttonCameraSnap->click();
    QCOMPARE(fake.calls("make_snap"), 1);
    panel()->get_buttonSnap()->click();
    QCOMPARE(fake.calls("make_snap"), 2);
    w->page_manager()->setCurrentPage(2);
    // The slot is called by name, because on another page the button itself is out of view while
    // other callers could still reach the slot.
    QMetaObject::invokeMethod(w->camera_page(), "on_buttonCameraSnap_clicked", Qt::DirectConnection);
    QCOMPARE(fake.calls("make_snap"), 2);
    w->page_manager()->setCurrentPage(0);
}

// Follows one snapshot from the worker to the point where it is kept, and looks at its pixels for
// the two things drawn on it. The picture starts out white, so any other colour comes from the aim
// or the stamp.
void TestCameraPage::snapshot_gets_the_aim_and_the_date_stamp()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    show_frames(1);
    const QRectF shown = w->camera_page()->camera_page_scene()->sceneRect();
    right_click(QPointF(shown.width() / 2, shown.height() / 2));
    QVERIFY(w->camera_page()->camera_aim().is_set());

    QImage stored;
    QString description;
    int stored_serie = 0;
    // The handler writes to local variables, so it is disconnected before the test leaves them.
    // Copying the QImage shares its pixels and keeps them alive after the page has let its picture
    // go.
    auto keep = connect(w->camera_page(), &CameraPage::keeping_picture, this,
                        [&](const capture_row &row, const shared_picture &shared) {
                            const QImage &picture = *shared;
                            stored = picture;
                            description = row.description;
                            stored_serie = row.serie_id;
                        });
    // Switched on for this one emission only. The stamp is still expected, so the setting has to
    // be read while the snapshot is handed over and not later, when the picture is stored.
    embed_date_time_enabled = true;
    auto *picture = new QImage(2592, 1944, QImage::Format_RGB888);
    picture->fill(Qt::white);
    emit fake.send_snap(picture, new DataPreviewItem(QStringLiteral("2024-03-05 14-07-09_000"),
                                                      QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), media_picture, true),
                        QStringLiteral("ToupCam, 2592x1944"));
    embed_date_time_enabled = false;
    QTRY_VERIFY(!stored.isNull());
    disconnect(keep);
    QCOMPARE(description, QStringLiteral("ToupCam, 2592x1944"));
    // Outside a series a picture carries -1 as its series number.
    QCOMPARE(stored_serie, -1);
    // The aim sits in the middle of the picture, scaled to its size.
    const QRect expected = w->camera_page()->camera_aim().rect_on(stored.size());
    QVERIFY(expected.width() > 70);
    int marked = 0;
    for (int y = expected.top(); y <= expected.bottom(); ++y)
        for (int x = expected.left(); x <= expected.right(); ++x)
            marked += QColor(stored.pixel(x, y)) != QColor(Qt::white);
    QVERIFY2(marked > 1000, qPrintable(QString::number(marked)));
    // Three pixels to the left of the aim the picture is untouched, so the mark was not drawn
    // larger than its computed rectangle.
    QCOMPARE(QColor(stored.pixel(expected.left() - 3, expected.center().y())), QColor(Qt::white));
    // The stamp darkens the bottom right corner, not the top left.
    int dark_bottom_right = 0;
    // Counts dark pixels in the last 60 rows and the right 600 columns. A count is used rather
    // than fixed points, so the check does not hang on the font or the exact position of the text.
    for (int y = 1944 - 60; y < 1944; ++y)
        for (int x = 2592 - 600; x < 2592; ++x)
            dark_bottom_right += qRed(stored.pixel(x, y)) < 128;
    QVERIFY(dark_bottom_right > 500);
    QCOMPARE(QColor(stored.pixel(5, 5)), QColor(Qt::white));
    right_click(QPointF(40, 40));
}

void TestCameraPage::snapshots_are_stored_in_the_order_taken()
{
    // Their disk copies are written off the GUI thread; each is on disk
    // before its picture goes to the data layer, and the pictures go in the
    // order they came, a running series' numbers with them.
    w->work_session().set_current_serie(20);
    // Five seconds are far longer than the emissions below take, so no timed request falls among
    // them; the test supplies the pictures itself.
    panel()->get_spinBoxInterval()->setValue(5.0);
    panel()->get_spinBoxNumPhotos()->setValue(3);
    save_to_disk_enabled = true;
    QStringList order;
    QList<int> series;
    auto keep = connect(w->camera_page(), &CameraPage::keeping_picture, this,
                        [&](const capture_row &row, const shared_picture &shared) {
                            const QImage &picture = *shared;
                            order << row.name;
                            series << row.serie_id;
                            QVERIFY(picture.width() == 1296);
                        });
    QStringList sent;
    const auto snap = [&](int i) {
        // The process id keeps the file names of two runs apart, and an older file of the same
        // name is deleted, so the file found at the end was written by this run.
        const QString name = QStringLiteral("order-%1-%2").arg(QCoreApplication::applicationPid()).arg(i);
        QFile::remove(QDir(images_path).filePath(name + ".jpg"));
        sent << name;
        auto *picture = new QImage(1296, 972, QImage::Format_RGB888);
        picture->fill(QColor(10 * i, 100, 200));
        emit fake.send_snap(picture, new DataPreviewItem(name, QDateTime::currentDateTime(), media_picture, true),
                            QString());
    };
    snap(0);
    snap(1);
    // The series covers the snapshots 2, 3 and 4. The third of them completes it within its own
    // emission, which is why the check right after the loop needs no wait and snapshot 5 is
    // outside again.
    w->form()->buttonStartSnapSeries->click();
    for (int i = 2; i < 5; ++i)
        snap(i);
    QVERIFY(!w->camera_page()->is_series_running());
    snap(5);
    // Off again right after the last emission, while the pictures may still be on their way; the
    // files are expected all the same, so the setting counts at the moment a snapshot comes in.
    save_to_disk_enabled = false;
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 6, 20000);
    disconnect(keep);
    QCOMPARE(order, sent);
    QCOMPARE(series, (QList<int>{-1, -1, 21, 21, 21, -1}));
    // The copies are written off the GUI thread, after the outbox has each picture.
    for (const QString &name : sent)
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(images_path).filePath(name + ".jpg")), 20000);
    for (const QString &name : sent)
        QFile::remove(QDir(images_path).filePath(name + ".jpg"));
}

void TestCameraPage::stabilised_frames_are_shown_in_order()
{
    // Stabilisation runs off the GUI thread. A frame that comes meanwhile
    // waits, only the newest (one it replaces is answered at once), and is
    // shown after the frame before it, whether stabilised or not. Each
    // frame has an aspect of its own, so the shown frame tells which it is.
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    // Gives the scene an aspect of 5, unlike the four frames used in the rounds, so the first
    // round can tell the frame shown before from the new ones.
    show_frames(1, false, test_frame(500, 100));
    const bool watchdog = w->camera_page()->camera_fps_timer().isActive();
    w->camera_page()->camera_fps_timer().stop();
    fake.forget_calls();
    // The frame is scaled to the view, so its size does not identify it, but its proportions do:
    // 1.33, 1.78, 1 and 0.5 for the frames below. 0 stands for no frame shown.
    const auto shown_aspect = [this] {
        QGraphicsItem *item = find_scene_item(w->camera_page()->camera_page_scene(), QStringLiteral("frameItem"));
        return item ? item->boundingRect().width() / item->boundingRect().height() : 0.0;
    };
    QList<double> shown_at_answers;
    // Listens to the same signal that carries the answer to the worker and notes what is on the
    // screen at that moment. This tells an answer given for a replaced frame from one given for a
    // frame just shown.
    auto keep = connect(w->camera_page(), &CameraPage::send_first_cam_frame_procceed, this,
                        [&] { shown_at_answers << shown_aspect(); });
    const QImage wide = test_frame(640, 360);
    const QImage square = test_frame(480, 480);
    const QImage tall = test_frame(300, 600);
    // The rounds differ in which waiting frames ask for stabilisation: square only, neither, then
    // both square and tall. The order and the number of answers must be the same in each.
    for (int round = 0; round < 3; ++round) {
        shown_at_answers.clear();
        const double before = shown_aspect();
        emit fake.send_frame(test_frame(640, 480), true, cv::Mat());
        emit fake.send_frame(wide, true, cv::Mat());
        emit fake.send_frame(square, round != 1, cv::Mat());
        emit fake.send_frame(tall, round == 2, cv::Mat());
        // True for certain here, because a result from the other thread can be taken in only once
        // the event loop runs, and nothing has run it since the emissions.
        QVERIFY(w->camera_page()->is_stabilizing_frame());
        QTRY_VERIFY(!w->camera_page()->is_stabilizing_frame());
        QCOMPARE(shown_at_answers.size(), 4);
        // The wide and the square frame were replaced (answered with the
        // frame before still shown) while the first was stabilised; then the
        // first, then the tall one, were shown.
        QCOMPARE(shown_at_answers.at(0), before);
        QCOMPARE(shown_at_answers.at(1), before);
        // The shown size is in whole pixels, so the proportions can be slightly off; 0.02 is still
        // far less than the gap between two of the frames.
        QVERIFY2(qAbs(shown_at_answers.at(2) - 4.0 / 3.0) < 0.02, qPrintable(QString::number(shown_at_answers.at(2))));
        QVERIFY2(qAbs(shown_at_answers.at(3) - 0.5) < 0.02, qPrintable(QString::number(shown_at_answers.at(3))));
    }
    disconnect(keep);
    if (watchdog)
        w->camera_page()->camera_fps_timer().start();
    // Three rounds of four frames, each answered once whether it was shown or replaced.
    QCOMPARE(fake.calls("confirm_frame_procceed"), 12);
    // The latest frame is the last one, as it came.
    QCOMPARE(w->camera_page()->latest_camera_frame().size(), QSize(300, 600));
}

void TestCameraPage::series_requests_on_time_and_counts()
{
    // Starting a series raises the number by one, so its pictures are expected with 8, and 8 stays
    // the current number after the end.
    w->work_session().set_current_serie(7);
    panel()->get_spinBoxInterval()->setValue(1.5);
    panel()->get_spinBoxNumPhotos()->setValue(3);
    QElapsedTimer clock;
    QList<qint64> requests;
    QList<int> progress;
    QList<int> series;
    auto on_request = connect(w->camera_page(), &CameraPage::send_snap_request, this, [&] {
        requests << clock.elapsed();
        // The worker answers at once.
        QTimer::singleShot(0, this, [&] {
            emit fake.send_snap(new QImage(test_frame()),
                                new DataPreviewItem(QStringLiteral("s"), QDateTime::currentDateTime(), media_picture, true),
                                QString());
            progress << panel()->get_progressBarSeries()->value();
        });
    });
    auto on_store = connect(w->camera_page(), &CameraPage::keeping_picture, this,
                            [&](const capture_row &row, const shared_picture &) { series << row.serie_id; });
    clock.start();
    w->form()->buttonStartSnapSeries->click();
    QVERIFY(w->camera_page()->is_series_running());
    QVERIFY(!w->form()->buttonStartSnapSeries->isEnabled());
    QVERIFY(!w->form()->buttonCameraSnap->isEnabled());
    QVERIFY(!panel()->get_buttonStartSeries()->isEnabled());
    QVERIFY(!w->form()->buttonStartSlideshow->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(progress.size(), 3, 6000);
    // Longer than one interval of 1.5 s, so a fourth request would show up before the count of 3
    // is checked.
    QTest::qWait(1700);
    disconnect(on_request);
    disconnect(on_store);
    QCOMPARE(requests.size(), 3);
    // Never early; late only as much as a loaded machine delays a timer,
    // well short of what a wrong interval would put on the third request.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(requests.at(i) >= 1500 * i - 100 && requests.at(i) <= 1500 * i + 500,
                 qPrintable(QString::number(requests.at(i))));
    // Whole percent with the fraction cut off: 1 of 3 is 33, 2 of 3 is 66, 3 of 3 is 100.
    QCOMPARE(progress, (QList<int>{33, 66, 100}));
    QCOMPARE(series, (QList<int>{8, 8, 8}));
    QVERIFY(!w->camera_page()->is_series_running());
    QVERIFY(w->form()->buttonStartSnapSeries->isEnabled());
    QVERIFY(w->form()->buttonCameraSnap->isEnabled());
    QVERIFY(w->form()->buttonStartSlideshow->isEnabled());
    QVERIFY(panel()->get_buttonStartSeries()->isEnabled());
    QCOMPARE(w->work_session().current_serie(), 8);
}

// The signal is emitted by hand, so no slide show has to run. The lock works in both directions: a
// running series holds the slide show button as well, as the test before this one checks.
void TestCameraPage::slide_show_holds_both_series_buttons()
{
    QToolButton *toolbar = w->form()->buttonStartSnapSeries;
    QAbstractButton *side = panel()->get_buttonStartSeries();
    QVERIFY(toolbar->isEnabled() && side->isEnabled());
    emit w->photo_page()->slideshow_running_changed(true);
    QVERIFY(!toolbar->isEnabled());
    QVERIFY(!side->isEnabled());
    emit w->photo_page()->slideshow_running_changed(false);
    QVERIFY(toolbar->isEnabled());
    QVERIFY(side->isEnabled());
}

// A series counts the pictures that arrive, not the requests its own timer made. So one manual
// picture takes the place of a timed one, and the request still planned has to be dropped.
void TestCameraPage::manual_snapshot_joins_a_running_series()
{
    panel()->get_spinBoxInterval()->setValue(1.0);
    panel()->get_spinBoxNumPhotos()->setValue(2);
    auto answer = [this] {
        emit fake.send_snap(new QImage(test_frame()),
                            new DataPreviewItem(QStringLiteral("m"), QDateTime::currentDateTime(), media_picture, true),
                            QString());
    };
    w->form()->buttonStartSnapSeries->click();
    // The first request goes out with the click itself; the interval applies from the second one
    // on.
    QCOMPARE(fake.calls("make_snap"), 1);
    answer();
    // The panel's snapshot button stays usable and counts into the series,
    // which then ends one snapshot early.
    QVERIFY(panel()->get_buttonSnap()->isEnabled());
    panel()->get_buttonSnap()->click();
    QCOMPARE(fake.calls("make_snap"), 2);
    answer();
    QVERIFY(!w->camera_page()->is_series_running());
    // Waits past the interval of 1 s, when the second timed request would have come; the count has
    // to stay at 2.
    QTest::qWait(1300);
    QCOMPARE(fake.calls("make_snap"), 2);
}

void TestCameraPage::lost_snapshot_does_not_lock_a_series()
{
    panel()->get_spinBoxInterval()->setValue(1.0);
    panel()->get_spinBoxNumPhotos()->setValue(2);
    w->form()->buttonStartSnapSeries->click();
    QVERIFY(w->camera_page()->is_series_running());
    // Nothing ever comes back.
    QTRY_VERIFY_WITH_TIMEOUT(!w->camera_page()->is_series_running(), 8000);
    QCOMPARE(fake.calls("make_snap"), 2);
    QVERIFY(w->form()->buttonStartSnapSeries->isEnabled());
    QVERIFY(w->form()->buttonCameraSnap->isEnabled());
    QVERIFY(panel()->get_buttonStartSeries()->isEnabled());
}

// The video file must take its size from the frames that arrive. A size taken from the worker's
// report, 1920 x 1080 here, would not match the pictures written to it.
void TestCameraPage::recording_is_written_at_the_real_frame_size()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    // The worker reports one size, the frames have another.
    emit fake.send_cam_video_resolution(1920, 1080);
    show_frames(1, false, test_frame(642, 482));
    QList<DataPreviewItem *> previews;
    auto keep = on_filed_video(w->camera_page(), this,
                        [&](DataPreviewItem *item) { previews << item; });
    // A failed check leaves no handler on this frame's variables.
    const auto unhook = qScopeGuard([&] { disconnect(keep); });
    w->form()->buttonVideoGrab->click();
    QVERIFY(w->camera_page()->is_recording());
    // 1000 ms / 20 frames per second = 50 ms; the file's own rate, checked further down, has to
    // agree with it or the video would play too fast or too slow.
    QCOMPARE(w->camera_page()->camera_record_timer().interval(), 50);
    QVERIFY(panel()->get_buttonVideoGrab()->isChecked());
    QVERIFY(w->form()->buttonVideoGrab->isChecked());
    const QString temp = w->camera_page()->video_temp_file();
    QVERIFY(temp.startsWith(QDir(data_folder_path).filePath(QStringLiteral("video_tmp")) + QLatin1Char('/')));
    // At least 20 ticks of the recording timer.
    QElapsedTimer clock;
    clock.start();
    // qWait() is what lets the recording timer tick. The limit of 20 s ends the loop on a machine
    // where the count never gets there, and the check after it then reports that.
    while (w->camera_page()->recorded_frames() < 20 && clock.elapsed() < 20000) {
        show_frames(1, false, test_frame(642, 482));
        QTest::qWait(30);
    }
    QVERIFY(w->camera_page()->recorded_frames() >= 20);
    w->form()->buttonVideoGrab->click();
    QVERIFY(!w->camera_page()->is_recording());
    QVERIFY(!w->form()->buttonVideoGrab->isChecked());

    // Cancelled: the entry stays on the temporary file, filed once the
    // writing thread has finished it.
    QTRY_COMPARE(previews.size(), 1);
    disconnect(keep);
    // With no target chosen, the file stays where it was recorded and the entry points to it.
    QCOMPARE(previews.first()->file_path, temp);
    QCOMPARE(previews.first()->text(), QFileInfo(temp).fileName());
    QCOMPARE(previews.first()->item_type, int(media_video));
    const QIcon icon = previews.first()->data(Qt::DecorationRole).value<QIcon>();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes().value(0, icon.actualSize(QSize(150, 150))), QSize(150, 150));
    QVERIFY(QFile::exists(temp));

    // Read back with OpenCV only after the entry was filed, because an MP4 file can be opened only
    // once its writer has finished it.
    cv::VideoCapture capture(temp.toStdString());
    QVERIFY(capture.isOpened());
    QCOMPARE(int(capture.get(cv::CAP_PROP_FOURCC)), cv::VideoWriter::fourcc('m', 'p', '4', 'v'));
    QCOMPARE(qRound(capture.get(cv::CAP_PROP_FPS)), 20);
    QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_WIDTH)), 642);
    QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_HEIGHT)), 482);
    // Frames are counted by decoding them, which also shows that the content is readable and not
    // just the header. Some tolerance is left: 15 of the at least 20 recorded are enough.
    int frames = 0;
    cv::Mat read;
    while (capture.read(read))
        ++frames;
    QVERIFY2(frames >= 15, qPrintable(QString::number(frames)));

    // The HDMI camera records at 30 frames per second.
    w->settings_menu()->camera_action(camera_hdmi)->trigger();
    w->form()->buttonVideoGrab->click();
    // 1000 / 30 = 33.3, cut to whole milliseconds.
    QCOMPARE(w->camera_page()->camera_record_timer().interval(), 33);
    const QString hdmi_temp = w->camera_page()->video_temp_file();
    // No frame is sent here, yet the count rises: each tick writes the latest frame again, so the
    // video keeps its pace when the camera delivers more slowly.
    QTRY_VERIFY(w->camera_page()->recorded_frames() >= 3);
    int filed = 0;
    // The guard declared above holds keep by reference, so it covers this second connection as
    // well.
    keep = on_filed_video(w->camera_page(), this, [&](DataPreviewItem *) { ++filed; });
    w->form()->buttonVideoGrab->click();
    QTRY_COMPARE_WITH_TIMEOUT(filed, 1, 30000);
    disconnect(keep);
    cv::VideoCapture hdmi(hdmi_temp.toStdString());
    QVERIFY(hdmi.isOpened());
    QCOMPARE(qRound(hdmi.get(cv::CAP_PROP_FPS)), 30);
}

// Follows a recording saved to a place of the user's choice: the copy replaces the old file, the
// entry, the gallery and the database row name the copy, and only then does the temporary file go.
void TestCameraPage::recording_saved_elsewhere_replaces_and_cleans_up()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    show_frames(1);
    QTemporaryDir target_folder;
    const QString target = target_folder.filePath(QStringLiteral("приём.mp4"));
    {
        // A file of this name already exists, with 11 bytes. The size check of more than 100 bytes
        // further down shows that the video took its place.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    QString offered;
    w->camera_page()->set_video_target_chooser([&](QWidget *, const QString &start) {
        offered = start;
        return target;
    });
    DataPreviewItem *preview = nullptr;
    auto keep = on_filed_video(w->camera_page(), this,
                        [&](DataPreviewItem *item) { preview = item; });
    // A failed check leaves no handler on this frame's variables.
    const auto unhook = qScopeGuard([&] { disconnect(keep); });
    w->form()->buttonVideoGrab->click();
    const QString temp = w->camera_page()->video_temp_file();
    // About six ticks at 50 ms, so the recording has frames and is worth filing.
    QTest::qWait(300);
    w->form()->buttonVideoGrab->click();
    // Filed only once the copy is complete.
    QTRY_VERIFY_WITH_TIMEOUT(preview, 30000);
    disconnect(keep);
    QCOMPARE(preview->file_path, target);
    // The gallery's entry and the stored row carry the chosen file's name.
    QTRY_VERIFY_WITH_TIMEOUT(gallery_entry_of_file(w->media_gallery(), target), 30000);
    const DataPreviewItem *entry = gallery_entry_of_file(w->media_gallery(), target);
    QCOMPARE(entry->text(), QStringLiteral("приём.mp4"));
    // Copied before the wait below runs the event loop again. The id is the same in the gallery
    // and in the database, so the query finds this very recording whatever its name.
    const QString capture_id = entry->capture_id;
    QTRY_COMPARE_WITH_TIMEOUT(worker_harness::scalar(QStringLiteral("Corvessa Orvanta"),
                                                     QStringLiteral("SELECT name || '|' || filepath FROM video_previews "
                                                                    "WHERE capture_id = '%1'")
                                                         .arg(capture_id)),
                              QStringLiteral("приём.mp4|") + target, 30000);
    QVERIFY(QFileInfo(target).size() > 100);
    // Once the journal names the copy.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(temp), 30000);
    QVERIFY(offered.endsWith(QStringLiteral(".mp4")));
    QVERIFY(!offered.startsWith(QStringLiteral("D:/")));

    // The next save dialog starts in the folder used last.
    w->camera_page()->set_video_target_chooser([&](QWidget *, const QString &start) {
        offered = start;
        return QString();
    });
    // The connection and the entries made for it hang on this object, so both end with the test,
    // also when a check returns early.
    QObject receiver;
    int filed = 0;
    QVERIFY(
        on_filed_video(w->camera_page(), &receiver, [&](DataPreviewItem *) { ++filed; }));
    w->form()->buttonVideoGrab->click();
    QTest::qWait(120);
    w->form()->buttonVideoGrab->click();
    // Finishing, reading back and filing run on the recording thread.
    QTRY_COMPARE_WITH_TIMEOUT(filed, 1, 30000);
    // The last used folder is remembered from the save before, and the second dialog starts in it
    // with a name of its own.
    QCOMPARE(QFileInfo(offered).absolutePath(), QFileInfo(target).absolutePath());
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });
}

// An empty recording leaves no entry, no question for a target and no file.
void TestCameraPage::recording_without_a_frame_is_not_filed()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    show_frames(1);
    int previews = 0;
    int asked = 0;
    w->camera_page()->set_video_target_chooser([&asked](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    auto keep =
        on_filed_video(w->camera_page(), this, [&](DataPreviewItem *) { ++previews; });
    // Stopped before the first tick: not one frame was written.
    w->form()->buttonVideoGrab->click();
    const QString temp = w->camera_page()->video_temp_file();
    w->form()->buttonVideoGrab->click();
    disconnect(keep);
    QVERIFY(!w->camera_page()->is_recording());
    QCOMPARE(previews, 0);
    QCOMPARE(asked, 0);
    QTRY_VERIFY(!QFile::exists(temp));
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });
}

// Covers a failure at either end of a recording. If it cannot start, the buttons and the timer
// must be back at rest; if it cannot be copied, the recorded video has to survive.
void TestCameraPage::recording_that_cannot_start_or_be_copied_is_reported()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    show_frames(1);
    // The temporary folder cannot be made: a file holds its name.
    const QString folder = QDir(data_folder_path).filePath(QStringLiteral("video_tmp"));
    // An existing folder is moved aside and brought back afterwards, because it may hold
    // recordings of earlier tests. A leftover of this name is ruled out first, since the renaming
    // needs a free name.
    const QString moved = folder + QStringLiteral(".kept");
    QVERIFY(!QFileInfo::exists(moved));
    QVERIFY(!QFileInfo::exists(folder) || QDir().rename(folder, moved));
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const ToastLog toasts;
    w->form()->buttonVideoGrab->click();
    QVERIFY(!w->camera_page()->is_recording());
    QVERIFY(!w->form()->buttonVideoGrab->isChecked());
    QVERIFY(!panel()->get_buttonVideoGrab()->isChecked());
    QVERIFY(!w->camera_page()->camera_record_timer().isActive());
    QCOMPARE(toasts.count(QStringLiteral("Не удалось начать запись видео")), 1);
    QVERIFY(QFile::remove(folder));
    QVERIFY(!QFileInfo::exists(moved) || QDir().rename(moved, folder));

    // The chosen place cannot be written: the entry stays on the temporary
    // file, which is kept, and the user is told where it is.
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) {
        return QStringLiteral("/nonexistent-orvanta-folder/приём.mp4");
    });
    DataPreviewItem *preview = nullptr;
    auto keep = on_filed_video(w->camera_page(), this,
                        [&](DataPreviewItem *item) { preview = item; });
    // A failed check leaves no handler on this frame's variables.
    const auto unhook = qScopeGuard([&] { disconnect(keep); });
    // Messages of earlier tests stay in the list, so the check is for one more than before.
    const int warnings = presenter->messages.size();
    w->form()->buttonVideoGrab->click();
    QVERIFY(w->camera_page()->is_recording());
    const QString temp = w->camera_page()->video_temp_file();
    // At least one frame, because a recording without any is dropped and the chooser would not be
    // asked.
    QTRY_VERIFY(w->camera_page()->recorded_frames() > 0);
    w->form()->buttonVideoGrab->click();
    // The chooser has already been asked within the click above, so it can be put back before the
    // copy is tried.
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });
    QTRY_VERIFY_WITH_TIMEOUT(preview, 30000);
    disconnect(keep);
    QCOMPARE(preview->file_path, temp);
    QVERIFY(QFile::exists(temp));
    QTRY_COMPARE(presenter->messages.size(), warnings + 1);
    QVERIFY(presenter->messages.last().text.contains(temp));
}

// The disk of the video folder fills while recording: the recording stops by
// itself, what was recorded is filed (a video that plays, in the temporary
// folder, no dialog asking where), and the doctor is told why it stopped.
void TestCameraPage::recording_on_a_full_disk_files_what_was_recorded()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    // The small disk hides the files under it: earlier recordings are
    // stored first.
    QTRY_VERIFY_WITH_TIMEOUT(w->outbox().held().isEmpty(), 30000);
    const QString folder = QDir(data_folder_path).filePath(QStringLiteral("video_tmp"));
    SmallFileSystem disk(folder, 32);
    // Mounting a small disk is not possible on every machine, and without it there is nothing to
    // fill.
    if (!disk.is_mounted())
        SKIP_OR_FAIL_UNDER_CI(disk.why_not_mounted());
    // Noise hardly compresses, so the video grows quickly and the disk is full in reasonable time;
    // a plain coloured frame would take up next to nothing.
    show_frames(1, false, noise_picture(640, 480, 0));
    int asked = 0;
    w->camera_page()->set_video_target_chooser([&asked](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    // Keeps the order of two things: the recording is seen to have stopped first, and its entry
    // arrives after that.
    QStringList events;
    DataPreviewItem *filed = nullptr;
    QObject receiver;
    QVERIFY(on_filed_video(w->camera_page(), &receiver, [&](DataPreviewItem *item) {
        filed = item;
        events << QStringLiteral("filed");
    }));
    const int warnings = presenter->messages.size();
    w->form()->buttonVideoGrab->click();
    QVERIFY(w->camera_page()->is_recording());
    const QString temp = w->camera_page()->video_temp_file();
    QElapsedTimer clock;
    clock.start();
    // Each round brings a new noise picture, since repeated ones would compress well again. The
    // limit of 60 s ends the loop if the disk does not stop the recording.
    for (int i = 1; w->camera_page()->is_recording() && clock.elapsed() < 60000; ++i) {
        show_frames(1, false, noise_picture(640, 480, i));
        QTest::qWait(40);
    }
    QVERIFY(!w->camera_page()->is_recording());
    events << QStringLiteral("stopped");
    QVERIFY(!w->form()->buttonVideoGrab->isChecked());
    QVERIFY(!panel()->get_buttonVideoGrab()->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(filed, 30000);
    QTRY_COMPARE(presenter->messages.size(), warnings + 1);
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });
    QCOMPARE(events, (QStringList{QStringLiteral("stopped"), QStringLiteral("filed")}));
    QCOMPARE(presenter->messages.last().title, QStringLiteral("Запись видео остановлена"));
    QVERIFY(presenter->messages.last().text.contains(QStringLiteral("места")));
    QVERIFY(presenter->messages.last().text.contains(temp));
    QCOMPARE(asked, 0);
    QCOMPARE(filed->file_path, temp);
    cv::VideoCapture capture(temp.toStdString(), cv::CAP_FFMPEG);
    QVERIFY(capture.isOpened());
    QVERIFY(capture.get(cv::CAP_PROP_FRAME_COUNT) >= 20);
}

// What a snapshot keeps through the whole window (the data layer, the
// gallery, the camera page's strip, the photo page): the heap grows by
// about one gallery entry (its 150 x 150 icon) per snapshot, never by a
// full-size picture. The figures go to the log.
void TestCameraPage::snapshot_keeps_no_more_than_its_gallery_entry()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    QStandardItemModel *gallery = w->media_gallery().recent_media_model();
    // Runs on across the calls below, so the names stay unique and a search for one of them finds
    // exactly one row.
    int taken = 0;
    const auto snapshots = [&](int count) {
        for (int i = 0; i < count; ++i, ++taken) {
            const QString name = QStringLiteral("soak-%1").arg(taken);
            auto *picture = new QImage(2592, 1944, QImage::Format_RGB32);
            picture->fill(QColor::fromHsv(taken * 7 % 360, 200, 200));
            emit fake.send_snap(picture, new DataPreviewItem(name, QDateTime::currentDateTime(), media_picture, true),
                                QString());
            // One at a time, as a doctor's presses come. Its own row is looked
            // for: the recording an earlier case filed may reach the gallery
            // now on a slow machine.
            QTRY_COMPARE_WITH_TIMEOUT(gallery->findItems(name).size(), 1, 20000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        // Nothing in flight when the heap is read: on a busy machine a worker
        // may still hold a full-size picture after its gallery row is shown.
        bool picture_jobs_done = false;
        // An empty job goes in behind the picture jobs; when its end is reported, those before it
        // are through.
        w->picture_worker()->run(gallery, [] {}, [&picture_jobs_done] { picture_jobs_done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(picture_jobs_done, 60000);
        for (int round = 0; round < 2; ++round)
            QVERIFY(settle_worker(w->database_worker()));
        // Objects given to deleteLater() are freed only when their event is handled. Doing that
        // here keeps objects already given up out of the heap figure.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    snapshots(5); // the first use of each road allocates for good
    const qint64 base = heap_in_use();
    snapshots(20);
    const qint64 at_20 = heap_in_use();
    snapshots(20);
    const qint64 at_40 = heap_in_use();
    // Both groups of 20 count, the five before the base do not. An icon of 150 x 150 at 4 bytes a
    // pixel is 90,000 bytes, far under the limit of 1 MB, while a single full picture kept for
    // each snapshot would be far over it.
    const qint64 per_snapshot = (at_40 - base) / 40;
    qInfo("VALUE window_heap_per_snapshot %lld bytes (first 20: %lld KB, next 20: %lld KB; 2592 x 1944 pictures of "
          "%lld KB each)",
          per_snapshot, (at_20 - base) / 1024, (at_40 - at_20) / 1024, qint64(2592) * 1944 * 4 / 1024);
    // A full-size picture held per snapshot would be 19 MB each.
    QVERIFY2(per_snapshot < 1024 * 1024, qPrintable(QString::number(per_snapshot)));
}

// Past the gallery's window of entries (small here, 500 in use) each new
// picture lets the oldest stored one go: over many snapshots the heap stays
// flat instead of growing by one entry each. The figures go to the log.
void TestCameraPage::snapshots_past_the_gallery_window_keep_nothing()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    MediaGallery &gallery = w->media_gallery();
    const int window = 12;
    // Only the number of pictures is lowered; the videos' window is passed back as it is.
    gallery.set_window(window, gallery.video_window());
    QStandardItemModel *model = gallery.recent_media_model();
    // Counts stored pictures at the top level and the stored entries below a top-level one, since
    // a group's pictures are its children. Entries not yet stored are left out, because the window
    // lets only stored ones go.
    const auto stored_pictures = [model] {
        int stored = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            auto *top = dynamic_cast<DataPreviewItem *>(model->item(row));
            stored += top && top->item_type == media_picture && top->stored_in_db ? 1 : 0;
            for (int k = 0; top && k < top->rowCount(); ++k)
                stored += static_cast<DataPreviewItem *>(top->child(k))->stored_in_db ? 1 : 0;
        }
        return stored;
    };
    // The newest entry is the last row. It is looked at by position because the number of rows
    // stops growing once the window is full.
    const auto last_row_name = [model] {
        const int rows = model->rowCount();
        return rows > 0 ? model->item(rows - 1)->text() : QString();
    };
    int taken = 0;
    int most = 0;
    const auto snapshots = [&](int count) {
        for (int i = 0; i < count; ++i, ++taken) {
            const QString name = QStringLiteral("window-%1").arg(taken);
            auto *picture = new QImage(2592, 1944, QImage::Format_RGB32);
            picture->fill(QColor::fromHsv(taken * 11 % 360, 200, 200));
            emit fake.send_snap(picture, new DataPreviewItem(name, QDateTime::currentDateTime(), media_picture, true),
                                QString());
            QTRY_COMPARE_WITH_TIMEOUT(last_row_name(), name, 20000);
            // Filed from the outbox at once; it counts once it is stored.
            QTRY_VERIFY_WITH_TIMEOUT(static_cast<DataPreviewItem *>(model->item(model->rowCount() - 1))->stored_in_db,
                                     20000);
            // Taken after each picture, so an overshoot in the middle of a run is seen too, not
            // only the state at the end.
            most = qMax(most, stored_pictures());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // 20 pictures for a window of 12, so the last 8 already push older ones out before the base is
    // read.
    snapshots(window + 8); // the window fills, and each road has been used once
    const qint64 base = heap_in_use();
    snapshots(30);
    const qint64 at_30 = heap_in_use();
    snapshots(30);
    const qint64 at_60 = heap_in_use();
    // Back to the size in use before the checks, so that a failing one does not leave the small
    // window to the tests below.
    gallery.set_window(500, gallery.video_window());
    const qint64 per_snapshot = (at_60 - base) / 60;
    qInfo("VALUE window_full_heap_per_snapshot %lld bytes (first 30: %lld KB, next 30: %lld KB; %d entries kept)",
          per_snapshot, (at_30 - base) / 1024, (at_60 - at_30) / 1024, window);
    // Equal, not at most: the window must have been filled, or the heap figures would say nothing
    // about letting entries go.
    QCOMPARE(most, window);
    // One entry kept per snapshot weighs about 150 KB and shows in both
    // halves; a one-off (a picture an earlier road still held and let go,
    // a cache filled once) shows in one of them only. The allocator's noise
    // stays well under a fifth of an entry.
    const qint64 steadier_half = qMin(at_30 - base, at_60 - at_30) / 30;
    QVERIFY2(steadier_half < 32 * 1024, qPrintable(QString::number(steadier_half)));
}

// Closing the window while recording: the video is finished and left in the
// station's outbox before the window goes, without a dialog, for the next
// start to file and tell.
void TestCameraPage::recording_is_filed_when_the_window_closes()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    show_frames(1);
    int asked = 0;
    w->camera_page()->set_video_target_chooser([&asked](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    QString left;
    // Declared after the variable its handler writes to, so it is destroyed first and takes the
    // connection with it.
    QObject receiver;
    QVERIFY(connect(w->camera_page(), &CameraPage::recording_left, &receiver,
                    [&](const QString &, const QString &file) { left = file; }));
    w->form()->buttonVideoGrab->click();
    const QString temp = w->camera_page()->video_temp_file();
    QTRY_VERIFY(w->camera_page()->recorded_frames() >= 5);
    QCloseEvent close;
    // sendEvent() returns only after the window has handled the close, so the checks that follow
    // need no wait. That is the point: nothing may be left to an event loop that will not run
    // again after a real close.
    QApplication::sendEvent(w.get(), &close);
    // Left before the close returned.
    QCOMPARE(left, temp);
    QVERIFY(!w->camera_page()->is_recording());
    QCOMPARE(asked, 0);
    // Brings the outbox up to date before its list is read.
    w->outbox().flush();
    bool held = false;
    // Looks for an entry that is a recording, names this file and was ended by the close. The last
    // part matters because the next start goes by the entry to tell the user.
    for (const held_capture &capture : w->outbox().held())
        held = held || (capture.recording && capture.row.file_path == temp
                        && capture.ended_by == QLatin1String(Outbox::ended_by_close));
    QVERIFY(held);
    cv::VideoCapture capture(temp.toStdString(), cv::CAP_FFMPEG);
    QVERIFY(capture.isOpened());
    QVERIFY(capture.get(cv::CAP_PROP_FRAME_COUNT) >= 5);
    w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });
}

// The power-off key while recording: the video is finished and in the
// station's outbox before the station powers off.
void TestCameraPage::recording_is_filed_at_power_off()
{
    w->settings_menu()->camera_action(camera_zenit)->trigger();
    show_frames(1);
    QString stored;
    // The handlers below are connected directly and so run in whichever thread emits the signal;
    // the mutex guards the string they share with the test.
    QMutex lock;
    // Destroyed before the mutex and the string, being declared after them, so no handler stays
    // connected once those are gone.
    QObject receiver;
    auto keep = on_filed_video(
        w->camera_page(), &receiver,
        [&](DataPreviewItem *item) {
            QMutexLocker hold(&lock);
            stored = item->file_path;
        },
        Qt::DirectConnection);
    // The window was closed by the test before (the close was ignored, the
    // window goes on closing): a recording is left for the next start then.
    QVERIFY(connect(
        w->camera_page(), &CameraPage::recording_left, &receiver,
        [&](const QString &, const QString &file) {
            QMutexLocker hold(&lock);
            stored = file;
        },
        Qt::DirectConnection));
    w->form()->buttonVideoGrab->click();
    const QString temp = w->camera_page()->video_temp_file();
    QTRY_VERIFY(w->camera_page()->recorded_frames() >= 5);
    // Set to 0 first, so the 1 expected afterwards belongs to this shutdown. The request is only
    // logged by the test's platform.
    platform.log.power_off_requests = 0;
    QVERIFY(keep);
    // Has to do its whole work before it returns: the checks below wait for nothing, as the real
    // machine would be off by then.
    w->systemShutDown();
    QCOMPARE(platform.log.power_off_requests, 1);
    QVERIFY(!w->camera_page()->is_recording());
    QVERIFY(w->database_thread()->isFinished());
    {
        QMutexLocker hold(&lock);
        QCOMPARE(stored, temp);
    }
    cv::VideoCapture capture(temp.toStdString(), cv::CAP_FFMPEG);
    QVERIFY(capture.isOpened());
    QVERIFY(capture.get(cv::CAP_PROP_FRAME_COUNT) >= 5);
    // In the station's outbox, which stores it at the next start if the
    // server did not take it before the power went.
    w->outbox().flush();
    // Either place will do: the gallery if the recording was filed, or the outbox if it is left
    // for the next start.
    bool held = gallery_has_file(temp);
    for (const held_capture &capture : w->outbox().held())
        held = held || capture.row.file_path == temp;
    QVERIFY(held);
}

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestCameraPage)
#include "test_camera_page.moc"
