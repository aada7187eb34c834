#include "video_recorder_thread.h"

#include <QMetaObject>

VideoRecorderThread::VideoRecorderThread()
{
    thread.setObjectName(QStringLiteral("video"));
    context = new QObject;
    context->moveToThread(&thread);
}

VideoRecorderThread::~VideoRecorderThread()
{
    finish();
    thread.quit();
    thread.wait();
    delete context;
}

void VideoRecorderThread::run_and_wait(const std::function<void()> &job)
{
    // The thread comes up with the first recording, not with the window.
    if (!thread.isRunning())
        thread.start();
    QMetaObject::invokeMethod(context, job, Qt::BlockingQueuedConnection);
}

bool VideoRecorderThread::start(const QString &folder, double fps, const QImage &first_frame)
{
    finish();
    bool started = false;
    QString started_path;
    run_and_wait([&] {
        started = recorder.start(folder, fps, first_frame);
        started_path = recorder.file_path();
    });
    frames = 0;
    recording = started;
    path = started_path;
    return started;
}

bool VideoRecorderThread::write(const QImage &frame)
{
    if (!recording || frame.isNull() || busy.exchange(true))
        return false;
    QMetaObject::invokeMethod(
        context,
        [this, frame] {
            recorder.write(frame);
            frames = recorder.frames_written();
            busy = false;
        },
        Qt::QueuedConnection);
    return true;
}

int VideoRecorderThread::finish()
{
    if (!thread.isRunning())
        return frames;
    // Queued after the frame in flight, so that one is written first.
    int written = 0;
    run_and_wait([&] { written = recorder.finish(); });
    frames = written;
    recording = false;
    return written;
}
