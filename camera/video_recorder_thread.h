#pragma once

#include "video_recorder.h"

#include <QImage>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

// The camera page's recording off the GUI thread: a VideoRecorder that
// scales, converts, encodes and writes its frames in a thread of its own, so
// a large frame never holds up the live view. One frame is in flight at a
// time; a frame offered while the previous one is still being written is
// dropped, as a tick of the recording timer would be while the GUI thread was
// busy. Used from one thread (the GUI thread).
class VideoRecorderThread
{
public:
    VideoRecorderThread();
    ~VideoRecorderThread();
    VideoRecorderThread(const VideoRecorderThread &) = delete;
    VideoRecorderThread &operator=(const VideoRecorderThread &) = delete;

    // As VideoRecorder::start; waits for the file to be opened.
    bool start(const QString &folder, double fps, const QImage &first_frame);
    // Hands the frame to the writing thread; false while stopped or while
    // the previous frame is still being written (the frame is dropped).
    bool write(const QImage &frame);
    // Waits for the frame in flight, closes the file; returns the number of
    // frames written.
    int finish();

    bool is_recording() const { return recording; }
    QString file_path() const { return path; }
    int frames_written() const { return frames.load(); }

private:
    // Runs job in the writing thread and waits for it.
    void run_and_wait(const std::function<void()> &job);

    QThread thread;
    QObject *context = nullptr; // lives in thread
    VideoRecorder recorder;     // touched only in thread
    std::atomic<bool> busy{false};
    std::atomic<int> frames{0};
    bool recording = false;
    QString path;
};
