#include "video_capture_factory.h"

#include <opencv2/videoio.hpp>

std::unique_ptr<cv::VideoCapture> video_capture_factory::open(int device_index)
{
    // The constructor already tries to open the device, so isOpened() gives the outcome.
    auto capture = std::make_unique<cv::VideoCapture>(device_index, cv::CAP_ANY);
    if (!capture->isOpened())
        return nullptr;
    return capture;
}
