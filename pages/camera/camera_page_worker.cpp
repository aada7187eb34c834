// The camera page's side of the camera worker: its connection tables,
// the choice of the camera kind, the camera list, the connection report and
// the page's controls for a camera that is or is not connected.

#include "camera_page.h"

#include "action_combo_box_widget.h"
#include "camera.h"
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

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// The worker's region of interest: 100 percent is the whole sensor, past 174
// the zoom is at its deepest (175), past 99 an offset at its end (100).
const int roi_whole_percent = 100;
const int roi_largest_percent = 174;
const int roi_largest_offset = 99;

} // namespace

// Undoing the page's requests also undoes the worker's limit reports; the
// settings reports stay until disconnect_camera_signals.
void CameraPage::connect_camera_slots() { page_requests.connect(); }

void CameraPage::connect_camera_signals()
{
    worker_reports.connect();
    roi_limit_reports.connect();
}

void CameraPage::disconnect_camera_slots()
{
    page_requests.disconnect();
    roi_limit_reports.disconnect();
}

void CameraPage::disconnect_camera_signals()
{
    worker_reports.disconnect();
    roi_limit_reports.disconnect();
}

camera_type CameraPage::wired_cam_type() const
{
    return read_wired_cam_type ? read_wired_cam_type() : camera_none;
}

void CameraPage::on_comboBoxCurrentCam_currentIndexChanged(int index)
{
    if (index == current_cam_index || !cam_connected)
        return;
    // One worker serves the page; its list entry is always index 0, so a
    // switch to another worker is never asked for.
    current_cam_index = index;
    disconnect_camera_signals();
    disconnect_camera_slots();
    connect_camera_signals();
    connect_camera_slots();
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
    move_floating_snap_button(kind == camera_otoscope);
}

void CameraPage::show_floating_snap_button(bool centred)
{
    move_floating_snap_button(centred);
    snap_button->show();
    snap_button->raise();
}

void CameraPage::move_floating_snap_button(bool centred)
{
    // The button's size is fixed (50 by 50).
    snap_button->move(centred ? first_cam_view->width() / 2 : 20, first_cam_view->height() - 70);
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
    w.buttonCameraFreeze->setChecked(false);
    for (QWidget *button : {static_cast<QWidget *>(w.buttonCameraSnap), static_cast<QWidget *>(w.buttonVideoGrab),
                            static_cast<QWidget *>(w.buttonCameraFreeze), static_cast<QWidget *>(w.buttonStartSnapSeries),
                            static_cast<QWidget *>(w.buttonCameraFilter_R), static_cast<QWidget *>(w.buttonCameraFilter_G),
                            static_cast<QWidget *>(w.buttonCameraFilter_B), static_cast<QWidget *>(w.buttonCameraZoomIn),
                            static_cast<QWidget *>(w.buttonCameraZoomOut), static_cast<QWidget *>(w.buttonCameraMoveUp),
                            static_cast<QWidget *>(w.buttonCameraMoveDown), static_cast<QWidget *>(w.buttonCameraMoveRight),
                            static_cast<QWidget *>(w.buttonCameraMoveLeft)})
        button->setEnabled(value);
    camera_panel_->get_buttonCameraFreeze()->setChecked(false);
    camera_panel_->get_buttonGreenFilter()->setChecked(false);
    w.widgetNormalScreen->setVisible(value);
    w.widgetCameraMessage->setVisible(!value);
    // A camera connected again shows nothing until its first frame.
    connecting_label->setVisible(value);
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
