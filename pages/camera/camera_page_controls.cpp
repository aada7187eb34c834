// What the camera worker reports back about its filter and freeze states and
// its resolution lists, shown on the camera page. The settings, limits and
// white-balance rectangle it reports are shown by the settings controls
// (mainwindow_camera_settings.cpp).

#include "camera_page.h"

#include "slider_camera.h"

#include <QPropertyAnimation>
#include <QSlider>
#include <QToolButton>

void CameraPage::display_red_filter_pb_state(bool state)
{
    cam_red_filter = state;
    cam_green_filter = false;
    cam_blue_filter = false;
    update_camera_filter_buttons();
}

void CameraPage::display_green_filter_pb_state(bool state)
{
    camera_panel_->get_buttonGreenFilter()->setChecked(state);
    cam_green_filter = state;
    cam_red_filter = false;
    cam_blue_filter = false;
    update_camera_filter_buttons();
}

void CameraPage::display_blue_filter_pb_state(bool state)
{
    cam_blue_filter = state;
    cam_red_filter = false;
    cam_green_filter = false;
    update_camera_filter_buttons();
}

void CameraPage::display_freeze_cam_pb_state(bool state)
{
    camera_panel_->get_buttonCameraFreeze()->setChecked(state);
    w.buttonCameraFreeze->setChecked(state);
    cam_frozen = state;
}

void CameraPage::update_camera_filter_buttons()
{
    QSlider *slider = w.sliderRedFilterCamera;
    const int open_height = 85;
    if ((cam_red_filter && slider->maximumHeight() == 0) || (!cam_red_filter && slider->maximumHeight() > 0)) {
        auto *animation = new QPropertyAnimation(slider, "maximumHeight", slider);
        animation->setDuration(250);
        animation->setStartValue(slider->height());
        animation->setEndValue(cam_red_filter ? open_height : 0);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    w.buttonCameraFilter_R->setChecked(cam_red_filter);
    w.buttonCameraFilter_G->setChecked(cam_green_filter);
    w.buttonCameraFilter_B->setChecked(cam_blue_filter);
}

void CameraPage::display_cam_resolutions_list(QVector<QSize> list_res, int frame_res, int snap_res)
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
