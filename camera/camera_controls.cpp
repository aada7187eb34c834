#include "camera.h"

// The camera settings controls of the ToupTek and uvcsam cameras.

bool camera::set_touptek_rgb_gain_mode(bool value)
{
    if (toupcam_handle.load()) {
        if (value == touptek_settings.rgb_gain_mode)
            return true;
        // The mode is chosen when the camera opens: open it anew, quietly.
        touptek_settings.rgb_gain_mode = value;
        reopening = true;
        return connect_camera();
    }
    return false;
}

bool camera::set_touptek_horizontal_flip(bool) { return false; }
bool camera::set_touptek_vertical_flip(bool) { return false; }
bool camera::set_touptek_auto_expo(bool) { return false; }
bool camera::set_touptek_gain_red(int) { return false; }
bool camera::set_touptek_gain_green(int) { return false; }
bool camera::set_touptek_gain_blue(int) { return false; }
bool camera::set_touptek_expo_value(int) { return false; }
bool camera::set_touptek_color_temp(int) { return false; }
bool camera::set_touptek_color_tint(int) { return false; }
bool camera::set_touptek_bright_value(int) { return false; }
bool camera::set_touptek_contrast_value(int) { return false; }
bool camera::set_touptek_gamma_value(int) { return false; }
bool camera::set_touptek_saturation_value(int) { return false; }
bool camera::set_touptek_hue_value(int) { return false; }
bool camera::set_touptek_expo_gain(int) { return false; }
bool camera::make_touptek_auto_wb() { return false; }
bool camera::rotate_left() { return false; }
bool camera::rotate_right() { return false; }
void camera::apply_touptek_settings() {}
void camera::apply_ucvsam_settings() {}
void camera::apply_scmcam_settings() {}
void camera::get_WBAuxRect_value() {}
void camera::set_WBAuxRect_value(QPointF, QRectF) {}
void camera::check_WBAuxRect_borders(QSizeF) {}
void camera::cam_ROI_zoom_in() {}
void camera::cam_ROI_zoom_out() {}
void camera::cam_ROI_move_up() {}
void camera::cam_ROI_move_down() {}
void camera::cam_ROI_move_right() {}
void camera::cam_ROI_move_left() {}
void camera::reset_cam_ROI() {}
void camera::set_cam_ROI() {}

bool camera::check_AuxRect_borders(RECT rect, QSizeF size)
{
    return rect.left < rect.right && rect.right <= size.width() - 1 && rect.top < rect.bottom &&
           rect.bottom <= size.height() - 1;
}
