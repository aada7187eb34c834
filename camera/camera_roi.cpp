#include "camera.h"

// The region of interest of a ToupTek camera (a zoom into the sensor) and
// the rectangle the auto exposure measures, which the camera page draws on
// the live picture as its white-balance rectangle.

bool camera::current_size(HToupcam h, int &width, int &height) const
{
    unsigned index = 0;
    return Toupcam_get_eSize(h, &index) >= 0 && Toupcam_get_Resolution(h, index, &width, &height) >= 0 && width > 0 &&
           height > 0;
}

void camera::step_roi(int &value, int step, int low, int high)
{
    if (!toupcam_handle.load())
        return;
    value = std::min(std::max(value + step, low), high);
    set_cam_ROI();
}

void camera::cam_ROI_zoom_in()
{
    step_roi(touptek_settings.roi_percent, roi_zoom::step, roi_zoom::whole, roi_zoom::most);
}

void camera::cam_ROI_zoom_out()
{
    step_roi(touptek_settings.roi_percent, -roi_zoom::step, roi_zoom::whole, roi_zoom::most);
}

void camera::cam_ROI_move_up()
{
    step_roi(touptek_settings.roi_y, roi_zoom::step, -roi_zoom::offset_limit, roi_zoom::offset_limit);
}

void camera::cam_ROI_move_down()
{
    step_roi(touptek_settings.roi_y, -roi_zoom::step, -roi_zoom::offset_limit, roi_zoom::offset_limit);
}

void camera::cam_ROI_move_right()
{
    step_roi(touptek_settings.roi_x, roi_zoom::step, -roi_zoom::offset_limit, roi_zoom::offset_limit);
}

void camera::cam_ROI_move_left()
{
    step_roi(touptek_settings.roi_x, -roi_zoom::step, -roi_zoom::offset_limit, roi_zoom::offset_limit);
}

void camera::reset_cam_ROI()
{
    if (!toupcam_handle.load())
        return;
    touptek_settings.roi_x = 0;
    touptek_settings.roi_y = 0;
    touptek_settings.roi_percent = roi_zoom::whole;
    set_cam_ROI();
}

void camera::set_cam_ROI()
{
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return;
    const touptek_settings_struct &s = touptek_settings;
    if (s.roi_percent > roi_zoom::most - 1)
        emit cam_ROI_zoom_in_limit_met();
    else if (s.roi_percent <= roi_zoom::whole)
        emit cam_ROI_zoom_out_limit_met();
    if (s.roi_y >= roi_zoom::offset_limit)
        emit cam_ROI_move_up_limit_met();
    else if (s.roi_y < -roi_zoom::offset_limit + 1)
        emit cam_ROI_move_down_limit_met();
    if (s.roi_x >= roi_zoom::offset_limit)
        emit cam_ROI_move_right_limit_met();
    else if (s.roi_x < -roi_zoom::offset_limit + 1)
        emit cam_ROI_move_left_limit_met();

    int width = 0;
    int height = 0;
    if (!current_size(h, width, height))
        return;
    if (s.roi_percent <= 99) {
        Toupcam_put_Roi(h, 0, 0, unsigned(width), unsigned(height));
        return;
    }
    const double zoom = (s.roi_percent - 100) / 100.0;
    const int margin_x = int(width * zoom * 0.5);
    const int margin_y = int(height * zoom * 0.5);
    int x = int(s.roi_x * margin_x / 100.0 + margin_x);
    int y = int(s.roi_y * margin_y / 100.0 + margin_y);
    x -= x % 2;
    y -= y % 2;
    Toupcam_put_Roi(h, unsigned(x), unsigned(y), unsigned(width - 2 * margin_x), unsigned(height - 2 * margin_y));
}

