// The camera page's side of the camera worker: the three connection tables,
// the choice of the camera kind, the camera list, the connection report and
// the page's controls for a camera that is or is not connected.

#include "camera_page.h"

#include "action_combo_box_widget.h"
#include "camera.h"
#include "connection_check.h"
#include "effect_overlap_guard.h"
#include "clicked_graphics_scene.h"
#include "clicked_graphics_view.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "page_manager.h"
#include "patient_window.h"
#include "pop_up_widget.h"
#include "settings_menu.h"
#include "slider_camera.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QMetaMethod>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <iterator>

namespace {

// The worker's region of interest: 100 percent is the whole sensor, past 174
// the zoom is at its deepest (175), past 99 an offset at its end (100).
const int roi_whole_percent = 100;
const int roi_largest_percent = 174;
const int roi_largest_offset = 99;

// One connection of a table: a signal of the sender and the signal or slot
// of the receiver, as SIGNAL()/SLOT() texts.
struct CameraWire
{
    const char *from;
    const char *to;
};

// The page is wired by signature rather than by member pointer: the tables
// are the contract between the page and whatever worker serves it (the
// camera worker, or a stand-in of the same signals and slots), and the same
// texts undo exactly what they made.

// Page to worker, made by connect_camera_slots.
const CameraWire page_to_worker[] = {
    {SIGNAL(send_cam_type_value(camera_type)), SLOT(set_cam_type_value(camera_type))},
    {SIGNAL(send_change_red_filter_request()), SLOT(change_cam_red_filter_value())},
    {SIGNAL(send_change_green_filter_request()), SLOT(change_cam_green_filter_value())},
    {SIGNAL(send_change_blue_filter_request()), SLOT(change_cam_blue_filter_value())},
    {SIGNAL(send_change_freeze_cam_request()), SLOT(change_cam_is_freeze_value())},
    {SIGNAL(send_horizotal_flip_value(bool)), SLOT(set_touptek_horizontal_flip(bool))},
    {SIGNAL(send_vertical_flip_value(bool)), SLOT(set_touptek_vertical_flip(bool))},
    {SIGNAL(send_auto_expo_value(bool)), SLOT(set_touptek_auto_expo(bool))},
    {SIGNAL(send_color_temp_value(int)), SLOT(set_touptek_color_temp(int))},
    {SIGNAL(send_color_tint_value(int)), SLOT(set_touptek_color_tint(int))},
    {SIGNAL(send_expo_gain_value(int)), SLOT(set_touptek_expo_gain(int))},
    {SIGNAL(send_expo_value(int)), SLOT(set_touptek_expo_value(int))},
    {SIGNAL(send_saturation_value(int)), SLOT(set_touptek_saturation_value(int))},
    {SIGNAL(send_contrast_value(int)), SLOT(set_touptek_contrast_value(int))},
    {SIGNAL(send_bright_value(int)), SLOT(set_touptek_bright_value(int))},
    {SIGNAL(send_gamma_value(int)), SLOT(set_touptek_gamma_value(int))},
    {SIGNAL(send_hue_value(int)), SLOT(set_touptek_hue_value(int))},
    {SIGNAL(send_rgb_mode_value(bool)), SLOT(set_touptek_rgb_gain_mode(bool))},
    {SIGNAL(send_gain_green_value(int)), SLOT(set_touptek_gain_green(int))},
    {SIGNAL(send_gain_red_value(int)), SLOT(set_touptek_gain_red(int))},
    {SIGNAL(send_gain_blue_value(int)), SLOT(set_touptek_gain_blue(int))},
    {SIGNAL(send_frame_resolution_value(int)), SLOT(set_frame_resolution(int))},
    {SIGNAL(send_snap_resolution(int)), SLOT(set_snap_resolution(int))},
    {SIGNAL(send_save_camera_profile_request()), SLOT(save_touptek_cam_profile())},
    {SIGNAL(send_open_camera_profile_request()), SLOT(open_touptek_cam_profile())},
    {SIGNAL(send_save_camera_profile_as_request(QString)), SLOT(save_touptek_cam_profile_as(QString))},
    {SIGNAL(send_open_camera_profile_file_request(QString)), SLOT(open_touptek_cam_profile_file(QString))},
    {SIGNAL(send_cam_settings_request()), SLOT(request_cam_settings())},
    {SIGNAL(send_rotate_right_request()), SLOT(rotate_right())},
    {SIGNAL(send_rotate_left_request()), SLOT(rotate_left())},
    {SIGNAL(send_auto_wb_request()), SLOT(make_touptek_auto_wb())},
    {SIGNAL(send_change_stabilization_request()), SLOT(change_cam_stabilization_value())},
    {SIGNAL(get_WBAuxRect_value_request()), SLOT(get_WBAuxRect_value())},
    {SIGNAL(set_WBAuxRect_value_request(QPointF, QRectF)), SLOT(set_WBAuxRect_value(QPointF, QRectF))},
    {SIGNAL(cam_ROI_zoom_in_request()), SLOT(cam_ROI_zoom_in())},
    {SIGNAL(cam_ROI_zoom_out_request()), SLOT(cam_ROI_zoom_out())},
    {SIGNAL(reset_cam_ROI_request()), SLOT(reset_cam_ROI())},
    {SIGNAL(cam_ROI_move_up_request()), SLOT(cam_ROI_move_up())},
    {SIGNAL(cam_ROI_move_down_request()), SLOT(cam_ROI_move_down())},
    {SIGNAL(cam_ROI_move_left_request()), SLOT(cam_ROI_move_left())},
    {SIGNAL(cam_ROI_move_right_request()), SLOT(cam_ROI_move_right())},
    {SIGNAL(sendRedFilterValue(int)), SLOT(setRedFilterValue(int))},
};

// Worker to page, made by connect_camera_signals; the last six carry the
// region-of-interest limits.
const CameraWire worker_to_page[] = {
    {SIGNAL(send_touptek_settings(touptek_settings_struct)), SLOT(display_touptek_settings(touptek_settings_struct))},
    {SIGNAL(send_touptek_exposure(ushort, uint)), SLOT(display_touptek_exposure(ushort, uint))},
    {SIGNAL(send_touptek_minMaxAutoExpoTimeAGain(uint, uint, ushort, ushort)),
     SLOT(display_touptek_minMaxAutoExpoTimeAGain(uint, uint, ushort, ushort))},
    {SIGNAL(send_touptek_temp_tint(int, int)), SLOT(display_touptek_temp_tint(int, int))},
    {SIGNAL(send_touptek_rgb_gain(int, int, int)), SLOT(display_touptek_rgb_gain(int, int, int))},
    {SIGNAL(send_red_filter_state(bool)), SLOT(display_red_filter_pb_state(bool))},
    {SIGNAL(send_green_filter_state(bool)), SLOT(display_green_filter_pb_state(bool))},
    {SIGNAL(send_blue_filter_state(bool)), SLOT(display_blue_filter_pb_state(bool))},
    {SIGNAL(send_freeze_cam_state(bool)), SLOT(display_freeze_cam_pb_state(bool))},
    {SIGNAL(send_WBAuxRect_value(QPointF, QRectF, QSizeF, int)), SLOT(display_WBAuxRect(QPointF, QRectF, QSizeF, int))},
    {SIGNAL(send_cam_resolutions_list(QVector<QSize>, int, int)),
     SLOT(display_cam_resolutions_list(QVector<QSize>, int, int))},
    {SIGNAL(cam_ROI_zoom_in_limit_met()), SLOT(lock_cam_ROI_zoom_in())},
    {SIGNAL(cam_ROI_zoom_out_limit_met()), SLOT(lock_cam_ROI_zoom_out())},
    {SIGNAL(cam_ROI_move_up_limit_met()), SLOT(lock_cam_ROI_move_up())},
    {SIGNAL(cam_ROI_move_down_limit_met()), SLOT(lock_cam_ROI_move_down())},
    {SIGNAL(cam_ROI_move_right_limit_met()), SLOT(lock_cam_ROI_move_right())},
    {SIGNAL(cam_ROI_move_left_limit_met()), SLOT(lock_cam_ROI_move_left())},
};
const int roi_limit_rows = 6;

// Made once for the worker's life and never undone.
const CameraWire permanent_worker_to_page[] = {
    {SIGNAL(send_cam_video_resolution(int, int)), SLOT(set_first_cam_video_resolution(int, int))},
    {SIGNAL(send_cam_state(bool, QString, int)), SLOT(display_cam_state(bool, QString, int))},
    {SIGNAL(cam_type_changed(camera_type)), SLOT(display_cam_type(camera_type))},
    {SIGNAL(send_wb_gain_min_max_values(int, int)), SLOT(set_wb_gain_min_max_values(int, int))},
    {SIGNAL(send_change_snap_resolution_combobox_availability(bool)),
     SLOT(set_snap_resolution_combobox_availability(bool))},
    {SIGNAL(send_uvcsam_snap_resolution(int)), SLOT(set_uvcsam_snap_resolution(int))},
    {SIGNAL(send_scmcam_snap_resolution(int)), SLOT(set_scmcam_snap_resolution(int))},
    {SIGNAL(send_frame(QImage, bool, cv::Mat)), SLOT(display_first_cam_frame(QImage, bool, cv::Mat))},
    {SIGNAL(send_snap(QImage *, DataPreviewItem *, QString)), SLOT(get_cam_snap(QImage *, DataPreviewItem *, QString))},
    {SIGNAL(send_camera_notice(QString)), SLOT(display_camera_notice(QString))},
};
const CameraWire permanent_page_to_worker[] = {
    {SIGNAL(send_first_cam_frame_procceed()), SLOT(confirm_frame_procceed())},
    {SIGNAL(send_snap_request()), SLOT(make_snap())},
};

// Whether object has the member a SIGNAL()/SLOT() text names.
bool has_member(const QObject *object, const char *member)
{
    const QByteArray signature = QMetaObject::normalizedSignature(member + 1);
    const QMetaObject *meta = object->metaObject();
    return member[0] == '2' ? meta->indexOfSignal(signature) >= 0 : meta->indexOfMethod(signature) >= 0;
}

// Makes one connection; a member the worker lacks is reported once, by name,
// and leaves that request without effect.
bool wire(const QObject *sender, const char *signal, const QObject *receiver, const char *member)
{
    for (const auto &end : {std::make_pair(sender, signal), std::make_pair(receiver, member)}) {
        if (!has_member(end.first, end.second)) {
            qWarning("camera page: %s has no %s", end.first->metaObject()->className(), end.second + 1);
            return false;
        }
    }
    // Both members exist: a failure now is a fault of the table itself.
    return check_connected(QObject::connect(sender, signal, receiver, member), Q_FUNC_INFO);
}

} // namespace

