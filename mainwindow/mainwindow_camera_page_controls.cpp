// What the camera worker reports back about its settings, shown on the
// camera page: filter and freeze states and the resolution lists. The
// settings controls do not act on the camera in this build, so the settings,
// limits and the white-balance rectangle the worker reports are not shown
// (the slots below that take them do nothing).

#include "mainwindow.h"

#include "slider_camera.h"
#include "ui_mainwindow.h"

#include <QPropertyAnimation>
#include <QSlider>
#include <QToolButton>

void MainWindow::display_touptek_settings(touptek_settings_struct settings)
{
    // Not shown yet (see the top of this file); nothing is written back.
    Q_UNUSED(settings)
}

void MainWindow::display_touptek_exposure(ushort gain, uint expo_time)
{
    Q_UNUSED(gain)
    Q_UNUSED(expo_time)
}

void MainWindow::display_touptek_minMaxAutoExpoTimeAGain(uint min_time, uint max_time, ushort min_gain,
                                                         ushort max_gain)
{
    Q_UNUSED(min_time)
    Q_UNUSED(max_time)
    Q_UNUSED(min_gain)
    Q_UNUSED(max_gain)
}

void MainWindow::display_touptek_temp_tint(int temp, int tint)
{
    Q_UNUSED(temp)
    Q_UNUSED(tint)
}

void MainWindow::display_touptek_rgb_gain(int red, int green, int blue)
{
    Q_UNUSED(red)
    Q_UNUSED(green)
    Q_UNUSED(blue)
}

void MainWindow::display_red_filter_pb_state(bool state)
{
    cam_red_filter = state;
    cam_green_filter = false;
    cam_blue_filter = false;
    update_camera_filter_buttons();
}

void MainWindow::display_green_filter_pb_state(bool state)
{
    camera_panel_->get_buttonGreenFilter()->setChecked(state);
    cam_green_filter = state;
    cam_red_filter = false;
    cam_blue_filter = false;
    update_camera_filter_buttons();
}

void MainWindow::display_blue_filter_pb_state(bool state)
{
    cam_blue_filter = state;
    cam_red_filter = false;
    cam_green_filter = false;
    update_camera_filter_buttons();
}

void MainWindow::display_freeze_cam_pb_state(bool state)
{
    camera_panel_->get_buttonCameraFreeze()->setChecked(state);
    ui->buttonCameraFreeze->setChecked(state);
    cam_frozen = state;
}

void MainWindow::update_camera_filter_buttons()
{
    QSlider *slider = ui->sliderRedFilterCamera;
    const int open_height = 85;
    if ((cam_red_filter && slider->maximumHeight() == 0) || (!cam_red_filter && slider->maximumHeight() > 0)) {
        auto *animation = new QPropertyAnimation(slider, "maximumHeight", slider);
        animation->setDuration(250);
        animation->setStartValue(slider->height());
        animation->setEndValue(cam_red_filter ? open_height : 0);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    ui->buttonCameraFilter_R->setChecked(cam_red_filter);
    ui->buttonCameraFilter_G->setChecked(cam_green_filter);
    ui->buttonCameraFilter_B->setChecked(cam_blue_filter);
}

void MainWindow::display_WBAuxRect(QPointF pos, QRectF rect, QSizeF max_resolution, int id)
{
    // The white-balance rectangle is not drawn yet (see the top of this file).
    Q_UNUSED(pos)
    Q_UNUSED(rect)
    Q_UNUSED(max_resolution)
    Q_UNUSED(id)
}

void MainWindow::display_cam_resolutions_list(QVector<QSize> list_res, int frame_res, int snap_res)
{
    QComboBox *video = camera_panel_->get_comboBoxVideoResolution();
    QComboBox *photo = camera_panel_->get_comboBoxPhotoResolution();
    video->clear();
    photo->clear();
    // Every index change on the way reaches the resolution handlers like a
    // user's choice, so the worker gets the final selection.
    for (int i = 0; i < list_res.size(); ++i) {
        const QString name = QStringLiteral("%1 x %2").arg(list_res.at(i).width()).arg(list_res.at(i).height());
        video->insertItem(i, name);
        photo->insertItem(i, name);
    }
    if (qMax(frame_res, snap_res) < list_res.size()) {
        video->setCurrentIndex(frame_res);
        photo->setCurrentIndex(snap_res);
    }
}

void MainWindow::lock_cam_ROI_zoom_in() { ui->buttonCameraZoomIn->setEnabled(false); }
void MainWindow::lock_cam_ROI_zoom_out() { ui->buttonCameraZoomOut->setEnabled(false); }
void MainWindow::lock_cam_ROI_move_up() { ui->buttonCameraMoveUp->setEnabled(false); }
void MainWindow::lock_cam_ROI_move_down() { ui->buttonCameraMoveDown->setEnabled(false); }
void MainWindow::lock_cam_ROI_move_right() { ui->buttonCameraMoveRight->setEnabled(false); }
void MainWindow::lock_cam_ROI_move_left() { ui->buttonCameraMoveLeft->setEnabled(false); }
