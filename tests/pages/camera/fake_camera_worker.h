/*
 * Lets a test play the camera's side of the camera page without a device. The page's requests
 * arrive as slot calls and end in one table of counts keyed by slot name; arguments worth asking
 * about are kept beside it, latest value only. The other direction belongs to the test, which
 * emits the signals by hand, since no slot here emits one. A test clears the counts, acts, then
 * reads them; with everything in one thread, a direct emission is counted by the time it returns.
 */
#pragma once

#include "camera_type.h"
#include "data_preview_item.h"
#include "touptek_settings.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QVector>
#include <opencv2/core.hpp>


// Stands in for the camera worker on the camera page: the same signals and
// slots, living in the test's thread, counting every request it gets.
class FakeCameraWorker : public QObject
{
    Q_OBJECT

public:
    // The name must match the literal given to count() letter for letter, odd spellings included.
    // An unknown name gives 0, not an error, so a misspelt one looks like a request that did not
    // come.
    int calls(const char *slot) const { return counted.value(QByteArray(slot)); }
    int total_calls() const
    {
        int sum = 0;
        for (int value : counted)
            sum += value;
        return sum;
    }
    // Clears the counts alone. kind and the last_ values survive, so a last_int read afterwards
    // can still stem from an earlier request.
    void forget_calls() { counted.clear(); }
    // What camType() answers. Tests also write it directly to play a change made by the worker;
    // last_kind then still holds the last kind requested through set_cam_type_value().
    camera_type kind = camera_none;
    camera_type last_kind = camera_none;
    QPointF last_wb_pos;
    QRectF last_wb_rect;
    int last_int = 0;
    bool last_bool = false;
    QString last_file;

signals:
    // Table B.
    void send_touptek_settings(touptek_settings_struct settings);
    // The parameter types belong to the signatures that the camera page's test looks up as
    // SIGNAL() strings; after a change of type here the old string finds no receivers.
    void send_touptek_exposure(ushort gain, uint expo_time);
    void send_touptek_minMaxAutoExpoTimeAGain(uint min_time, uint max_time, ushort min_gain, ushort max_gain);
    void send_touptek_temp_tint(int temp, int tint);
    void send_touptek_rgb_gain(int red, int green, int blue);
    void send_red_filter_state(bool state);
    void send_green_filter_state(bool state);
    void send_blue_filter_state(bool state);
    void send_freeze_cam_state(bool state);
    void send_WBAuxRect_value(QPointF pos, QRectF rect, QSizeF max_resolution, int id);
    void send_cam_resolutions_list(QVector<QSize> list, int frame_res, int snap_res);
    void cam_ROI_zoom_in_limit_met();
    void cam_ROI_zoom_out_limit_met();
    void cam_ROI_move_up_limit_met();
    void cam_ROI_move_down_limit_met();
    void cam_ROI_move_right_limit_met();
    void cam_ROI_move_left_limit_met();
    // Table C.
    void send_cam_video_resolution(int width, int height);
    void send_cam_state(bool is_connecnted, QString cam_name, int cam_id);
    void send_wb_gain_min_max_values(int min, int max);
    void send_change_snap_resolution_combobox_availability(bool state);
    void send_uvcsam_snap_resolution(int res_id);
    void send_scmcam_snap_resolution(int res_id);
    void send_frame(QImage frame, bool frames_stabilization, cv::Mat image);
    void send_snap(QImage *snap, DataPreviewItem *snap_info, QString camera_info);
    void send_camera_notice(QString text);
    // The kind applied; the stand-in reports only when a test says so.
    void cam_type_changed(camera_type cam_type);

public slots:
    // Not counted, so that a look at the running kind does not disturb the total_calls() checks.
    camera_type camType() const { return kind; }
    // Takes the kind over at once without emitting cam_type_changed, so a test can hold the report
    // back and play several choices before it.
    void set_cam_type_value(camera_type value) { count("set_cam_type_value"); kind = last_kind = value; }
    void change_cam_red_filter_value() { count("change_cam_red_filter_value"); }
    void change_cam_green_filter_value() { count("change_cam_green_filter_value"); }
    void change_cam_blue_filter_value() { count("change_cam_blue_filter_value"); }
    void change_cam_is_freeze_value() { count("change_cam_is_freeze_value"); }
    // A bool is promoted to int and lands in the same count() overload as the numbers: true leaves
    // last_int at 1 and last_bool at true.
    void set_touptek_horizontal_flip(bool value) { count("set_touptek_horizontal_flip", value); }
    void set_touptek_vertical_flip(bool value) { count("set_touptek_vertical_flip", value); }
    void set_touptek_auto_expo(bool value) { count("set_touptek_auto_expo", value); }
    void set_touptek_color_temp(int value) { count("set_touptek_color_temp", value); }
    void set_touptek_color_tint(int value) { count("set_touptek_color_tint", value); }
    void set_touptek_expo_gain(int value) { count("set_touptek_expo_gain", value); }
    void set_touptek_expo_value(int value) { count("set_touptek_expo_value", value); }
    void set_touptek_saturation_value(int value) { count("set_touptek_saturation_value", value); }
    void set_touptek_contrast_value(int value) { count("set_touptek_contrast_value", value); }
    void set_touptek_bright_value(int value) { count("set_touptek_bright_value", value); }
    void set_touptek_gamma_value(int value) { count("set_touptek_gamma_value", value); }
    void set_touptek_hue_value(int value) { count("set_touptek_hue_value", value); }
    void set_touptek_rgb_gain_mode(bool value) { count("set_touptek_rgb_gain_mode", value); }
    void set_touptek_gain_green(int value) { count("set_touptek_gain_green", value); }
    void set_touptek_gain_red(int value) { count("set_touptek_gain_red", value); }
    void set_touptek_gain_blue(int value) { count("set_touptek_gain_blue", value); }
    void set_frame_resolution(int value) { count("set_frame_resolution", value); }
    void set_snap_resolution(int value) { count("set_snap_resolution", value); }
    void save_touptek_cam_profile() { count("save_touptek_cam_profile"); }
    void open_touptek_cam_profile() { count("open_touptek_cam_profile"); }
    void save_touptek_cam_profile_as(QString file) { count("save_touptek_cam_profile_as"); last_file = file; }
    void open_touptek_cam_profile_file(QString file) { count("open_touptek_cam_profile_file"); last_file = file; }
    void request_cam_settings() { count("request_cam_settings"); }
    void rotate_right() { count("rotate_right"); }
    void rotate_left() { count("rotate_left"); }
    void make_touptek_auto_wb() { count("make_touptek_auto_wb"); }
    void change_cam_stabilization_value() { count("change_cam_stabilization_value"); }
    void get_WBAuxRect_value() { count("get_WBAuxRect_value"); }
    void set_WBAuxRect_value(QPointF pos, QRectF rect)
    {
        count("set_WBAuxRect_value");
        last_wb_pos = pos;
        last_wb_rect = rect;
    }
    void cam_ROI_zoom_in() { count("cam_ROI_zoom_in"); }
    void cam_ROI_zoom_out() { count("cam_ROI_zoom_out"); }
    void reset_cam_ROI() { count("reset_cam_ROI"); }
    void cam_ROI_move_up() { count("cam_ROI_move_up"); }
    void cam_ROI_move_down() { count("cam_ROI_move_down"); }
    void cam_ROI_move_left() { count("cam_ROI_move_left"); }
    void cam_ROI_move_right() { count("cam_ROI_move_right"); }
    void setRedFilterValue(int value) { count("setRedFilterValue", value); }
    void confirm_frame_procceed() { count("confirm_frame_procceed"); }
    void make_snap() { count("make_snap"); }

private:
    void count(const char *slot) { ++counted[QByteArray(slot)]; }
    void count(const char *slot, int value)
    {
        // Delegating keeps it at one count per request. Any value but 0 reads as true: 700 gives
        // last_int 700 and last_bool true.
        count(slot);
        last_int = value;
        last_bool = value != 0;
    }

    QHash<QByteArray, int> counted;
};