void camera::check_WBAuxRect_borders(QSizeF size)
{
    const HToupcam h = toupcam_handle.load();
    touptek_settings_struct &s = touptek_settings;
    const int w = int(size.width());
    const int hh = int(size.height());
    const int rw = int(w * 0.2);
    const int rh = int(hh * 0.2);
    // Every edge on the sensor and the rectangle not inside out: -1 (none
    // chosen yet) and any other value off the sensor both give way, so the
    // width and height below cannot overflow.
    if (s.wb_rect_left < 0 || s.wb_rect_top < 0 || s.wb_rect_right > w - 1 || s.wb_rect_bottom > hh - 1 ||
        s.wb_rect_left >= s.wb_rect_right || s.wb_rect_top >= s.wb_rect_bottom) {
        // A centred rectangle of a fifth of each side.
        s.wb_rect_left = int((w - rw) * 0.5);
        s.wb_rect_top = int((hh - rh) * 0.5);
        s.wb_rect_right = s.wb_rect_left + rw;
        s.wb_rect_bottom = s.wb_rect_top + rh;
    }
    if (!h || w <= 0 || hh <= 0)
        return;
    int width = 0;
    int height = 0;
    if (!current_size(h, width, height))
        return;
    const RECT scaled{int(s.wb_rect_left * double(width) / w), int(s.wb_rect_top * double(height) / hh),
                      int(s.wb_rect_right * double(width) / w), int(s.wb_rect_bottom * double(height) / hh)};
    Toupcam_put_AEAuxRect(h, &scaled);
}

// Mirrors a position by the flips and the half turn; false when the
// rectangle cannot be shown (a quarter turn, or a zoomed picture).
bool camera::mirror_wb_position(double &x, double &y, double rw, double rh, double w, double h) const
{
    const touptek_settings_struct &s = touptek_settings;
    if (s.horizontal_flip)
        x = w - rw - x;
    if (s.vertical_flip)
        y = h - rh - y;
    if (s.rotate == 90 || s.rotate == 270)
        return false;
    if (s.rotate == 180) {
        x = w - rw - x;
        y = h - rh - y;
    }
    return s.roi_percent <= 100;
}

void camera::get_WBAuxRect_value()
{
    const HToupcam h = toupcam_handle.load();
    int w = 0;
    int hh = 0;
    if (!h || Toupcam_get_Resolution(h, 0, &w, &hh) < 0)
        return;
    check_WBAuxRect_borders(QSizeF(w, hh));
    const touptek_settings_struct &s = touptek_settings;
    double x = s.wb_rect_left;
    double y = s.wb_rect_top;
    const double rw = s.wb_rect_right - s.wb_rect_left;
    const double rh = s.wb_rect_bottom - s.wb_rect_top;
    if (!mirror_wb_position(x, y, rw, rh, w, hh))
        return;
    emit send_WBAuxRect_value(QPointF(x, y), QRectF(0, 0, rw, rh), QSizeF(w, hh), cam_id);
}

void camera::set_WBAuxRect_value(QPointF pos, QRectF rect)
{
    const HToupcam h = toupcam_handle.load();
    int w = 0;
    int hh = 0;
    if (!h || Toupcam_get_Resolution(h, 0, &w, &hh) < 0)
        return;
    double x = pos.x();
    double y = pos.y();
    const double rw = rect.width();
    const double rh = rect.height();
    if (!mirror_wb_position(x, y, rw, rh, w, hh))
        return;
    touptek_settings_struct &s = touptek_settings;
    // A position off the sensor (or no number at all) is no rectangle; the
    // border check then puts the centred one in its place.
    const auto on_sensor = [](double value, int side) { return value >= 0 && value <= side ? int(value) : -1; };
    s.wb_rect_left = on_sensor(x, w);
    s.wb_rect_top = on_sensor(y, hh);
    s.wb_rect_right = on_sensor(x + rw, w);
    s.wb_rect_bottom = on_sensor(y + rh, hh);
    check_WBAuxRect_borders(QSizeF(w, hh));
}
