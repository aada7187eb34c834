#include "video_recorder_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <cmath>
#include <mutex>
#include <opencv2/videoio.hpp>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("VideoRecorder", text);
}

// Copies from into to as a whole or not at all: the copy is written beside
// to and takes its name only once every byte is on the disk, so a full disk
// leaves neither a cut-off copy nor a damaged earlier file.
bool copy_whole_file(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(to);
    // Unbuffered, so a failed write is seen by the save file itself and not
    // lost in a flush it does not check.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0) {
            out.cancelWriting();
            break;
        }
        if (n == 0)
            break;
        if (out.write(block.constData(), n) != n)
            break; // the save file remembers the failure; commit refuses
    }
    if (!out.commit())
        return false;
    if (QFileInfo(to).size() == in.size())
        return true;
    QFile::remove(to);
    return false;
}

QImage last_video_frame(const QString &path)
{
    cv::VideoCapture capture(path.toUtf8().toStdString(), cv::CAP_FFMPEG);
    const double count = capture.get(cv::CAP_PROP_FRAME_COUNT);
    if (count >= 1)
        capture.set(cv::CAP_PROP_POS_FRAMES, count - 1);
    cv::Mat bgr;
    if (!capture.isOpened() || !capture.read(bgr) || bgr.empty() || bgr.type() != CV_8UC3)
        return QImage();
    return QImage(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

struct VideoRecorderThread::Session
{
    std::unique_ptr<VideoRecorder> recorder; // the writing thread's, once started
    double fps = 20;
    QElapsedTimer clock;
    std::shared_ptr<std::atomic<int>> written = std::make_shared<std::atomic<int>>(0);
    int handed = 0; // the calling thread's

    std::mutex lock; // guards the waiting frame
    QImage waiting;
    qint64 waiting_slot = 0;
    bool has_waiting = false;

    bool failure_reported = false;   // the writing thread's
    VideoRecordingOutcome outcome;   // the writing thread's

    qint64 slot_now() const { return qint64(double(clock.nsecsElapsed()) * fps / 1e9); }
};

VideoRecorderThread::VideoRecorderThread()
{
    thread.setObjectName(QStringLiteral("video"));
    context = new QObject;
    context->moveToThread(&thread);
}

VideoRecorderThread::~VideoRecorderThread()
{
    if (session)
        stop();
    if (thread.isRunning()) {
        // Every file handed over is finished and closed first; answers not
        // yet delivered go unheard.
        run_and_wait([] {});
        thread.quit();
        thread.wait();
    }
    delete context;
}

void VideoRecorderThread::post(std::function<void()> job)
{
    // The thread comes up with the first recording, not with the window.
    if (!thread.isRunning())
        thread.start();
    QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection);
}

void VideoRecorderThread::run_and_wait(const std::function<void()> &job)
{
    if (!thread.isRunning())
        thread.start();
    QMetaObject::invokeMethod(context, job, Qt::BlockingQueuedConnection);
}

void VideoRecorderThread::answer(std::function<void()> call)
{
    QMetaObject::invokeMethod(&answers, std::move(call), Qt::QueuedConnection);
}

bool VideoRecorderThread::start(const QString &folder, double fps, const QImage &first_frame)
{
    if (session)
        stop();
    start_failure_text.clear();
    // The checks and the file's name here, so that a refusal is told at
    // once; the encoder opens in the writing thread (tens of milliseconds),
    // ahead of this recording's first frame and behind the last one's
    // finishing. A writer that cannot be opened is told as a failed write.
    auto opened = std::make_unique<VideoRecorder>();
    if (!opened->claim(folder, fps, first_frame)) {
        start_failure_text = opened->failure();
        return false;
    }
    auto fresh = std::make_shared<Session>();
    fresh->fps = fps;
    fresh->outcome.temp_path = opened->file_path();
    fresh->recorder = std::move(opened);
    post([this, fresh] {
        if (!fresh->recorder->open_writer())
            report_failure(fresh);
    });
    path = fresh->outcome.temp_path;
    written = fresh->written;
    fresh->clock.start();
    session = fresh;
    return true;
}

bool VideoRecorderThread::write(const QImage &frame)
{
    if (!session || frame.isNull())
        return false;
    const std::shared_ptr<Session> current = session;
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(current->lock);
        // A frame the thread has not taken yet gives way to the newer one.
        wake = !current->has_waiting;
        current->waiting = frame;
        current->waiting_slot = current->slot_now();
        current->has_waiting = true;
    }
    ++current->handed;
    if (wake)
        post([this, current] { write_waiting(current); });
    return true;
}

