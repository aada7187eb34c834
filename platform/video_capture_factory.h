#pragma once

#include <memory>

namespace cv {
class VideoCapture;
}

// Opens the OpenCV capture of a camera found among the system cameras. Tests
// hand the worker a factory that opens a fixture video instead, or a capture
// of their own (cv::VideoCapture's reading and settings are virtual).
class video_capture_factory
{
public:
    virtual ~video_capture_factory() = default;
    // The capture opened on the device index with OpenCV's default back
    // end; null when it cannot be opened.
    virtual std::unique_ptr<cv::VideoCapture> open(int device_index);
};
