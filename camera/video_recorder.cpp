#include "video_recorder.h"

#include "video_recorder_join.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <utility>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("VideoRecorder", text);
}

QString no_space_text()
{
    return tr("На диске не осталось места для видео.");
}

QString cut_off_text()
{
    return tr("Видеофайл записан не полностью: запись на диск не удалась.");
}

// room: what must stay free besides the margin (the join's copy of what
// was recorded).
bool enough_space(const QString &folder, qint64 room = 0)
{
    QStorageInfo storage(folder);
    storage.refresh();
    return !storage.isValid() || storage.bytesAvailable() >= VideoRecorder::minimum_free_bytes + room;
}

QStringList pieces_in(const QString &folder)
{
    QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("piece_*.mp4")}, QDir::Files, QDir::Name);
    for (QString &name : names)
        name = dir.filePath(name);
    return names;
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

QString VideoRecorder::pieces_folder(const QString &video_path)
{
    QString base = video_path;
    if (base.endsWith(QStringLiteral(".mp4")))
        base.chop(4);
    return base + QStringLiteral(".parts");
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
    kept_in_pieces = false;
    failure_text.clear();
    path.clear();
    pieces.clear();
    piece_path.clear();
    piece_frames = 0;
    pieces_bytes = 0;
    bgr.release();
    if (first_frame.isNull() || fps <= 0 || !QDir().mkpath(folder))
        return false;
    if (!enough_space(folder)) {
        failure_text = no_space_text();
        return false;
    }
    // The temporary file claims the unique name (and the name of the pieces'
    // folder); the join then replaces its (empty) content.
    QTemporaryFile claimed_file(QDir(folder).filePath(QStringLiteral("video_")
                                                      + QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss"))
                                                      + QStringLiteral("_XXXXXX.mp4")));
    claimed_file.setAutoRemove(false);
    if (!claimed_file.open())
        return false;
    const QString claimed = claimed_file.fileName();
    claimed_file.close();
    if (!QDir().mkdir(pieces_folder(claimed))) {
        QFile::remove(claimed);
        return false;
    }
    path = claimed;
    pending = true;
    size = even_size(first_frame.size());
    folder_path = folder;
    rate = fps;
    return true;
}

bool VideoRecorder::open_writer()
{
    if (path.isEmpty() || writer)
        return bool(writer);
    if (!open_piece()) {
        remove_pieces();
        QFile::remove(path);
        pending = false;
        fail(tr("Не удалось открыть видеофайл для записи."));
        return false;
    }
    return true;
}

bool VideoRecorder::open_piece()
{
    piece_path = QDir(pieces_folder(path)).filePath(QStringLiteral("piece_%1.mp4").arg(pieces.size(), 5, 10, QLatin1Char('0')));
    piece_frames = 0;
    auto opened = std::make_unique<cv::VideoWriter>();
    // The FFmpeg back end is the one that writes this container and codec;
    // another back end would only be tried and fail noisily.
    opened->open(piece_path.toUtf8().toStdString(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), rate,
                 cv::Size(size.width(), size.height()), true);
    if (!opened->isOpened()) {
        QFile::remove(piece_path);
        piece_path.clear();
        return false;
    }
    writer = std::move(opened);
    return true;
}

void VideoRecorder::close_piece()
{
    if (!writer)
        return;
    writer->release();
    writer.reset();
    const QString closed = std::exchange(piece_path, QString());
    if (piece_frames == 0) {
        QFile::remove(closed);
        return;
    }
    // A piece cut off by a full disk or a failed write has no index, or
    // fewer frames than were written: it is left out, and the recording
    // ends here.
    if (!read_back_whole(closed, piece_frames)) {
        QFile::remove(closed);
        frames -= piece_frames;
        fail(cut_off_text());
        return;
    }
    pieces << closed;
    pieces_bytes += QFileInfo(closed).size();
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
    if (!writer)
        return;
    writer->write(bgr);
    ++frames;
    ++piece_frames;
    // Four times a second: a disk about to fill stops the recording before
    // the encoder writes into nothing (the encoder itself does not say).
    if (frames % qMax(1, int(rate / 4)) == 0)
        check_free_space();
    if (piece_frames >= qMax(1, int(rate * piece_seconds)) && !has_failed()) {
        close_piece();
        if (!has_failed() && !open_piece())
            fail(cut_off_text());
    }
}

