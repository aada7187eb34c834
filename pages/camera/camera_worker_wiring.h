/*
 * Joins the camera page to one worker in two ways. Frames, snaps, state and notices are connected
 * at once and stay so; the page's requests, the worker's setting reports and the region limits are
 * only handed to three CameraWireTable members as functions, to be run whenever a table is
 * connected. Each table can thus be undone and made again without the worker being attached anew.
 * The page keeps the worker's pointer and a reader of its type as well, and the last two calls run
 * once all of this is in place.
 */
#pragma once

// The camera page's connection tables with a camera worker, made by member
// pointer so that the compiler checks every row against both sides. The
// worker is the camera worker or a stand-in with the same signals and
// slots; whoever attaches one includes this header.

#include "camera_page.h"
#include "connection_check.h"

// Attach a given worker once. The fixed connections below are not made unique, so a second call
// with the same worker would deliver each of those signals twice, while the tables would merely be
// replaced by set_rows. The worker must not be null, and it has to outlive every use of the
// functions stored here, as they hold its bare pointer.
template <class Worker>
void CameraPage::attach_camera_worker(Worker *cam)
{
    using Page = CameraPage;
    wired_cam = cam;
    // Asks the worker at the time of the call, so the answer is current and not a copy from when
    // it was attached. The lambda also hides the Worker type from whoever calls it. It is a plain
    // call, so it runs in the caller's thread.
    read_wired_cam_type = [cam] { return cam->camType(); };

    // Made once for the worker's life and never undone.
    const auto check = [](const QMetaObject::Connection &made) { check_connected(made, Q_FUNC_INFO); };
    // These rows keep no handle in the page: each is checked and then forgotten, and Qt drops it
    // when either end is destroyed. A row that has to stop during a switch of the camera list
    // therefore belongs in one of the tables below.
    check(connect(cam, &Worker::send_cam_video_resolution, this, &Page::set_first_cam_video_resolution));
    check(connect(cam, &Worker::send_cam_state, this, &Page::display_cam_state));
    check(connect(cam, &Worker::cam_type_changed, this, &Page::display_cam_type));
    check(connect(cam, &Worker::send_wb_gain_min_max_values, this, &Page::set_wb_gain_min_max_values));
    check(connect(cam, &Worker::send_change_snap_resolution_combobox_availability, this,
                  &Page::set_snap_resolution_combobox_availability));
    check(connect(cam, &Worker::send_uvcsam_snap_resolution, this, &Page::set_uvcsam_snap_resolution));
    check(connect(cam, &Worker::send_scmcam_snap_resolution, this, &Page::set_scmcam_snap_resolution));
    check(connect(cam, &Worker::send_frame, this, &Page::display_first_cam_frame));
    check(connect(cam, &Worker::send_snap, this, &Page::get_cam_snap));
    check(connect(cam, &Worker::send_camera_notice, this, &Page::display_camera_notice));
    // From here the direction turns, page to worker. The confirmation of a frame stays connected
    // just as send_frame does, so undoing the tables cuts neither half of that exchange; the same
    // holds for the snap request and send_snap.
    check(connect(this, &Page::send_first_cam_frame_procceed, cam, &Worker::confirm_frame_procceed));
    check(connect(this, &Page::send_snap_request, cam, &Worker::make_snap));

    // The page's requests to the worker.
    page_requests.set_rows([this, cam] {
        // Runs when the table is connected, not when it is handed over, and makes new connections
        // each time. While the table is undone, a request the page emits does not reach the worker
        // through these rows, and Qt does not deliver it later. A new row must be an element of
        // this list: a connection made beside it would have no handle in the table, would survive
        // disconnect() and would be doubled by the next connect().
        return CameraWireTable::Rows{
            connect(this, &Page::send_cam_type_value, cam, &Worker::set_cam_type_value),
            connect(this, &Page::send_change_red_filter_request, cam, &Worker::change_cam_red_filter_value),
            connect(this, &Page::send_change_green_filter_request, cam, &Worker::change_cam_green_filter_value),
            connect(this, &Page::send_change_blue_filter_request, cam, &Worker::change_cam_blue_filter_value),
            connect(this, &Page::send_change_freeze_cam_request, cam, &Worker::change_cam_is_freeze_value),
            connect(this, &Page::send_horizotal_flip_value, cam, &Worker::set_touptek_horizontal_flip),
            connect(this, &Page::send_vertical_flip_value, cam, &Worker::set_touptek_vertical_flip),
            connect(this, &Page::send_auto_expo_value, cam, &Worker::set_touptek_auto_expo),
            connect(this, &Page::send_color_temp_value, cam, &Worker::set_touptek_color_temp),
            connect(this, &Page::send_color_tint_value, cam, &Worker::set_touptek_color_tint),
            connect(this, &Page::send_expo_gain_value, cam, &Worker::set_touptek_expo_gain),
            connect(this, &Page::send_expo_value, cam, &Worker::set_touptek_expo_value),
            connect(this, &Page::send_saturation_value, cam, &Worker::set_touptek_saturation_value),
            connect(this, &Page::send_contrast_value, cam, &Worker::set_touptek_contrast_value),
            connect(this, &Page::send_bright_value, cam, &Worker::set_touptek_bright_value),
            connect(this, &Page::send_gamma_value, cam, &Worker::set_touptek_gamma_value),
            connect(this, &Page::send_hue_value, cam, &Worker::set_touptek_hue_value),
            connect(this, &Page::send_rgb_mode_value, cam, &Worker::set_touptek_rgb_gain_mode),
            connect(this, &Page::send_gain_green_value, cam, &Worker::set_touptek_gain_green),
            connect(this, &Page::send_gain_red_value, cam, &Worker::set_touptek_gain_red),
            connect(this, &Page::send_gain_blue_value, cam, &Worker::set_touptek_gain_blue),
            connect(this, &Page::send_frame_resolution_value, cam, &Worker::set_frame_resolution),
            connect(this, &Page::send_snap_resolution, cam, &Worker::set_snap_resolution),
            connect(this, &Page::send_save_camera_profile_request, cam, &Worker::save_touptek_cam_profile),
            connect(this, &Page::send_open_camera_profile_request, cam, &Worker::open_touptek_cam_profile),
            connect(this, &Page::send_save_camera_profile_as_request, cam, &Worker::save_touptek_cam_profile_as),
            connect(this, &Page::send_open_camera_profile_file_request, cam, &Worker::open_touptek_cam_profile_file),
            connect(this, &Page::send_cam_settings_request, cam, &Worker::request_cam_settings),
            connect(this, &Page::send_rotate_right_request, cam, &Worker::rotate_right),
            connect(this, &Page::send_rotate_left_request, cam, &Worker::rotate_left),
            connect(this, &Page::send_auto_wb_request, cam, &Worker::make_touptek_auto_wb),
            connect(this, &Page::send_change_stabilization_request, cam, &Worker::change_cam_stabilization_value),
            connect(this, &Page::get_WBAuxRect_value_request, cam, &Worker::get_WBAuxRect_value),
            connect(this, &Page::set_WBAuxRect_value_request, cam, &Worker::set_WBAuxRect_value),
            connect(this, &Page::cam_ROI_zoom_in_request, cam, &Worker::cam_ROI_zoom_in),
            connect(this, &Page::cam_ROI_zoom_out_request, cam, &Worker::cam_ROI_zoom_out),
            connect(this, &Page::reset_cam_ROI_request, cam, &Worker::reset_cam_ROI),
            connect(this, &Page::cam_ROI_move_up_request, cam, &Worker::cam_ROI_move_up),
            connect(this, &Page::cam_ROI_move_down_request, cam, &Worker::cam_ROI_move_down),
            connect(this, &Page::cam_ROI_move_left_request, cam, &Worker::cam_ROI_move_left),
            connect(this, &Page::cam_ROI_move_right_request, cam, &Worker::cam_ROI_move_right),
            connect(this, &Page::sendRedFilterValue, cam, &Worker::setRedFilterValue),
        };
    });
    // The worker's reports of its settings.
    worker_reports.set_rows([this, cam] {
        // Worker to page only. Reports sent while this table is undone are not repeated once it is
        // connected, so the page shows a setting again only after the worker's next signal for it.
        return CameraWireTable::Rows{
            connect(cam, &Worker::send_touptek_settings, this, &Page::display_touptek_settings),
            connect(cam, &Worker::send_touptek_exposure, this, &Page::display_touptek_exposure),
            connect(cam, &Worker::send_touptek_minMaxAutoExpoTimeAGain, this,
                    &Page::display_touptek_minMaxAutoExpoTimeAGain),
            connect(cam, &Worker::send_touptek_temp_tint, this, &Page::display_touptek_temp_tint),
            connect(cam, &Worker::send_touptek_rgb_gain, this, &Page::display_touptek_rgb_gain),
            connect(cam, &Worker::send_red_filter_state, this, &Page::display_red_filter_pb_state),
            connect(cam, &Worker::send_green_filter_state, this, &Page::display_green_filter_pb_state),
            connect(cam, &Worker::send_blue_filter_state, this, &Page::display_blue_filter_pb_state),
            connect(cam, &Worker::send_freeze_cam_state, this, &Page::display_freeze_cam_pb_state),
            connect(cam, &Worker::send_WBAuxRect_value, this, &Page::display_WBAuxRect),
            connect(cam, &Worker::send_cam_resolutions_list, this, &Page::display_cam_resolutions_list),
        };
    });
    // The region of interest's limits, as the worker meets them.
    roi_limit_reports.set_rows([this, cam] {
        // Held apart from the other reports, so that the limits can be connected and undone on
        // their own. Each limit has its own signal and its own slot, so the order of the rows does
        // not matter.
        return CameraWireTable::Rows{
            connect(cam, &Worker::cam_ROI_zoom_in_limit_met, this, &Page::lock_cam_ROI_zoom_in),
            connect(cam, &Worker::cam_ROI_zoom_out_limit_met, this, &Page::lock_cam_ROI_zoom_out),
            connect(cam, &Worker::cam_ROI_move_up_limit_met, this, &Page::lock_cam_ROI_move_up),
            connect(cam, &Worker::cam_ROI_move_down_limit_met, this, &Page::lock_cam_ROI_move_down),
            connect(cam, &Worker::cam_ROI_move_right_limit_met, this, &Page::lock_cam_ROI_move_right),
            connect(cam, &Worker::cam_ROI_move_left_limit_met, this, &Page::lock_cam_ROI_move_left),
        };
    });
    // These two calls stay after the set_rows calls. A table connected before it has its function
    // returns without making a row, and one still holding an earlier function would make rows to
    // the earlier worker.
    connect_camera_signals();
    connect_camera_slots();
}
