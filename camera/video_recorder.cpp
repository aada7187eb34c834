#include "video_recorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("VideoRecorder", text);
}

QString no_space_text()
{
    return tr("На диске не осталось места для видео.");
}

bool enough_space(const QString &folder)
{
    QStorageInfo storage(folder);
    storage.refresh();
    return !storage.isValid() || storage.bytesAvailable() >= VideoRecorder::minimum_free_bytes;
}

} // namespace

VideoRecorder::VideoRecorder() = default;

VideoRecorder::~VideoRecorder()
{
    finish();
}

QSize VideoRecorder::even_size(const QSize &frame)
{
    return QSize(qMax(2, frame.width() & ~1), qMax(2, frame.height() & ~1));
}

bool VideoRecorder::start(const QString &folder, double fps, const QImage &first_frame)
{
    return claim(folder, fps, first_frame) && open_writer();
}

bool VideoRecorder::claim(const QString &folder, double fps, const QImage &first_frame)
{
    discard();
    frames = 0;
    whole = false;
    failure_text.clear();
    path.clear();
    bgr.release();
    if (first_frame.isNull() || fps <= 0 || !QDir().mkpath(folder))
        return false;
    if (!enough_space(folder)) {
        failure_text = no_space_text();
        return false;
    }
    // The temporary file only claims the unique name; the writer then
    // replaces its (empty) content.
    QTemporaryFile claimed_file(QDir(folder).filePath(QStringLiteral("video_")
                                                      + QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss"))
                                                      + QStringLiteral("_XXXXXX.mp4")));
    claimed_file.setAutoRemove(false);
    if (!claimed_file.open())
        return false;
    path = claimed_file.fileName();
    claimed_file.close();
    size = even_size(first_frame.size());
    folder_path = folder;
    rate = fps;
    return true;
}

bool VideoRecorder::open_writer()
{
    if (path.isEmpty() || writer)
        return bool(writer);
    auto opened = std::make_unique<cv::VideoWriter>();
    // The FFmpeg back end is the one that writes this container and codec;
    // another back end would only be tried and fail noisily.
    opened->open(path.toUtf8().toStdString(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), rate,
                 cv::Size(size.width(), size.height()), true);
    if (!opened->isOpened()) {
        QFile::remove(path);
        fail(tr("Не удалось открыть видеофайл для записи."));
        return false;
    }
    writer = std::move(opened);
    return true;
}

bool VideoRecorder::convert(const QImage &frame)
{
    if (frame.isNull())
        return false;
    // One conversion straight from the camera's layout to the writer's BGR,
    // and a scaling only for a frame of another size.
    cv::Mat source;
    int code = -1;
    QImage kept = frame;
    switch (frame.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // Little-endian 0xffRRGGBB is B, G, R, A in memory.
        source = cv::Mat(frame.height(), frame.width(), CV_8UC4, const_cast<uchar *>(frame.constBits()),
                         size_t(frame.bytesPerLine()));
        code = cv::COLOR_BGRA2BGR;
        break;
    case QImage::Format_RGB888:
        source = cv::Mat(frame.height(), frame.width(), CV_8UC3, const_cast<uchar *>(frame.constBits()),
                         size_t(frame.bytesPerLine()));
        code = cv::COLOR_RGB2BGR;
        break;
    case QImage::Format_BGR888:
        source = cv::Mat(frame.height(), frame.width(), CV_8UC3, const_cast<uchar *>(frame.constBits()),
                         size_t(frame.bytesPerLine()));
        break;
    default:
        kept = frame.convertToFormat(QImage::Format_RGB888);
        source = cv::Mat(kept.height(), kept.width(), CV_8UC3, const_cast<uchar *>(kept.constBits()),
                         size_t(kept.bytesPerLine()));
        code = cv::COLOR_RGB2BGR;
        break;
    }
    const cv::Size wanted(size.width(), size.height());
    if (source.cols == wanted.width && source.rows == wanted.height) {
        if (code < 0)
            source.copyTo(bgr);
        else
            cv::cvtColor(source, bgr, code);
        return true;
    }
    if (code < 0)
        converted = source;
    else
        cv::cvtColor(source, converted, code);
    cv::resize(converted, bgr, wanted, 0, 0, cv::INTER_AREA);
    return true;
}

void VideoRecorder::encode_current()
{
    writer->write(bgr);
    ++frames;
    // Four times a second: a disk about to fill stops the recording before
    // the encoder writes into nothing (the encoder itself does not say).
    if (frames % qMax(1, int(rate / 4)) == 0)
        check_free_space();
}

void VideoRecorder::check_free_space()
{
    if (!enough_space(folder_path))
        fail(no_space_text());
}

void VideoRecorder::fail(const QString &reason)
{
    if (failure_text.isEmpty())
        failure_text = reason;
}

bool VideoRecorder::write(const QImage &frame)
{
    return write_at(frame, frames);
}

bool VideoRecorder::write_at(const QImage &frame, qint64 slot)
{
    if (!writer || has_failed() || frame.isNull() || slot < frames)
        return false;
    const bool first = frames == 0;
    if (!first)
        pad_to(slot);
    if (has_failed() || !convert(frame))
        return false;
    // The first frame also stands for the slots before it.
    const qint64 copies = first ? slot + 1 : 1;
    for (qint64 i = 0; i < copies && !has_failed(); ++i)
        encode_current();
    return !has_failed();
}

void VideoRecorder::pad_to(qint64 slot_count)
{
    if (!writer || bgr.empty())
        return;
    while (frames < slot_count && !has_failed())
        encode_current();
}

bool VideoRecorder::read_back_whole() const
{
    // The container's index is written last: a file cut off by a full disk
    // or a failed write has none, or fewer frames than were written.
    cv::VideoCapture capture(path.toUtf8().toStdString(), cv::CAP_FFMPEG);
    if (!capture.isOpened())
        return false;
    if (qRound64(capture.get(cv::CAP_PROP_FRAME_COUNT)) != frames)
        return false;
    capture.set(cv::CAP_PROP_POS_FRAMES, frames - 1);
    cv::Mat last;
    return capture.read(last) && last.cols == size.width() && last.rows == size.height();
}

int VideoRecorder::finish()
{
    if (!writer)
        return frames;
    writer->release();
    writer.reset();
    bgr.release();
    converted.release();
    if (frames > 0 && !has_failed() && !read_back_whole())
        fail(tr("Видеофайл записан не полностью: запись на диск не удалась."));
    whole = frames > 0 && !has_failed();
    if (!whole)
        QFile::remove(path);
    return frames;
}

void VideoRecorder::discard()
{
    if (!writer)
        return;
    writer->release();
    writer.reset();
    bgr.release();
    converted.release();
    whole = false;
    QFile::remove(path);
}
