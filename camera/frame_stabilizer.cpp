/*
 * Steadies live video by measuring the motion between two successive frames, summing it into a
 * trajectory and smoothing that with a filter. The previous frame is then warped by the corrected
 * motion, cropped and scaled back to size. LiveFrameStabilizer keeps the previous frame between
 * calls and converts the image formats, so frames must be passed in the order they were taken.
 */
#include "frame_stabilizer.h"

#include "image_matrix.h"

#include <QImage>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <vector>

FrameStabilizer::FrameStabilizer() : smoothed_transform(2, 3, CV_64F, cv::Scalar(0)) {}

cv::Mat FrameStabilizer::stabilize(cv::Mat previous, cv::Mat current)
{
    // The unchanged frame is copied only when no motion can be measured,
    // not on every frame.
    const auto fallback = [&current] { return current.clone(); };
    cv::cvtColor(previous, prev_gray, cv::COLOR_RGB2GRAY);
    cv::cvtColor(current, cur_gray, cv::COLOR_RGB2GRAY);

    std::vector<cv::Point2f> prev_corners;
    // A picture without detail gives no corners, and then there is nothing to track.
    cv::goodFeaturesToTrack(prev_gray, prev_corners, 200, 0.01, 30, cv::noArray(), 3, false, 0.04);
    if (prev_corners.empty())
        return fallback();

    std::vector<cv::Point2f> cur_corners;
    std::vector<uchar> status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(prev_gray, cur_gray, prev_corners, cur_corners, status, error, cv::Size(21, 21), 3,
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01), 0,
                             1e-4);
    std::vector<cv::Point2f> prev_kept;
    std::vector<cv::Point2f> cur_kept;
    // Lost corners are dropped from both lists together, so equal positions still mean the same
    // point.
    for (size_t i = 0; i < status.size(); ++i) {
        if (status[i]) {
            prev_kept.push_back(prev_corners[i]);
            cur_kept.push_back(cur_corners[i]);
        }
    }
    if (prev_kept.empty())
        return fallback();

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The partial rigid fit (rotation, uniform scale, translation) without
    // outlier rejection: the smoothing below absorbs single bad tracks.
    measured_transform = cv::estimateRigidTransform(prev_kept, cur_kept, false);
#pragma GCC diagnostic pop
    // A failed fit returns before trajectory_sum changes, so the filter state stays as it was.
    if (measured_transform.empty())
        return fallback();

    const cv::Mat &t = measured_transform;
    motion_dx = t.at<double>(0, 2);
    motion_dy = t.at<double>(1, 2);
    // The fit has the form [a -b dx; b a dy]. With a = 0.6 and b = 0.8 the angle is about 53
    // degrees, its cosine 0.6, and both scales come out as 1.
    motion_angle = std::atan2(t.at<double>(1, 0), t.at<double>(0, 0));
    scale_x = t.at<double>(0, 0) / std::cos(motion_angle);
    scale_y = t.at<double>(1, 1) / std::cos(motion_angle);

    trajectory_sum[0] += motion_angle;
    trajectory_sum[1] += motion_dx;
    trajectory_sum[2] += motion_dy;
    if (first_frame_state == 1)
        first_frame_state = 2;
    else
        kalman_filter();

    // Replaces the raw path by the smoothed one: a motion of 5 with a raw sum of 20 and a filtered
    // value of 17 becomes 5 + 17 - 20 = 2.
    motion_angle += filtered_trajectory[0] - trajectory_sum[0];
    motion_dx += filtered_trajectory[1] - trajectory_sum[1];
    motion_dy += filtered_trajectory[2] - trajectory_sum[2];

    smoothed_transform.at<double>(0, 0) = scale_x * std::cos(motion_angle);
    smoothed_transform.at<double>(0, 1) = -scale_x * std::sin(motion_angle);
    smoothed_transform.at<double>(0, 2) = motion_dx;
    smoothed_transform.at<double>(1, 0) = scale_y * std::sin(motion_angle);
    smoothed_transform.at<double>(1, 1) = scale_y * std::cos(motion_angle);
    smoothed_transform.at<double>(1, 2) = motion_dy;

    cv::warpAffine(previous, stabilized_frame, smoothed_transform, current.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT);
    // Cuts off the empty edges the warp can leave, keeping the proportions: a border_crop of 20 on
    // 1920 x 1080 takes 11 rows from the top and bottom.
    const int vertical_crop = border_crop * previous.rows / previous.cols;
    cv::Mat kept = stabilized_frame(cv::Range(vertical_crop, stabilized_frame.rows - vertical_crop),
                                    cv::Range(border_crop, stabilized_frame.cols - border_crop));
    cv::resize(kept, kept, current.size(), 0, 0, cv::INTER_LINEAR);
    return kept;
}

// Filters angle, x and y separately. With an error estimate of 1, process noise 1 and measurement
// noise 2, the gain is 2 / 4 = 0.5: the value moves halfway to the raw sum and the new error is 1.
void FrameStabilizer::kalman_filter()
{
    for (int i = 0; i < 3; ++i) {
        const double predicted_error = error_estimate[i] + process_noise[i];
        const double gain = predicted_error / (predicted_error + measurement_noise[i]);
        filtered_trajectory[i] += gain * (trajectory_sum[i] - filtered_trajectory[i]);
        error_estimate[i] = (1 - gain) * predicted_error;
    }
}

QImage LiveFrameStabilizer::stabilize_frame(const QImage &frame)
{
    if (frame.isNull())
        return QImage();
    QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    const cv::Mat current = qimage_to_mat(rgb, CV_8UC3);
    QImage result;
    // The first frame, or one of a new size, has no partner: it is only stored and the result is a
    // null image.
    if (!previous.empty() && previous.rows == current.rows && previous.cols == current.cols) {
        // The stabiliser only reads its two frames: no copies of them.
        const cv::Mat stabilized = stabilizer.stabilize(previous, current);
        if (!stabilized.empty())
            result = mat_to_qimage(stabilized, QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
    }
    // The stored frame needs its own pixels, because rgb is gone once this call returns.
    previous = current.clone();
    return result;
}
