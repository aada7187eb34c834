#pragma once

#include "video_recorder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

// What became of one recording once it was finished and filed.
struct VideoRecordingOutcome
{
    // The recording's temporary file.
    QString temp_path;
    // Where the whole video is now; empty when there is none.
    QString file;
    int frames = 0;
    // True: file plays (every frame, or those recorded before a failure that
    // ended the recording early). False: nothing could be kept.
    bool whole = false;
    // Why the recording ended early or could not be kept; empty when it
    // went as asked.
    QString failure;
    // Not whole, but what was recorded waits in pieces for the next start,
    // which joins and files it.
    bool kept_in_pieces = false;
    // The copy to the chosen place failed: the video stayed in temp_path.
    bool copy_failed = false;
    // A video recovered from a recording cut off by the program's end: its
    // last frame, for the thumbnail.
    QImage last_frame;
    // A recovered video whose recording a full disk had stopped, kept in
    // pieces until there was room to join them; otherwise the program's end
    // cut it off.
    bool stopped_by_full_disk = false;
};

// The camera page's recording off the GUI thread: a VideoRecorder that
// converts, encodes and writes its frames in a thread of its own, so a large
// frame never holds up the live view.
//
// Each frame handed over is stamped with its place on the recording's
// timeline, measured from the start; the writing thread takes the newest
// frame waiting (a frame not yet taken is replaced by a newer one) and fills
// any slot it missed with the frame before, so the file plays as long as the
// recording lasted however busy the machine was. Finishing (the last slots,
// closing and reading back the file) and the copy to the place the user
// chose run in that thread too; the answer comes back to the calling thread.
// Used from one thread (the GUI thread).
class VideoRecorderThread
{
public:
    using filed_handler = std::function<void(const VideoRecordingOutcome &)>;
    using failure_handler = std::function<void(const QString &temp_path, const QString &reason)>;
    using recovered_handler = std::function<void(const QList<VideoRecordingOutcome> &videos)>;

    VideoRecorderThread();
    ~VideoRecorderThread();
    VideoRecorderThread(const VideoRecorderThread &) = delete;
    VideoRecorderThread &operator=(const VideoRecorderThread &) = delete;

    // As VideoRecorder::start; the recording's clock starts here. On
    // failure, start_failure() may tell why. The encoder itself opens in the
    // writing thread: when it cannot, the failure handler is told.
    bool start(const QString &folder, double fps, const QImage &first_frame);
    QString start_failure() const { return start_failure_text; }
    // Hands the frame to the writing thread for the current slot; false while
    // stopped.
    bool write(const QImage &frame);
    // Stops taking frames: the file is finished in the writing thread with
    // as many frames as the time recorded asks for. Returns the number of
    // frames handed over (0: the file is removed, nothing to file).
    int stop();
    // After stop: copies the finished video to target (empty or the
    // temporary file itself: it stays where it is) and calls done with the
    // outcome, in the calling thread, once the copy is complete. The
    // temporary file is left for whoever files the copy to remove.
    void file(const QString &target, filed_handler done);
    // Called in the calling thread when a write fails while recording (the
    // disk is full): the recording takes no more frames and should be
    // stopped.
    void set_failure_handler(failure_handler handler) { on_failure = std::move(handler); }
    // In the writing thread: joins the pieces recordings cut off left in
    // folder (VideoRecorder::recover), those named in `only`; done is called
    // in the calling thread with the videos made (none: not called).
    void recover(const QString &folder, const QStringList &only, recovered_handler done);
    // In the writing thread: reads the last frame of each finished video in
    // files (one joined or finished before the program ended), for its
    // thumbnail; done is called in the calling thread with one whole outcome
    // per file, in their order (none: not called).
    void read_last_frames(const QStringList &files, recovered_handler done);
    // Waits until every recording handed over is finished and filed, and
    // calls the answers still due now. For the end of the program.
    void wait_until_done();

    bool is_recording() const { return bool(session); }
    QString file_path() const { return path; }
    int frames_written() const { return written ? written->load() : 0; }

private:
    struct Session;

    // Runs job in the writing thread, after every job before it.
    void post(std::function<void()> job);
    void run_and_wait(const std::function<void()> &job);
    // In the writing thread: writes the newest frame waiting.
    void write_waiting(const std::shared_ptr<Session> &session);
    // In the writing thread: tells the recording's failure once.
    void report_failure(const std::shared_ptr<Session> &session);
    void answer(std::function<void()> call);

    QThread thread;
    QObject *context = nullptr; // lives in thread
    QObject answers;            // lives in the calling thread
    std::shared_ptr<Session> session;   // the running recording
    std::shared_ptr<Session> finishing; // stopped, not yet filed
    std::shared_ptr<std::atomic<int>> written;
    QString path;
    QString start_failure_text;
    failure_handler on_failure;
};
