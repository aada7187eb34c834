// One frame tick of an OpenCV-captured camera at 2592 x 1944 with the green
// filter on (read from a fixture video, BGR to RGB, the filter and contrast
// enhancement, RGB32, the hand-out) against the plain OpenCV calls doing the
// same: cvtColor, cv::LUT with the same table, CLAHE and cvtColor to BGRA.

#include "camera_bench.h"
#include "system_cameras.h"
#include "video_capture_factory.h"
#include "wavelength_filter.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace {

// A capture over the fixture that starts again at its end, like a camera.
class looping_capture : public cv::VideoCapture
{
public:
    explicit looping_capture(const std::string &path) : cv::VideoCapture(path, cv::CAP_OPENCV_MJPEG) {}
    bool read(cv::OutputArray image) override
    {
        if (cv::VideoCapture::read(image))
            return true;
        cv::VideoCapture::set(cv::CAP_PROP_POS_FRAMES, 0);
        return cv::VideoCapture::read(image);
    }
};

class fixture_factory : public video_capture_factory
{
public:
    explicit fixture_factory(std::string path) : path(std::move(path)) {}
    std::unique_ptr<cv::VideoCapture> open(int) override { return std::make_unique<looping_capture>(path); }
    std::string path;
};

class one_camera : public system_camera_list
{
public:
    QList<system_camera> cameras() const override
    {
        system_camera zenit;
        zenit.description = QStringLiteral("Zenit Camera");
        zenit.device_path = QStringLiteral("/dev/video0");
        return {zenit};
    }
};

std::string write_fixture(const QString &folder, int width, int height, int frames)
{
    const std::string path = QDir(folder).filePath(QStringLiteral("tick.avi")).toStdString();
    cv::VideoWriter writer(path, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 20,
                           cv::Size(width, height));
    cv::RNG random(3);
    for (int i = 0; i < frames; ++i) {
        cv::Mat frame(height, width, CV_8UC3);
        for (int y = 0; y < height; ++y) {
            cv::Vec3b *row = frame.ptr<cv::Vec3b>(y);
            for (int x = 0; x < width; ++x)
                row[x] = cv::Vec3b(uchar(40 + (x + y + i) % 60), uchar(50 + y * 80 / height),
                                   uchar(140 + x * 90 / width + random.uniform(0, 12)));
        }
        writer.write(frame);
    }
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = bench::smoke();
    const int width = smoke ? 64 : 2592;
    const int height = smoke ? 48 : 1944;
    const int repetitions = smoke ? 1 : 21;

    QTemporaryDir folder;
    const std::string video = write_fixture(folder.path(), width, height, smoke ? 2 : 6);

    camera worker(0);
    camera::timer_intervals intervals = bench::fast_polling();
    intervals.frame = 3600000; // ticks are run by hand below
    worker.set_timer_intervals(intervals);
    worker.set_system_cameras(std::make_shared<one_camera>());
    worker.set_capture_factory(std::make_shared<fixture_factory>(video));
    // The sink keeps the last frame and its matrix, as a receiver may.
    bench::frame_sink sink(&worker);
    if (!bench::open_camera(worker, camera_zenit))
        return 1;
    worker.change_cam_green_filter_value();

    const auto tick = [&] { QMetaObject::invokeMethod(&worker, "get_other_cam_frame", Qt::DirectConnection); };

    looping_capture baseline_capture(video);
    const wavelength_tables tables = make_wavelength_tables(511);
    cv::Mat lut(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v)
        lut.at<cv::Vec3b>(0, v) = cv::Vec3b(tables.red[v], tables.green[v], tables.blue[v]);
    const cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(3.0, cv::Size(8, 8));
    cv::Mat bgr, rgb, lab, bgra;
    const auto baseline = [&] {
        baseline_capture.read(bgr);
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        cv::LUT(rgb, lut, rgb);
        cv::cvtColor(rgb, lab, cv::COLOR_RGB2Lab);
        std::vector<cv::Mat> planes;
        cv::split(lab, planes);
        clahe->apply(planes[0], planes[0]);
        cv::merge(planes, lab);
        cv::cvtColor(lab, rgb, cv::COLOR_Lab2RGB);
        cv::cvtColor(rgb, bgra, cv::COLOR_RGB2BGRA);
    };

    const bench::comparison result = bench::compare(tick, baseline, repetitions, smoke ? 0 : 3);
    if (sink.received == 0) {
        std::fprintf(stderr, "the worker handed out no frame\n");
        return 1;
    }
    bench::print_ratio("opencv_tick", result.ratio());
    bench::print_value("opencv_tick_ms", result.ours * 1000.0, "ms");
    worker.shut_down();
    return 0;
}
