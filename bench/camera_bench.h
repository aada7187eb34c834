#pragma once

// The camera worker as the camera benchmarks run it: in the benchmark's own
// thread, its frames taken and confirmed at once as the camera page does.

#include "bench_support.h"
#include "camera.h"
#include "connection_check.h"

#include <QImage>

#include <cstdio>

namespace bench {

// The camera page's part: keep the frame (and its matrix) until the next
// one, confirm it.
class frame_sink : public QObject
{
public:
    explicit frame_sink(camera *worker)
    {
        check_connected(connect(worker, &camera::send_frame, this,
                                [this, worker](const QImage &frame, bool, const cv::Mat &image) {
                                    shown = frame;
                                    shown_matrix = image;
                                    ++received;
                                    worker->confirm_frame_procceed();
                                },
                                Qt::DirectConnection),
                        Q_FUNC_INFO);
    }
    QImage shown;
    cv::Mat shown_matrix;
    int received = 0;
};

// Polls devices fast, so the camera opens soon after it is chosen.
inline camera::timer_intervals fast_polling(camera::timer_intervals intervals = {})
{
    intervals.poll = 5;
    return intervals;
}

// Chooses the kind and waits until its camera is open; false (with a
// message) if it does not open.
inline bool open_camera(camera &worker, camera_type kind)
{
    worker.set_cam_type_value(kind);
    if (wait_until([&] { return worker.isConnected(); }, 10000))
        return true;
    std::fprintf(stderr, "the camera did not open\n");
    return false;
}

} // namespace bench