void CameraPage::attach_camera_worker(QObject *cam)
{
    wired_cam = cam;
    cam_type_method = cam->metaObject()->indexOfMethod("camType()");
    for (const CameraWire &row : permanent_worker_to_page)
        wire(cam, row.from, this, row.to);
    for (const CameraWire &row : permanent_page_to_worker)
        wire(this, row.from, cam, row.to);
    connect_camera_signals(cam);
    connect_camera_slots(cam);
}

void CameraPage::connect_camera_slots(QObject *cam)
{
    for (const CameraWire &row : page_to_worker)
        wire(this, row.from, cam, row.to);
}

void CameraPage::connect_camera_signals(QObject *cam)
{
    for (const CameraWire &row : worker_to_page)
        wire(cam, row.from, this, row.to);
}

void CameraPage::disconnect_camera_slots(QObject *cam)
{
    for (const CameraWire &row : page_to_worker)
        QObject::disconnect(this, row.from, cam, row.to);
    const int rows = int(std::size(worker_to_page));
    for (int i = rows - roi_limit_rows; i < rows; ++i)
        QObject::disconnect(cam, worker_to_page[i].from, this, worker_to_page[i].to);
}

void CameraPage::disconnect_camera_signals(QObject *cam)
{
    for (const CameraWire &row : worker_to_page)
        QObject::disconnect(cam, row.from, this, row.to);
}

