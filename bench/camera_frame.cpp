// The worker's cost per frame of a simulated ToupTek camera at 2592 x 1944:
// the SDK's callback, the pull into the frame, the hand-out of the image and
// the page's confirmation, against copying the same frame into a reused
// buffer and wrapping it as a QImage.

#include "camera_bench.h"
#include "sim_pattern.h"
#include "toupcam_sim.h"

#include <QCoreApplication>
#include <QImage>

#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = bench::smoke();
    const int width = smoke ? 320 : 2592;
    const int height = smoke ? 240 : 1944;
    const int frames_per_run = smoke ? 1 : 20;
    const int repetitions = smoke ? 1 : 11;

    toupcam_sim::reset();
    toupcam_sim::add_device(toupcam_sim::make_device(u"UCMOS05100KPA", u"bench", width, height));
    toupcam_sim::set_step_mode(true);

    camera worker(0);
    worker.set_timer_intervals(bench::fast_polling());
    bench::frame_sink sink(&worker);
    if (!bench::open_camera(worker, camera_toupcam))
        return 1;
    // Full-size frames, and one delivered so the SDK holds a frame to pull.
    worker.set_frame_resolution(0);
    toupcam_sim::step(1);
    if (!bench::wait_until([&] { return sink.received > 0; }, 10000)) {
        std::fprintf(stderr, "no frame came\n");
        return 1;
    }

    const auto ours = [&] {
        for (int i = 0; i < frames_per_run; ++i)
            camera::touptek_event_callback(TOUPCAM_EVENT_IMAGE, &worker);
    };

    std::vector<std::uint8_t> source(size_t(width) * height * 4);
    camera_sim::fill_test_pattern(source.data(), width, height, 7, camera_sim::pixel_layout::bgra);
    std::vector<std::uint8_t> reused(source.size());
    QImage wrapped;
    const auto baseline = [&] {
        for (int i = 0; i < frames_per_run; ++i) {
            std::memcpy(reused.data(), source.data(), source.size());
            wrapped = QImage(reused.data(), width, height, width * 4, QImage::Format_RGB32);
        }
    };

    const int before = sink.received;
    const bench::comparison result = bench::compare(ours, baseline, repetitions, smoke ? 0 : 3);
    if (sink.received == before) {
        std::fprintf(stderr, "the worker handed out no frame\n");
        return 1;
    }
    bench::print_ratio("camera_frame", result.ratio());
    bench::print_value("camera_frame_ms", result.ours * 1000.0 / frames_per_run, "ms");
    worker.shut_down();
    return 0;
}
