#include "video_recorder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <opencv2/videoio.hpp>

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
    finish();
    frames = 0;
    path.clear();
    if (first_frame.isNull() || !QDir().mkpath(folder))
        return false;
    // The temporary file only claims the unique name; the writer then
    // replaces its (empty) content.
    QTemporaryFile claim(QDir(folder).filePath(QStringLiteral("video_")
                                               + QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss"))
                                               + QStringLiteral("_XXXXXX.mp4")));
    claim.setAutoRemove(false);
    if (!claim.open())
        return false;
    const QString claimed = claim.fileName();
    claim.close();

    size = even_size(first_frame.size());
    auto opened = std::make_unique<cv::VideoWriter>(claimed.toUtf8().toStdString(),
                                                    cv::VideoWriter::fourcc('m', 'p', '4', 'v'), fps,
                                                    cv::Size(size.width(), size.height()), true);
    if (!opened->isOpened()) {
        QFile::remove(claimed);
        return false;
    }
    writer = std::move(opened);
    path = claimed;
    return true;
}

bool VideoRecorder::write(const QImage &frame)
{
    if (!writer || frame.isNull())
        return false;
    QImage bgr = frame;
    if (bgr.size() != size)
        bgr = bgr.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The writer wants 24-bit BGR: one conversion straight to it, no
    // intermediate RGB picture.
    bgr = bgr.convertToFormat(QImage::Format_BGR888);
    writer->write(cv::Mat(bgr.height(), bgr.width(), CV_8UC3, bgr.bits(), size_t(bgr.bytesPerLine())));
    ++frames;
    return true;
}

int VideoRecorder::finish()
{
    if (writer) {
        writer->release();
        writer.reset();
    }
    return frames;
}
