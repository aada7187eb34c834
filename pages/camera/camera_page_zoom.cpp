// The camera page's zoom and move steps. One step asks the worker for its
// region of interest (applied on the sensor by the ToupTek kind), changes the
// live view's digital crop for the other kinds, and for the SG camera drives
// its zoom and focus head instead of the crop. The head keeps moving until a
// stop frame arrives, so every release and wheel step schedules one.

#include "camera_page.h"

#include "camera.h"
#include "image_viewer_pane.h"

#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

namespace {

const int roi_first_step = roi_zoom::whole + roi_zoom::step;
const double zoom_step = 0.02;
const double shift_step = 10.0;
const int zoom_hold_step = 1001;
const int move_hold_step = 100;
const int head_speed = 5;
// The head moves until told to stop: after a release of a held button and
// after each wheel step (wheel events come in quick runs, so a longer wait).
const int release_stop_ms = 222;
const int wheel_stop_ms = 555;
const int move_shown_ms = 300;
const int zoom_click_ms = 100;

// The window's one hold timer repeats the camera page's buttons and the
// picture panes' alike, so they share the held action's codes.
using hold_codes = ImageViewerPane::HoldAction;

// The crop factor moves in double precision and is kept as a float, so a
// step back lands exactly on the factor it came from.
double stepped_factor(double factor, double step)
{
    return double(float(factor + step));
}

} // namespace

void CameraPage::camera_zoom_in_step()
{
    const camera_type kind = wired_cam_type();
    cam_roi_percent = qMin(cam_roi_percent + roi_zoom::step, roi_zoom::most);
    // Tested before this step's change: a non-ToupTek camera can move only
    // from its second step on.
    if (head_ports.head().is_port_open() || (kind == camera_toupcam && cam_roi_percent == roi_first_step)
        || (kind != camera_toupcam && digital_zoom.factor > 1.0)) {
        for (QToolButton *button :
             {w.buttonCameraMoveUp, w.buttonCameraMoveDown, w.buttonCameraMoveLeft, w.buttonCameraMoveRight})
            button->setEnabled(true);
    }
    if (kind == camera_sg)
        head_ports.head().zoom_tele(head_speed);
    else
        digital_zoom.factor = stepped_factor(digital_zoom.factor, zoom_step);
    w.buttonCameraZoomOut->setEnabled(true);
    forget_view_geometry();
    emit cam_ROI_zoom_in_request();
}

void CameraPage::camera_zoom_out_step()
{
    const camera_type kind = wired_cam_type();
    if (kind == camera_sg)
        head_ports.head().zoom_wide(head_speed);
    else
        digital_zoom.factor = stepped_factor(digital_zoom.factor, -zoom_step);
    cam_roi_percent = cam_roi_percent < roi_first_step ? roi_zoom::whole : cam_roi_percent - roi_zoom::step;
    if ((kind == camera_toupcam && cam_roi_percent == roi_zoom::whole)
        || (kind != camera_toupcam && digital_zoom.factor <= 1.0)) {
        lock_cam_ROI_move_up();
        lock_cam_ROI_move_down();
        w.buttonCameraMoveLeft->setEnabled(false);
        w.buttonCameraMoveRight->setEnabled(false);
    }
    w.buttonCameraZoomIn->setEnabled(true);
    forget_view_geometry();
    emit cam_ROI_zoom_out_request();
}

void CameraPage::on_buttonCameraZoomIn_clicked()
{
    if (!settings_display_guard)
        camera_zoom_in_step();
}

void CameraPage::on_buttonCameraZoomOut_clicked()
{
    if (!settings_display_guard)
        camera_zoom_out_step();
}

void CameraPage::on_cameraView_zoom(QWheelEvent *event)
{
    if (!event)
        return;
    // One step per wheel event, whatever its size; no turn counts as in.
    if (!settings_display_guard) {
        if (event->angleDelta().y() < 0)
            camera_zoom_out_step();
        else
            camera_zoom_in_step();
    }
    // The head is stopped whatever became of the step.
    if (wired_cam_type() == camera_sg)
        head_ports.head().stop_after(wheel_stop_ms);
}

// One move step of `button`. Also reached from the hold timer and the arrow
// keys, so a button at its limit stays still. The SG camera's head focuses
// on up and down and has nothing for left and right.
void CameraPage::move_camera_view(QToolButton *button, QToolButton *opposite)
{
    struct CameraMove
    {
        QToolButton *button;
        void (CameraPage::*request)();
        void (PelcoDCamera::*head_move)();
        double dx;
        double dy;
    };
    const CameraMove moves[] = {
        {w.buttonCameraMoveUp, &CameraPage::cam_ROI_move_up_request, &PelcoDCamera::focus_near, 0.0, -shift_step},
        {w.buttonCameraMoveDown, &CameraPage::cam_ROI_move_down_request, &PelcoDCamera::focus_far, 0.0, shift_step},
        {w.buttonCameraMoveLeft, &CameraPage::cam_ROI_move_left_request, nullptr, -shift_step, 0.0},
        {w.buttonCameraMoveRight, &CameraPage::cam_ROI_move_right_request, nullptr, shift_step, 0.0},
    };
    const auto move = std::find_if(std::begin(moves), std::end(moves),
                                   [button](const CameraMove &row) { return row.button == button; });
    if (move == std::end(moves) || !button->isEnabled())
        return;
    // The button shows the step as if it had been clicked.
    button->setDown(true);
    QTimer::singleShot(move_shown_ms, this, [this] {
        for (QToolButton *shown :
             {w.buttonCameraMoveLeft, w.buttonCameraMoveUp, w.buttonCameraMoveDown, w.buttonCameraMoveRight})
            shown->setDown(false);
    });
    opposite->setEnabled(true);
    emit(this->*move->request)();
    if (wired_cam_type() == camera_sg) {
        if (move->head_move)
            (head_ports.head().*move->head_move)();
        return;
    }
    digital_zoom.dx += move->dx;
    digital_zoom.dy += move->dy;
}

