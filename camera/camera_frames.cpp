#include "camera.h"

#include "contrast_enhancement.h"
#include "wavelength_filter.h"

QImage camera::take_pooled_frame(int width, int height)
{
    // A frame that neither the camera page nor last_frame holds any more is
    // written again, so a stream costs no allocation per frame. It leaves
    // the pool while it is written and filtered, so nothing makes it copy
    // itself; keep_in_pool() takes it back once it is handed out.
    const QSize size(width, height);
    for (QImage &candidate : frame_pool) {
        if (candidate.size() == size && candidate.isDetached())
            return std::exchange(candidate, QImage());
    }
    for (QImage &candidate : frame_pool) {
        if (candidate.isDetached())
            candidate = QImage(); // a free frame of another size
    }
    return QImage(size, QImage::Format_RGB32);
}

void camera::keep_in_pool(const QImage &frame)
{
    for (QImage &slot : frame_pool) {
        if (slot.isNull()) {
            slot = frame;
            return;
        }
    }
}

cv::Mat &camera::free_handout_matrix()
{
    // A matrix whose only holder is this pool may be written again; one a
    // receiver still holds (its count above one) must not change under it.
    // The count is read atomically: receivers drop their copies on their
    // own threads.
    for (cv::Mat &candidate : handout_matrices) {
        if (!candidate.u || __atomic_load_n(&candidate.u->refcount, __ATOMIC_ACQUIRE) == 1)
            return candidate;
    }
    handout_matrices[0] = cv::Mat();
    return handout_matrices[0];
}

void camera::process_colours(QImage &image) const
{
    if (green_filter) {
        apply_wavelength_filter(&image, green_filter_wavelength);
        apply_clahe(&image);
    }
    if (blue_filter) {
        apply_wavelength_filter(&image, blue_filter_wavelength);
        apply_clahe(&image);
    }
    if (red_filter) {
        apply_wavelength_filter(&image, red_wavelength);
        apply_clahe(&image);
    }
}

bool camera::claim_frame_slot()
{
    // One frame on its way to the camera page at a time; frames that come
    // meanwhile are dropped, not queued.
    return !frame_in_flight.exchange(true);
}

void camera::hand_out_frame(const QImage &frame, const cv::Mat &image)
{
    const QImage shown = frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGB32);
    // Run on an SDK's thread for the vendor cameras: shut_down() blocks
    // signals from the worker's thread, never in the middle of this emission.
    std::lock_guard<std::mutex> lock(handout_lock);
    if (shut)
        return;
    emit send_frame(shown, frames_stabilization, image);
}

bool camera::can_take_filter() const
{
    return connected && handle_open(cam_type);
}

void camera::toggle_filter(std::atomic_bool &chosen, std::atomic_bool &other, std::atomic_bool &third,
                           void (camera::*report)(bool))
{
    // With no camera kind chosen there is nothing to ask: the filter keeps
    // its value and the page still hears where it stands.
    if (cam_type != camera_none) {
        if (!can_take_filter()) {
            chosen = false;
            emit(this->*report)(false);
            return;
        }
        chosen = !chosen;
    }
    // At most one filter is on; the camera page keeps its buttons exclusive itself.
    if (chosen) {
        other = false;
        third = false;
    }
    emit(this->*report)(chosen);
}

void camera::change_cam_green_filter_value()
{
    toggle_filter(green_filter, red_filter, blue_filter, &camera::send_green_filter_state);
}

void camera::change_cam_red_filter_value()
{
    toggle_filter(red_filter, green_filter, blue_filter, &camera::send_red_filter_state);
}

void camera::change_cam_blue_filter_value()
{
    toggle_filter(blue_filter, green_filter, red_filter, &camera::send_blue_filter_state);
}

void camera::change_cam_stabilization_value()
{
    if (cam_type == camera_none || int(cam_type.load()) > 9)
        return;
    if (can_take_filter())
        frames_stabilization = !frames_stabilization;
    else
        frames_stabilization = false;
}

void camera::setRedFilterValue(int val)
{
    red_wavelength = val;
}
