/*
 * Shows the first camera's frames on the camera page and passes the user's snaps, zoom steps and
 * choice of camera kind on to the camera or to the page's buttons. A frame arrives through
 * camera::send_frame, is drawn by display_first_cam_frame and then confirmed by a signal back to
 * the camera, so drawing sets the pace. The camera's other reports are kept in members or switch
 * the page between picture and message. The scene must be prepared before the first frame, and the
 * side panel created before the first state report, because neither is tested for null.
 */
#include "mainwindow.h"

#include "action_combo_box_widget.h"
#include "camera.h"
#include "connection_check.h"
#include "clicked_graphics_view.h"
#include "globals.h"
#include "settings_menu.h"
#include "slider_camera.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>

// The view owns the scene as its parent. The scroll bars are off so that they cannot take room
// from the area to which fitInView scales each frame.
void MainWindow::prepare_first_cam_scene()
{
    auto *scene = new QGraphicsScene(first_cam_view);
    first_cam_view->setScene(scene);
    first_cam_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    first_cam_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Keeps the frame in both forms, draws it and asks for the next. Assigning a cv::Mat shares its
// pixels instead of copying them, so first_cam_mat uses the same buffer as the sender's image.
void MainWindow::display_first_cam_frame(QImage frame, bool frames_stabilization, cv::Mat image)
{
    Q_UNUSED(frames_stabilization)
    first_cam_frame = frame;
    // Counted here and set back to zero by reset_cam_fps.
    ++frames_this_second;
    first_cam_mat = image;
    QGraphicsScene *scene = first_cam_view->scene();
    QGraphicsPixmapItem *item = nullptr;
    // The frame's item is found by its tag, so other items may lie in the same scene without being
    // mistaken for it.
    for (QGraphicsItem *candidate : scene->items()) {
        if (candidate->data(0).toString() == QLatin1String("frameItem"))
            item = dynamic_cast<QGraphicsPixmapItem *>(candidate);
    }
    // Made on the first frame and reused afterwards. A new item for each frame would pile up in
    // the scene.
    if (!item) {
        item = scene->addPixmap(QPixmap());
        item->setData(0, QStringLiteral("frameItem"));
    }
    item->setPixmap(QPixmap::fromImage(frame));
    // Fitted again on every frame, as the frame's size or the view's may have changed since the
    // last one.
    first_cam_view->fitInView(item, Qt::KeepAspectRatio);
    // The worker passes on the next frame only after this one is shown.
    emit send_first_cam_frame_procceed();
}

// The sender must not use either pointer after the signal. A null pointer does no harm, since
// delete ignores it.
void MainWindow::get_cam_snap(QImage *snap, DataPreviewItem *snap_info, QString camera_info)
{
    Q_UNUSED(camera_info)
    // Both belong to this side. Until the snapshot road to the gallery and
    // the database is in place, they are released here.
    delete snap;
    delete snap_info;
}

// Wires the camera's reports to the page. Call it once for each camera: a second call would double
// the connections, and every frame would be drawn and confirmed twice. If the camera lives in
// another thread the calls are queued, and then argument types such as cv::Mat must be registered
// with Qt.
void MainWindow::connect_camera_signals(camera *cam)
{
    // Each connection is tried even if an earlier one failed, and the joint result is checked once
    // at the end.
    bool ok = true;
    ok &= bool(connect(cam, &camera::send_cam_video_resolution, this, &MainWindow::set_first_cam_video_resolution));
    ok &= bool(connect(cam, &camera::send_cam_state, this, &MainWindow::display_cam_state));
    ok &= bool(connect(cam, &camera::send_wb_gain_min_max_values, this, &MainWindow::set_wb_gain_min_max_values));
    ok &= bool(connect(cam, &camera::send_change_snap_resolution_combobox_availability, this,
                       &MainWindow::set_snap_resolution_combobox_availability));
    ok &= bool(connect(cam, &camera::send_uvcsam_snap_resolution, this, &MainWindow::set_uvcsam_snap_resolution));
    ok &= bool(connect(cam, &camera::send_scmcam_snap_resolution, this, &MainWindow::set_scmcam_snap_resolution));
    ok &= bool(connect(cam, &camera::send_frame, this, &MainWindow::display_first_cam_frame));
    ok &= bool(connect(cam, &camera::send_snap, this, &MainWindow::get_cam_snap));
    check_connected(ok, Q_FUNC_INFO);
}

// The way back, from the page to the camera. The frame confirmation is among these, so a camera
// wired only by connect_camera_signals would get no request for its next frame.
void MainWindow::connect_camera_slots(camera *cam)
{
    bool ok = true;
    ok &= bool(connect(this, &MainWindow::send_first_cam_frame_procceed, cam, &camera::confirm_frame_procceed));
    ok &= bool(connect(this, &MainWindow::send_snap_request, cam, &camera::make_snap));
    ok &= bool(connect(this, &MainWindow::reset_cam_ROI_request, cam, &camera::reset_cam_ROI));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::set_first_cam_video_resolution(int width, int height)
{
    first_cam_resolution = QSize(width, height);
}

// Only the camera with number 0 governs this page; reports from others change nothing here.
void MainWindow::display_cam_state(bool is_connected, QString cam_name, int cam_id)
{
    Q_UNUSED(cam_name)
    if (cam_id == 0)
        reset_cam_interface(is_connected);
}

// Run on each state report of the first camera, for its arrival as well as its loss.
void MainWindow::reset_cam_interface(bool value)
{
    // Without a camera the page shows its message instead of the picture and
    // offers nothing that needs a frame. The panel's patient-screen button
    // stays usable: the patient's screen can be switched without a camera.
    for (QWidget *button : {camera_panel_->get_buttonSnap(), camera_panel_->get_buttonVideoGrab(),
                            camera_panel_->get_buttonStartSeries(), camera_panel_->get_buttonCameraFreeze(),
                            camera_panel_->get_buttonGreenFilter()})
        button->setEnabled(value);
    // Freeze and green filter are released in both cases, so a camera that comes back does not
    // start with a button still pressed. setChecked emits toggled but not clicked, so slots bound
    // to clicked do not run.
    camera_panel_->get_buttonCameraFreeze()->setChecked(false);
    camera_panel_->get_buttonGreenFilter()->setChecked(false);
    ui->buttonCameraFreeze->setChecked(false);
    // The casts give the list one element type, which the loop needs when the buttons are of
    // different classes.
    for (QWidget *button : {static_cast<QWidget *>(ui->buttonCameraSnap), static_cast<QWidget *>(ui->buttonVideoGrab),
                            static_cast<QWidget *>(ui->buttonCameraFreeze), static_cast<QWidget *>(ui->buttonStartSnapSeries),
                            static_cast<QWidget *>(ui->buttonCameraFilter_R), static_cast<QWidget *>(ui->buttonCameraFilter_G),
                            static_cast<QWidget *>(ui->buttonCameraFilter_B), static_cast<QWidget *>(ui->buttonCameraZoomIn),
                            static_cast<QWidget *>(ui->buttonCameraZoomOut), static_cast<QWidget *>(ui->buttonCameraMoveUp),
                            static_cast<QWidget *>(ui->buttonCameraMoveDown), static_cast<QWidget *>(ui->buttonCameraMoveRight),
                            static_cast<QWidget *>(ui->buttonCameraMoveLeft)})
        button->setEnabled(value);
    // Voice control is enabled whatever the camera's state.
    ui->buttonVoiceControl->setEnabled(true);
    // The two widgets get opposite values, so the page shows either the picture or the message.
    ui->widgetNormalScreen->setVisible(value);
    ui->widgetCameraMessage->setVisible(!value);
}

void MainWindow::set_wb_gain_min_max_values(int min, int max)
{
    wb_gain_range = {min, max};
}

void MainWindow::set_snap_resolution_combobox_availability(bool state)
{
    snap_resolution_choice_available = state;
}

void MainWindow::set_uvcsam_snap_resolution(int res_id)
{
    uvcsam_snap_resolution = res_id;
}

void MainWindow::set_scmcam_snap_resolution(int res_id)
{
    scmcam_snap_resolution = res_id;
}

// Takes the frames counted since the last call. The result is a rate per second only if the calls
// come one second apart: at 25 frames a second, a call after two seconds would give 50.
void MainWindow::reset_cam_fps()
{
    camera_fps = frames_this_second;
    frames_this_second = 0;
}

void MainWindow::record_cam_frame()
{
    // A recording writes the last frame each tick; nothing records yet.
}

// Sends the same request as the snap button, so a picture of a series takes the same way as a
// single one.
void MainWindow::snapSeries_make()
{
    emit send_snap_request();
}

// The wheel works through the zoom buttons and so follows their state: without a camera they are
// disabled and turning does nothing. A delta of -120 clicks zoom out once, and one of 240 clicks
// zoom in once, not twice.
void MainWindow::on_cameraView_zoom(QWheelEvent *event)
{
    if (!event)
        return;
    // One step per wheel event, whatever its size; no turn counts as in.
    QToolButton *button = event->angleDelta().y() < 0 ? ui->buttonCameraZoomOut : ui->buttonCameraZoomIn;
    if (button->isEnabled())
        button->click();
}

void MainWindow::on_buttonCameraSnap_clicked()
{
    emit send_snap_request();
}

// Serves the four direction buttons, each of which passes itself and its counterpart. A disabled
// button ends the call before anything changes, while a used one makes the opposite direction
// available again.
void MainWindow::move_camera_view(QToolButton *button, QToolButton *opposite)
{
    if (!button->isEnabled())
        return;
    // The button shows the key's press as if it had been clicked.
    button->setDown(true);
    // The button is also the timer's context, so if it is destroyed within the 300 ms the function
    // is not run. setDown changes only the look and emits no click; calling click() here would
    // enter the same slot again.
    QTimer::singleShot(300, button, [button] { button->setDown(false); });
    opposite->setEnabled(true);
}

void MainWindow::on_buttonCameraMoveUp_clicked()
{
    move_camera_view(ui->buttonCameraMoveUp, ui->buttonCameraMoveDown);
}

void MainWindow::on_buttonCameraMoveDown_clicked()
{
    move_camera_view(ui->buttonCameraMoveDown, ui->buttonCameraMoveUp);
}

void MainWindow::on_buttonCameraMoveLeft_clicked()
{
    move_camera_view(ui->buttonCameraMoveLeft, ui->buttonCameraMoveRight);
}

void MainWindow::on_buttonCameraMoveRight_clicked()
{
    move_camera_view(ui->buttonCameraMoveRight, ui->buttonCameraMoveLeft);
}

void MainWindow::on_buttonMainLightsOff_clicked()
{
    // The light controller's commands come with its port thread; until then
    // there is nothing to switch off.
}

// Does nothing without a camera or when the camera already has this kind. All the menu slots below
// end here.
void MainWindow::switch_camera_kind(camera_type kind)
{
    camera *cam = first_cam;
    if (!cam || cam->camType() == kind)
        return;
    // The menu may not exist yet. Where it does, every entry is set, so that exactly the chosen
    // kind is checked.
    if (settings_menu_) {
        for (camera_type other : SettingsMenu::camera_entry_order())
            settings_menu_->camera_action(other)->setChecked(other == kind);
    }
    // Queued, so the change runs in the camera's own thread from its event loop and not in the
    // middle of this call. With the camera as context, the call is dropped if the camera is
    // destroyed first.
    QMetaObject::invokeMethod(cam, [cam, kind] { cam->set_cam_type_value(kind); }, Qt::QueuedConnection);
}

// Links each kind to its menu slot. The map is built on the first call and lives until the program
// ends, so the reference may be kept. Walking through it follows the values of the kinds and not
// the order written here. A new kind needs a slot and an entry.
const QMap<camera_type, void (MainWindow::*)()> &MainWindow::camera_kind_slots()
{
    static const QMap<camera_type, void (MainWindow::*)()> kind_slots = {
        {camera_toupcam, &MainWindow::on_action_cameraToupcam_triggered},
        {camera_zenit, &MainWindow::on_action_cameraZenit_triggered},
        {camera_wireless_dm, &MainWindow::on_action_cameraWirelessDM_triggered},
        {camera_dm, &MainWindow::on_action_cameraDM_triggered},
        {camera_otoscope, &MainWindow::on_action_cameraOtoscope_triggered},
        {camera_uvcsam, &MainWindow::onActionCameraUVCSAMTriggered},
        {camera_scmcam, &MainWindow::onActionCameraSCMCAMTriggered},
        {camera_hdmi, &MainWindow::onActionHDMICameraTriggered},
        {camera_sg, &MainWindow::onActionSGCameraTriggered},
    };
    return kind_slots;
}

// These slots take no arguments, so that they all fit the pointer type of camera_kind_slots.
void MainWindow::on_action_cameraToupcam_triggered() { switch_camera_kind(camera_toupcam); }
void MainWindow::on_action_cameraZenit_triggered() { switch_camera_kind(camera_zenit); }
void MainWindow::on_action_cameraWirelessDM_triggered() { switch_camera_kind(camera_wireless_dm); }
void MainWindow::on_action_cameraDM_triggered() { switch_camera_kind(camera_dm); }
void MainWindow::on_action_cameraOtoscope_triggered() { switch_camera_kind(camera_otoscope); }
void MainWindow::onActionCameraUVCSAMTriggered() { switch_camera_kind(camera_uvcsam); }
void MainWindow::onActionCameraSCMCAMTriggered() { switch_camera_kind(camera_scmcam); }
void MainWindow::onActionHDMICameraTriggered() { switch_camera_kind(camera_hdmi); }
void MainWindow::onActionSGCameraTriggered() { switch_camera_kind(camera_sg); }

void MainWindow::customize_lightControllers()
{
    // The light panel and the controller's reports are wired once both
    // exist; the loaded levels wait in their members until then.
}

void MainWindow::connect_pelco_ports()
{
    // Connected before the refresh, or the list that the first refresh reports would be missed.
    connect(&pelco_camera, &PelcoDCamera::availablePortsChanged, this, &MainWindow::onAvailablePortsChanged);
    pelco_camera.refresh_ports();
}

// Puts the ports into the menu, if there is one, and into the settings file in any case.
void MainWindow::onAvailablePortsChanged(QStringList ports)
{
    if (settings_menu_) {
        QComboBox *box = settings_menu_->port_entry()->comboBox();
        // Cleared first, so ports that are gone disappear and repeated reports do not add the same
        // names twice.
        box->clear();
        box->addItems(ports);
    }
    QSettings file(menu_settings_file_path(), QSettings::IniFormat);
    // The codec has to be set before anything is written, so that names outside Latin script are
    // stored as UTF-8.
    file.setIniCodec("UTF-8");
    // The size is given beforehand, so an empty list is stored as size 0. Indexes count from 0
    // here but from 1 in the file: of two ports, the first is written under Ports as 1\PortName.
    file.beginWriteArray(QStringLiteral("Ports"), ports.size());
    for (int i = 0; i < ports.size(); ++i) {
        file.setArrayIndex(i);
        file.setValue(QStringLiteral("PortName"), ports.at(i));
        file.setValue(QStringLiteral("LastUsedPort"), ports.at(i));
    }
    file.endArray();
}

// Must run before the first camera state report, as reset_cam_interface uses the panel without a
// test. The page needs its layout by then, and as the parent it owns the panel.
void MainWindow::customize_pageCamera()
{
    // The side panel stands right of the picture.
    camera_panel_ = new slider_camera(ui->pageCamera);
    ui->pageCamera->layout()->addWidget(camera_panel_);
    bool ok = true;
    // The panel's controls call the page's handlers directly, so they work whatever the state of
    // the page's own buttons. The lambda drops the check box's state, which the handler does not
    // take.
    ok &= bool(connect(camera_panel_->get_checkBoxVoiceComandsOnOff(), &QCheckBox::stateChanged, this,
                       [this] { on_buttonVoiceControl_clicked(); }));
    ok &= bool(connect(camera_panel_->get_buttonScreen(), &QAbstractButton::clicked, this,
                       [this] { on_buttonPatientScreen_clicked(); }));
    check_connected(ok, Q_FUNC_INFO);
}