camera_type CameraPage::wired_cam_type() const
{
    camera_type kind = camera_none;
    if (wired_cam && cam_type_method >= 0)
        wired_cam->metaObject()->method(cam_type_method).invoke(wired_cam, Qt::DirectConnection,
                                                                 Q_RETURN_ARG(camera_type, kind));
    return kind;
}

void CameraPage::on_comboBoxCurrentCam_currentIndexChanged(int index)
{
    if (index == current_cam_index || !cam_connected)
        return;
    // One worker serves the page; its list entry is always index 0, so a
    // switch to another worker is never asked for.
    current_cam_index = index;
    disconnect_camera_signals(wired_cam);
    disconnect_camera_slots(wired_cam);
    connect_camera_signals(wired_cam);
    connect_camera_slots(wired_cam);
    display_WBAuxRect(QPointF(), QRectF(), QSizeF(), -1);
    emit send_cam_settings_request();
}

void CameraPage::switch_camera_kind(camera_type kind)
{
    if (!wired_cam)
        return;
    // The kind the page stands for: a choice the worker has not applied yet
    // counts over the kind it still runs, so that choosing the running kind
    // back while another is waiting is sent (the worker would otherwise
    // apply the waiting one later).
    const camera_type current = cam_kind_pending ? requested_cam_kind : wired_cam_type();
    if (current == kind) {
        // Nothing changes; the entry, which the click unchecked, stays checked.
        if (settings_menu_)
            settings_menu_->camera_action(kind)->setChecked(true);
        return;
    }
    requested_cam_kind = kind;
    cam_kind_pending = true;
    show_camera_kind(kind);
    emit send_cam_type_value(kind);
}

