// The camera page's cost per frame in the GUI thread: the frame fitted to
// the camera view with OpenCV, the scene's items rebuilt and the answer sent
// back, against scaling the same frame smoothly with Qt, turning it into a
// pixmap and setting it on a bare pixmap item of a view of the same size.
// Then the frame rate a simulated 2592 x 1944 ToupTek camera delivering 20
// frames a second reaches through the real worker and that display path.

#include "camera_bench.h"
#include "live_view.h"
#include "toupcam_sim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QThread>

#include <algorithm>
#include <functional>

namespace {

const QSize view_size(1600, 900);

QImage camera_frame(int width, int height)
{
    QImage frame(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, (x + y) & 255);
    }
    return frame;
}

// The page's display path for one frame, as the camera page runs it.
struct page_display
{
    page_display()
    {
        view.setScene(&scene);
        view.resize(view_size);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    void show(const QImage &frame)
    {
        latest = frame;
        const QImage zoomed = zoom.crop(frame);
        const QImage shown = scale_frame_to_view(zoomed, view.size());
        show_live_frame(&scene, shown, false, &aim);
        ++frames;
        if (on_frame)
            on_frame();
        if (confirm)
            confirm();
    }

    QGraphicsScene scene;
    QGraphicsView view;
    DigitalZoom zoom;
    AimMark aim;
    QImage latest;
    int frames = 0;
    // The answer that lets the worker send the next frame.
    std::function<void()> confirm;
    // Told of each frame shown.
    std::function<void()> on_frame;
};

// The baseline: Qt's smooth scaling and a bare pixmap item.
struct bare_display
{
    bare_display()
    {
        view.setScene(&scene);
        view.resize(view_size);
        item = scene.addPixmap(QPixmap());
    }

    void show(const QImage &frame)
    {
        item->setPixmap(QPixmap::fromImage(frame.scaled(view.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }

    QGraphicsScene scene;
    QGraphicsView view;
    QGraphicsPixmapItem *item = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = bench::smoke();

    // Per frame, both frame sizes; the worse ratio counts.
    const QList<QSize> sizes = smoke ? QList<QSize>{QSize(320, 240)} : QList<QSize>{QSize(1920, 1080), QSize(2592, 1944)};
    double worst = 0;
    for (const QSize &size : sizes) {
        const QImage frame = camera_frame(size.width(), size.height());
        page_display page;
        bare_display bare;
        const int per_run = smoke ? 1 : 10;
        const auto result = bench::compare(
            [&] {
                for (int i = 0; i < per_run; ++i)
                    page.show(frame);
            },
            [&] {
                for (int i = 0; i < per_run; ++i)
                    bare.show(frame);
            },
            smoke ? 1 : 21, smoke ? 0 : 3);
        worst = std::max(worst, result.ratio());
        const QByteArray name = QByteArray("live_view_ms_") + QByteArray::number(size.width()) + 'x'
                                + QByteArray::number(size.height());
        bench::print_value(name.constData(), result.ours * 1000.0 / per_run, "ms");
    }
    bench::print_ratio("live_view", worst);

    // The frame rate through the real worker in its thread.
    const int width = smoke ? 320 : 2592;
    const int height = smoke ? 240 : 1944;
    toupcam_sim::reset();
    toupcam_sim::device_spec device = toupcam_sim::make_device(u"UCMOS05100KPA", u"bench", width, height);
    device.frames_per_second = 20.0;
    toupcam_sim::add_device(device);

    QThread thread;
    auto *worker = new camera(0);
    worker->set_timer_intervals(bench::fast_polling());
    worker->moveToThread(&thread);
    page_display page;
    bool ok = true;
    QObject receiver;
    ok &= bool(QObject::connect(worker, &camera::send_frame, &receiver,
                                [&page](const QImage &frame, bool, const cv::Mat &) { page.show(frame); }));
    page.confirm = [worker] {
        QMetaObject::invokeMethod(worker, &camera::confirm_frame_procceed, Qt::QueuedConnection);
    };
    ok &= bool(QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater));
    if (!ok)
        return 1;
    thread.start();
    QMetaObject::invokeMethod(worker, [worker] { worker->set_cam_type_value(camera_toupcam); });
    if (!bench::wait_until([&] { return page.frames > 0; }, 15000)) {
        std::fprintf(stderr, "no frame came from the simulated camera\n");
        return 1;
    }
    QMetaObject::invokeMethod(worker, [worker] { worker->set_frame_resolution(0); });
    if (!bench::wait_until([&] { return page.latest.width() == width; }, 5000)) {
        std::fprintf(stderr, "the simulated camera did not switch to %dx%d\n", width, height);
        return 1;
    }
    // A few frames at the new size before the count starts.
    const int settled = page.frames + 3;
    bench::wait_until([&] { return page.frames >= settled; }, 3000);
    // Frames per second between the first and the last frame of the span,
    // so the span's ends do not count a frame more or less.
    const int seconds_ms = smoke ? 500 : 5000;
    QElapsedTimer clock;
    clock.start();
    qint64 first_at = -1;
    qint64 last_at = -1;
    int counted = 0;
    page.on_frame = [&] {
        last_at = clock.nsecsElapsed();
        if (first_at < 0)
            first_at = last_at;
        else
            ++counted;
    };
    bench::wait_until([&] { return clock.elapsed() >= seconds_ms; }, seconds_ms + 1000);
    page.on_frame = nullptr;
    const double fps = last_at > first_at ? counted * 1e9 / double(last_at - first_at) : 0.0;
    bench::print_value("live_view_fps", fps, "fps");
    QMetaObject::invokeMethod(worker, [worker] { worker->shut_down(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return 0;
}
