#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

namespace cv {
class VideoWriter;
}

// Writes the camera page's recording: MPEG-4 part 2 ("mp4v") frames into a
// temporary .mp4 file of its own. The file is created exclusively under a
// unique name, so two recordings started within one second never share it.
// The frame size is fixed by the first frame (rounded down to even numbers,
// as the codec needs); later frames of another size are scaled to it.
class VideoRecorder
{
public:
    VideoRecorder();
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder &) = delete;
    VideoRecorder &operator=(const VideoRecorder &) = delete;

    // Creates folder when missing and a new file in it named
    // "video_<dd_MM_yyyy_HH_mm_ss>_<unique>.mp4", and opens the writer for
    // frames of first_frame's size. False, with nothing left behind, when
    // the file or the writer cannot be opened.
    bool start(const QString &folder, double fps, const QImage &first_frame);
    // Writes one frame (any format, converted to BGR); false while stopped.
    bool write(const QImage &frame);
    // Closes the file; returns the number of frames written.
    int finish();

    bool is_recording() const { return bool(writer); }
    QString file_path() const { return path; }
    QSize frame_size() const { return size; }
    int frames_written() const { return frames; }

    // The writer's size for a frame: each side rounded down to an even
    // number, at least 2.
    static QSize even_size(const QSize &frame);

private:
    std::unique_ptr<cv::VideoWriter> writer;
    QString path;
    QSize size;
    int frames = 0;
};