void CameraPage::display_cam_type(camera_type cam_type)
{
    // The worker applies at most one kind per period and keeps only the last
    // choice made in between, reporting each kind as it applies it. While
    // the page's last choice is unreported, any other report is of an
    // earlier choice: the menu keeps the user's choice, which follows.
    if (cam_kind_pending) {
        if (cam_type != requested_cam_kind)
            return;
        cam_kind_pending = false;
    }
    // From then on the menu follows what the worker reports as running.
    if (settings_menu_) {
        bool shown = true;
        for (camera_type other : SettingsMenu::camera_entry_order())
            shown &= settings_menu_->camera_action(other)->isChecked() == (other == cam_type);
        if (shown)
            return;
    }
    show_camera_kind(cam_type);
}

void CameraPage::show_camera_kind(camera_type kind)
{
    camera_panel_->hide_touptek_settings();
    if (kind == camera_toupcam)
        camera_panel_->show_touptek_settings();
    else if (kind == camera_uvcsam)
        camera_panel_->show_camera_settings(QStringLiteral("UVCSAM"));
    else if (kind == camera_scmcam)
        camera_panel_->show_camera_settings(QStringLiteral("SCMCAM"));
    if (settings_menu_) {
        for (camera_type other : SettingsMenu::camera_entry_order())
            settings_menu_->camera_action(other)->setChecked(other == kind);
    }
    place_floating_snap_button(kind);
}

void CameraPage::place_floating_snap_button(camera_type kind)
{
    const int left = kind == camera_otoscope ? first_cam_view->width() / 2 : 20;
    snap_button->setGeometry(left, first_cam_view->height() - 70, 50, 50);
}