void CameraPage::on_buttonCameraMoveUp_clicked()
{
    move_camera_view(w.buttonCameraMoveUp, w.buttonCameraMoveDown);
}

void CameraPage::on_buttonCameraMoveDown_clicked()
{
    move_camera_view(w.buttonCameraMoveDown, w.buttonCameraMoveUp);
}

void CameraPage::on_buttonCameraMoveLeft_clicked()
{
    move_camera_view(w.buttonCameraMoveLeft, w.buttonCameraMoveRight);
}

void CameraPage::on_buttonCameraMoveRight_clicked()
{
    move_camera_view(w.buttonCameraMoveRight, w.buttonCameraMoveLeft);
}

void CameraPage::start_camera_hold(QToolButton *opposite, int step, int action)
{
    opposite->setEnabled(true);
    hold.repeat->start(action, step);
}

void CameraPage::end_camera_hold()
{
    hold.repeat->stop();
    if (wired_cam_type() == camera_sg)
        head_ports.head().stop_after(release_stop_ms);
}

void CameraPage::on_buttonCameraZoomIn_pressed()
{
    start_camera_hold(w.buttonCameraZoomOut, zoom_hold_step, hold_codes::hold_zoom_in);
}
void CameraPage::on_buttonCameraZoomOut_pressed()
{
    start_camera_hold(w.buttonCameraZoomIn, zoom_hold_step, hold_codes::hold_zoom_out);
}
void CameraPage::on_buttonCameraMoveUp_pressed()
{
    start_camera_hold(w.buttonCameraMoveDown, move_hold_step, hold_codes::hold_move_up);
}
void CameraPage::on_buttonCameraMoveDown_pressed()
{
    start_camera_hold(w.buttonCameraMoveUp, move_hold_step, hold_codes::hold_move_down);
}
void CameraPage::on_buttonCameraMoveLeft_pressed()
{
    start_camera_hold(w.buttonCameraMoveRight, move_hold_step, hold_codes::hold_move_left);
}
void CameraPage::on_buttonCameraMoveRight_pressed()
{
    start_camera_hold(w.buttonCameraMoveLeft, move_hold_step, hold_codes::hold_move_right);
}

void CameraPage::on_buttonCameraZoomIn_released() { end_camera_hold(); }
void CameraPage::on_buttonCameraZoomOut_released() { end_camera_hold(); }
void CameraPage::on_buttonCameraMoveUp_released() { end_camera_hold(); }
void CameraPage::on_buttonCameraMoveDown_released() { end_camera_hold(); }
void CameraPage::on_buttonCameraMoveLeft_released() { end_camera_hold(); }
void CameraPage::on_buttonCameraMoveRight_released() { end_camera_hold(); }

void CameraPage::step_held_camera_button()
{
    switch (hold.repeat->action()) {
    case hold_codes::hold_zoom_in: on_buttonCameraZoomIn_clicked(); break;
    case hold_codes::hold_zoom_out: on_buttonCameraZoomOut_clicked(); break;
    case hold_codes::hold_move_up: on_buttonCameraMoveUp_clicked(); break;
    case hold_codes::hold_move_down: on_buttonCameraMoveDown_clicked(); break;
    case hold_codes::hold_move_left: on_buttonCameraMoveLeft_clicked(); break;
    case hold_codes::hold_move_right: on_buttonCameraMoveRight_clicked(); break;
    default: break;
    }
}

// The SG camera's head has no limits; the other kinds' worker reports them.
void CameraPage::lock_cam_ROI_zoom_in()
{
    if (wired_cam_type() != camera_sg)
        w.buttonCameraZoomIn->setEnabled(false);
}
void CameraPage::lock_cam_ROI_zoom_out()
{
    if (wired_cam_type() != camera_sg)
        w.buttonCameraZoomOut->setEnabled(false);
}
void CameraPage::lock_cam_ROI_move_up()
{
    if (wired_cam_type() != camera_sg)
        w.buttonCameraMoveUp->setEnabled(false);
}
void CameraPage::lock_cam_ROI_move_down()
{
    if (wired_cam_type() != camera_sg)
        w.buttonCameraMoveDown->setEnabled(false);
}
void CameraPage::lock_cam_ROI_move_left() { w.buttonCameraMoveLeft->setEnabled(false); }
void CameraPage::lock_cam_ROI_move_right() { w.buttonCameraMoveRight->setEnabled(false); }

void CameraPage::zoom_in_camera_image()
{
    if (w.buttonCameraZoomIn->isEnabled())
        w.buttonCameraZoomIn->animateClick(zoom_click_ms);
}

void CameraPage::zoom_out_camera_image()
{
    if (w.buttonCameraZoomOut->isEnabled())
        w.buttonCameraZoomOut->animateClick(zoom_click_ms);
}

void CameraPage::camera_image_inbounds()
{
    emit reset_cam_ROI_request();
}
