// How long a recorded video plays against how long it was recorded, at the
// largest and the smallest video resolution of a simulated 2592 x 1944
// ToupTek camera: its frames come through the real worker in its thread, the
// camera page's 50 ms timer hands the newest one to the real recorder, and
// the finished file is read back. 1.0 is real time; a recorder that drops
// the frames it has no time for plays back short. Also the time from the
// stop until the video is filed (the writer catching up and closing the
// file), which the doctor does not wait for but which bounds how far the
// writer fell behind.

#include "camera_bench.h"
#include "toupcam_sim.h"
#include "video_recorder_thread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <opencv2/videoio.hpp>

namespace {

struct figures
{
    double played_per_recorded = 0;
    double filing_ms = 0;
};

// The camera page's part: the newest frame, in this thread, each one
// answered so the worker sends the next.
struct page_frames
{
    QImage shown;
    int received = 0;
};

bool record(camera *worker, page_frames &sink, int resolution, const QSize &size, int record_ms,
            const QString &folder, figures &out)
{
    QMetaObject::invokeMethod(worker, [worker, resolution] { worker->set_frame_resolution(resolution); });
    if (!bench::wait_until([&] { return sink.shown.size() == size; }, 10000)) {
        std::fprintf(stderr, "the simulated camera did not switch to %dx%d\n", size.width(), size.height());
        return false;
    }
    VideoRecorderThread recorder;
    if (!recorder.start(folder, 20, sink.shown)) {
        std::fprintf(stderr, "the recording did not start\n");
        return false;
    }
    QElapsedTimer wall;
    wall.start();
    QTimer ticks;
    ticks.setInterval(50);
    QObject::connect(&ticks, &QTimer::timeout, [&] { recorder.write(sink.shown); });
    ticks.start();
    bench::wait_until([&] { return wall.elapsed() >= record_ms; }, record_ms + 1000);
    ticks.stop();
    recorder.stop();
    const double recorded = wall.nsecsElapsed() / 1e9;
    QElapsedTimer filing;
    filing.start();
    VideoRecordingOutcome outcome;
    recorder.file(QString(), [&](const VideoRecordingOutcome &o) { outcome = o; });
    recorder.wait_until_done();
    out.filing_ms = filing.nsecsElapsed() / 1e6;
    if (!outcome.whole) {
        std::fprintf(stderr, "the video was not written whole: %s\n", qPrintable(outcome.failure));
        return false;
    }
    cv::VideoCapture capture(outcome.file.toStdString(), cv::CAP_FFMPEG);
    const double fps = capture.get(cv::CAP_PROP_FPS);
    if (!capture.isOpened() || fps <= 0 || int(capture.get(cv::CAP_PROP_FRAME_WIDTH)) != size.width()) {
        std::fprintf(stderr, "the video cannot be read back\n");
        return false;
    }
    out.played_per_recorded = capture.get(cv::CAP_PROP_FRAME_COUNT) / fps / recorded;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = bench::smoke();
    const int width = smoke ? 320 : 2592;
    const int height = smoke ? 240 : 1944;
    const int record_ms = smoke ? 500 : 4000;

    toupcam_sim::reset();
    toupcam_sim::device_spec device = toupcam_sim::make_device(u"UCMOS05100KPA", u"bench", width, height);
    device.frames_per_second = 20.0;
    toupcam_sim::add_device(device);

    QThread thread;
    auto *worker = new camera(0);
    worker->set_timer_intervals(bench::fast_polling());
    worker->moveToThread(&thread);
    QObject receiver;
    page_frames sink;
    bool ok = bool(QObject::connect(worker, &camera::send_frame, &receiver,
                                    [&sink, worker](const QImage &frame, bool, const cv::Mat &) {
                                        sink.shown = frame;
                                        ++sink.received;
                                        QMetaObject::invokeMethod(worker, &camera::confirm_frame_procceed,
                                                                  Qt::QueuedConnection);
                                    }));
    ok &= bool(QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater));
    if (!ok)
        return 1;
    thread.start();
    QMetaObject::invokeMethod(worker, [worker] { worker->set_cam_type_value(camera_toupcam); });
    if (!bench::wait_until([&] { return sink.received > 0; }, 15000)) {
        std::fprintf(stderr, "no frame came from the simulated camera\n");
        return 1;
    }

    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("video_tmp"));
    // The simulated camera lists its full size, a half and a quarter.
    const struct
    {
        const char *name;
        int resolution;
        QSize size;
    } runs[] = {{"max", 0, QSize(width, height)}, {"min", 2, QSize((width / 4) & ~1, (height / 4) & ~1)}};
    int status = 0;
    for (const auto &run : runs) {
        figures result;
        if (!record(worker, sink, run.resolution, run.size, record_ms, folder, result)) {
            status = 1;
            continue;
        }
        bench::print_value((QByteArray("video_realtime_") + run.name).constData(), result.played_per_recorded,
                           "played/recorded");
        bench::print_value((QByteArray("video_filing_ms_") + run.name).constData(), result.filing_ms, "ms");
    }
    QMetaObject::invokeMethod(worker, [worker] { worker->shut_down(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return status;
}