void VideoRecorder::check_free_space()
{
    // Room is kept for the join, which copies what was recorded once more.
    const qint64 recorded = pieces_bytes + (piece_path.isEmpty() ? 0 : QFileInfo(piece_path).size());
    if (!enough_space(folder_path, recorded))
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

bool VideoRecorder::read_back_whole(const QString &file, int expected) const
{
    // The container's index is written last: a file cut off by a full disk
    // or a failed write has none, or fewer frames than were written.
    cv::VideoCapture capture(file.toUtf8().toStdString(), cv::CAP_FFMPEG);
    if (!capture.isOpened())
        return false;
    if (qRound64(capture.get(cv::CAP_PROP_FRAME_COUNT)) != expected)
        return false;
    capture.set(cv::CAP_PROP_POS_FRAMES, expected - 1);
    cv::Mat last;
    return capture.read(last) && last.cols == size.width() && last.rows == size.height();
}

void VideoRecorder::remove_pieces()
{
    if (!path.isEmpty())
        QDir(pieces_folder(path)).removeRecursively();
}

int VideoRecorder::finish()
{
    if (!pending)
        return frames;
    pending = false;
    close_piece();
    bgr.release();
    converted.release();
    int kept = 0;
    bool keep_pieces = false;
    if (!pieces.isEmpty()) {
        const VideoJoinResult joined = join_video_pieces(pieces, path);
        kept = joined.frames;
        if (joined.write_failed) {
            // The pieces stay: the next start joins them.
            keep_pieces = true;
            const QString join_text = tr("Не удалось собрать видеофайл: на диске не хватило места. Записанное "
                                         "сохранено и будет собрано при следующем запуске программы.");
            failure_text = failure_text.isEmpty() ? join_text : failure_text + QLatin1Char(' ') + join_text;
        } else if (kept > 0 && !read_back_whole(path, kept)) {
            kept = 0;
            fail(cut_off_text());
        }
    }
    pieces.clear();
    pieces_bytes = 0;
    frames = kept;
    whole = kept > 0;
    kept_in_pieces = keep_pieces;
    if (!keep_pieces)
        remove_pieces();
    // Pieces kept for lack of room go without the recording's file, so the
    // next start tells them from pieces the program's end cut off.
    if (!whole)
        QFile::remove(path);
    return frames;
}

void VideoRecorder::discard()
{
    if (!pending)
        return;
    pending = false;
    if (writer) {
        writer->release();
        writer.reset();
    }
    bgr.release();
    converted.release();
    pieces.clear();
    piece_path.clear();
    whole = false;
    remove_pieces();
    QFile::remove(path);
}

QStringList VideoRecorder::leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("video_*.parts")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QList<VideoRecorder::Recovered> VideoRecorder::recover(const QString &folder, const QStringList &only)
{
    QList<Recovered> made;
    QDir dir(folder);
    for (const QString &name : only.isEmpty() ? leftovers(folder) : only) {
        const QString parts = dir.filePath(name);
        const QString target = dir.filePath(name.left(name.size() - int(qstrlen(".parts"))) + QStringLiteral(".mp4"));
        // A recording claims its file at the start and keeps it until it is
        // finished: found beside its pieces, the program ended while
        // recording; missing, the pieces were kept because the disk was full.
        const bool cut_off = QFileInfo::exists(target);
        // The piece being written when the program ended has no index and
        // is left out; the closed ones before it play.
        const VideoJoinResult joined = join_video_pieces(pieces_in(parts), target);
        if (joined.write_failed)
            continue; // tried again at the next start
        QDir(parts).removeRecursively();
        if (joined.frames > 0)
            made.append({target, joined.frames, cut_off});
        else
            QFile::remove(target);
    }
    return made;
}