const QMap<camera_type, void (CameraPage::*)()> &CameraPage::camera_kind_slots()
{
    static const QMap<camera_type, void (CameraPage::*)()> kind_slots = {
        {camera_toupcam, &CameraPage::on_action_cameraToupcam_triggered},
        {camera_zenit, &CameraPage::on_action_cameraZenit_triggered},
        {camera_wireless_dm, &CameraPage::on_action_cameraWirelessDM_triggered},
        {camera_dm, &CameraPage::on_action_cameraDM_triggered},
        {camera_otoscope, &CameraPage::on_action_cameraOtoscope_triggered},
        {camera_uvcsam, &CameraPage::onActionCameraUVCSAMTriggered},
        {camera_scmcam, &CameraPage::onActionCameraSCMCAMTriggered},
        {camera_hdmi, &CameraPage::onActionHDMICameraTriggered},
        {camera_sg, &CameraPage::onActionSGCameraTriggered},
    };
    return kind_slots;
}

void CameraPage::on_action_cameraToupcam_triggered() { switch_camera_kind(camera_toupcam); }
void CameraPage::on_action_cameraZenit_triggered() { switch_camera_kind(camera_zenit); }
void CameraPage::on_action_cameraWirelessDM_triggered() { switch_camera_kind(camera_wireless_dm); }
void CameraPage::on_action_cameraDM_triggered() { switch_camera_kind(camera_dm); }
void CameraPage::on_action_cameraOtoscope_triggered() { switch_camera_kind(camera_otoscope); }
void CameraPage::onActionCameraUVCSAMTriggered() { switch_camera_kind(camera_uvcsam); }
void CameraPage::onActionCameraSCMCAMTriggered() { switch_camera_kind(camera_scmcam); }
void CameraPage::onActionHDMICameraTriggered() { switch_camera_kind(camera_hdmi); }
void CameraPage::onActionSGCameraTriggered() { switch_camera_kind(camera_sg); }

void CameraPage::set_first_cam_video_resolution(int width, int height)
{
    video_width = width;
    video_height = height;
}

void CameraPage::set_wb_gain_min_max_values(int min, int max)
{
    for (QSlider *slider : {static_cast<QSlider *>(camera_panel_->get_sliderRGain()),
                            static_cast<QSlider *>(camera_panel_->get_sliderGGain()),
                            static_cast<QSlider *>(camera_panel_->get_sliderBGain())})
        slider->setRange(min, max);
}

void CameraPage::set_snap_resolution_combobox_availability(bool state)
{
    camera_panel_->get_comboBoxPhotoResolution()->setEnabled(state);
}

void CameraPage::set_uvcsam_snap_resolution(int res_id)
{
    camera_panel_->get_comboBoxPhotoResolution()->setCurrentIndex(res_id);
}

void CameraPage::set_scmcam_snap_resolution(int res_id)
{
    camera_panel_->get_comboBoxPhotoResolution()->setCurrentIndex(res_id);
}

void CameraPage::display_camera_notice(QString text)
{
    toast(text);
}

void CameraPage::display_cam_state(bool is_connected, QString cam_name, int cam_id)
{
    QComboBox *cameras = camera_panel_->get_comboBoxCurrentCamera();
    if (is_connected) {
        cam_connected = true;
        if (!fps_timer.isActive()) {
            fps_timer.start();
            fps_ticks = 0;
        }
        cameras->insertItem(cam_id, cam_name);
        cameras->setCurrentIndex(cam_id);
        if (current_cam_index == 0)
            fps_timer.start();
        toast(QCoreApplication::translate("MainWindow", "Камера ") + cam_name
              + QCoreApplication::translate("MainWindow", " успешно подключена"));
    } else {
        cam_connected = false;
        frames_this_second = 0;
        frames_in_window = 0;
        average_fps = 0;
        const int entry = cameras->findText(cam_name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry >= 0)
            cameras->removeItem(entry);
        camera_panel_->get_labelCamera1Status()->setText(
            wired_cam_type() == camera_otoscope
                ? QCoreApplication::translate("MainWindow", "Otoscope не подключен, вставьте кабель\nusb, перезагрузите ПК")
                : QCoreApplication::translate("MainWindow", "Камера не подключена"));
        fps_timer.stop();
    }
    if (cam_id != current_cam_index)
        return;
    reset_cam_interface(is_connected);
    if (is_connected)
        return;
    if (recording) {
        stop_recording();
        display_green_filter_pb_state(false);
        cam_red_filter = cam_green_filter = cam_blue_filter = false;
        update_camera_filter_buttons();
    }
    if (cam_green_filter && !settings_display_guard)
        request_green_filter_toggle();
}

