#pragma once

#include <opencv2/core.hpp>

// Takes the small shakes of a hand-held microscope out of the live picture.
// Each step measures the rigid motion between the previous and the current
// frame from tracked corners, sums it into a trajectory, smooths the
// trajectory with three scalar Kalman filters (angle, x, y) and warps the
// previous frame by the motion corrected towards the smoothed trajectory;
// a fixed border is then cut off and the rest scaled back to the frame size,
// so the moving edges do not show.
//
// One object serves the camera page for the whole run; its trajectory and
// filter are never reset. Used from the GUI thread only.
struct FrameStabilizer
{
    FrameStabilizer();

    // previous and current: 8-bit three-channel RGB frames of one size. The
    // result is the stabilised frame, or a copy of the current frame when no
    // motion could be measured (no corner, no tracked point, no transform).
    cv::Mat stabilize(cv::Mat previous, cv::Mat current);
    // One update of the three filters with the trajectory sums as measures.
    void kalman_filter();

    cv::Mat cur_gray;
    cv::Mat prev_gray;
    int first_frame_state = 1;
    int border_crop = 30;
    cv::Mat smoothed_transform;
    cv::Mat measured_transform;
    cv::Mat stabilized_frame;
    double motion_dx = 0;
    double motion_dy = 0;
    double motion_angle = 0;
    double scale_x = 1;
    double scale_y = 1;
    double filtered_trajectory[3] = {0, 0, 0};
    double error_estimate[3] = {1.0, 1.0, 1.0};
    double process_noise[3] = {0.004, 0.004, 0.004};
    double measurement_noise[3] = {0.5, 0.5, 0.5};
    double trajectory_sum[3] = {0, 0, 0};
};

class QImage;

// The live view's stabilisation: each frame stabilised against the frame
// given before it. Owns its stabiliser and the previous frame, so the whole
// step can run on a thread of its own, one frame at a time.
class LiveFrameStabilizer
{
public:
    // The frame stabilised (RGB32); a null image when it is shown as it
    // came: the first frame, and the first after the frame size changed.
    // Either way the frame becomes the previous one for the next call.
    QImage stabilize_frame(const QImage &frame);

private:
    FrameStabilizer stabilizer;
    cv::Mat previous;
};