void VideoRecorderThread::write_waiting(const std::shared_ptr<Session> &s)
{
    QImage frame;
    qint64 slot = 0;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (!s->has_waiting)
            return;
        frame = s->waiting;
        slot = s->waiting_slot;
        s->waiting = QImage();
        s->has_waiting = false;
    }
    VideoRecorder &recorder = *s->recorder;
    recorder.write_at(frame, slot);
    *s->written = recorder.frames_written();
    if (recorder.has_failed())
        report_failure(s);
}

void VideoRecorderThread::report_failure(const std::shared_ptr<Session> &s)
{
    if (s->failure_reported)
        return;
    s->failure_reported = true;
    const QString temp = s->outcome.temp_path;
    const QString reason = s->recorder->failure();
    answer([this, temp, reason] {
        if (on_failure)
            on_failure(temp, reason);
    });
}

int VideoRecorderThread::stop()
{
    if (!session)
        return 0;
    const std::shared_ptr<Session> s = session;
    session.reset();
    // The file lasts as long as the recording did: its last slot_count are
    // filled up to this moment.
    const qint64 slot_count = qint64(std::llround(double(s->clock.nsecsElapsed()) * s->fps / 1e9));
    const int handed = s->handed;
    finishing = s;
    post([this, s, slot_count, handed] {
        write_waiting(s);
        VideoRecorder &recorder = *s->recorder;
        if (handed == 0) {
            recorder.discard();
        } else {
            recorder.pad_to(slot_count);
            recorder.finish();
        }
        *s->written = recorder.frames_written();
        s->outcome.frames = recorder.frames_written();
        s->outcome.whole = handed > 0 && recorder.is_whole();
        s->outcome.kept_in_pieces = recorder.is_kept_in_pieces();
        s->outcome.failure = recorder.failure();
        if (s->outcome.whole)
            s->outcome.file = s->outcome.temp_path;
        else if (s->outcome.failure.isEmpty() && handed > 0)
            s->outcome.failure = tr("Видеофайл записан не полностью.");
        s->recorder.reset();
    });
    return handed;
}

void VideoRecorderThread::file(const QString &target, filed_handler done)
{
    const std::shared_ptr<Session> s = finishing;
    finishing.reset();
    if (!s)
        return;
    post([this, s, target, done] {
        VideoRecordingOutcome outcome = s->outcome;
        const bool elsewhere = !target.isEmpty()
                               && QFileInfo(target).absoluteFilePath() != QFileInfo(outcome.temp_path).absoluteFilePath();
        if (outcome.whole && elsewhere) {
            if (copy_whole_file(outcome.temp_path, target)) {
                // The temporary file stays until the journal names the copy.
                outcome.file = target;
            } else {
                outcome.copy_failed = true;
            }
        }
        answer([done, outcome] {
            if (done)
                done(outcome);
        });
    });
}

void VideoRecorderThread::recover(const QString &folder, const QStringList &only, recovered_handler done)
{
    // Most starts find nothing: the thread is not started for them. Those
    // found now are taken, never the pieces of a recording started since.
    const QStringList found = only;
    if (found.isEmpty())
        return;
    post([this, folder, found, done] {
        QList<VideoRecordingOutcome> videos;
        for (const VideoRecorder::Recovered &made : VideoRecorder::recover(folder, found)) {
            VideoRecordingOutcome outcome;
            outcome.temp_path = made.file;
            outcome.file = made.file;
            outcome.frames = made.frames;
            outcome.whole = true;
            outcome.stopped_by_full_disk = !made.cut_off;
            outcome.last_frame = last_video_frame(made.file);
            videos.append(outcome);
        }
        if (videos.isEmpty())
            return;
        answer([done, videos] {
            if (done)
                done(videos);
        });
    });
}

void VideoRecorderThread::read_last_frames(const QStringList &files, recovered_handler done)
{
    if (files.isEmpty())
        return;
    post([this, files, done] {
        QList<VideoRecordingOutcome> videos;
        for (const QString &file : files) {
            VideoRecordingOutcome outcome;
            outcome.temp_path = file;
            outcome.file = file;
            outcome.whole = true;
            outcome.last_frame = last_video_frame(file);
            videos.append(outcome);
        }
        answer([done, videos] {
            if (done)
                done(videos);
        });
    });
}

void VideoRecorderThread::wait_until_done()
{
    if (thread.isRunning())
        run_and_wait([] {});
    QCoreApplication::sendPostedEvents(&answers, QEvent::MetaCall);
}