void CameraPage::request_green_filter_toggle()
{
    if (page_shown())
        emit send_change_green_filter_request();
}

void CameraPage::reset_cam_interface(bool value)
{
    if (series_running)
        end_series();
    aim.clear();
    if (camera_scene)
        camera_scene->clear();
    // Without a camera the page shows its message instead of the picture and
    // offers nothing that needs a frame. The panel's patient-screen button
    // stays usable: the patient's screen can be switched without a camera.
    for (QWidget *button : {camera_panel_->get_buttonSnap(), camera_panel_->get_buttonVideoGrab(),
                            camera_panel_->get_buttonStartSeries(), camera_panel_->get_buttonCameraFreeze(),
                            camera_panel_->get_buttonGreenFilter()})
        button->setEnabled(value);
    ui->buttonCameraFreeze->setChecked(false);
    for (QWidget *button : {static_cast<QWidget *>(ui->buttonCameraSnap), static_cast<QWidget *>(ui->buttonVideoGrab),
                            static_cast<QWidget *>(ui->buttonCameraFreeze), static_cast<QWidget *>(ui->buttonStartSnapSeries),
                            static_cast<QWidget *>(ui->buttonCameraFilter_R), static_cast<QWidget *>(ui->buttonCameraFilter_G),
                            static_cast<QWidget *>(ui->buttonCameraFilter_B), static_cast<QWidget *>(ui->buttonCameraZoomIn),
                            static_cast<QWidget *>(ui->buttonCameraZoomOut), static_cast<QWidget *>(ui->buttonCameraMoveUp),
                            static_cast<QWidget *>(ui->buttonCameraMoveDown), static_cast<QWidget *>(ui->buttonCameraMoveRight),
                            static_cast<QWidget *>(ui->buttonCameraMoveLeft)})
        button->setEnabled(value);
    ui->buttonVoiceControl->setEnabled(true);
    camera_panel_->get_buttonCameraFreeze()->setChecked(false);
    camera_panel_->get_buttonGreenFilter()->setChecked(false);
    ui->widgetNormalScreen->setVisible(value);
    ui->widgetCameraMessage->setVisible(!value);
    if (!value) {
        camera_panel_->get_checkBoxVideoStabilization()->setChecked(false);
        if (patient_monitor)
            patient_monitor->clear_screen();
        camera_panel_->get_comboBoxVideoResolution()->clear();
        camera_panel_->get_comboBoxPhotoResolution()->clear();
        return;
    }
    // The buttons above came back enabled; grey again the directions the
    // present zoom cannot take.
    if (cam_roi_percent <= roi_whole_percent) {
        lock_cam_ROI_zoom_out();
        lock_cam_ROI_move_up();
        lock_cam_ROI_move_down();
        lock_cam_ROI_move_right();
        lock_cam_ROI_move_left();
        return;
    }
    if (cam_roi_percent > roi_largest_percent)
        lock_cam_ROI_zoom_in();
    if (cam_roi_y > roi_largest_offset)
        lock_cam_ROI_move_up();
    else if (cam_roi_y < -roi_largest_offset)
        lock_cam_ROI_move_down();
    if (cam_roi_x > roi_largest_offset)
        lock_cam_ROI_move_right();
    else if (cam_roi_x < -roi_largest_offset)
        lock_cam_ROI_move_left();
}
