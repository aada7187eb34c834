#include "camera.h"

camera::camera(int id, QObject *parent) : QObject(parent), cam_id(id) {}

camera::~camera() = default;

void camera::set_cam_type_value(camera_type value)
{
    cam_type = value;
}

void camera::reset_cam_ROI() {}

void camera::make_snap()
{
    // Without an open camera there is no frame to take.
}

void camera::confirm_frame_procceed()
{
    frame_in_flight = false;
}
