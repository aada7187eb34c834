#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <opencv2/core/mat.hpp>

namespace cv {
class VideoWriter;
}

// Writes the camera page's recording: MPEG-4 part 2 ("mp4v") frames into a
// temporary .mp4 file of its own. The file is created exclusively under a
// unique name, so two recordings started within one second never share it.
// The frame size is fixed by the first frame (rounded down to even numbers,
// as the codec needs); later frames of another size are scaled to it.
//
// The file plays at a fixed rate, so each frame has its place on the
// timeline (its slot): a slot the caller could not fill in time repeats the
// frame before it, so the video lasts as long as the recording did.
//
// Every write is checked as far as the encoder lets us: the free space of the
// folder is watched while recording, and the closed file is read back; a
// video that is not whole is removed and its reason kept.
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
    // start in two steps: claim takes the checks and the file's name (quick,
    // in the caller's thread), open_writer the encoder (tens of
    // milliseconds, in the writing thread). A writer that cannot be opened
    // fails the recording with its reason and removes the claimed file.
    bool claim(const QString &folder, double fps, const QImage &first_frame);
    bool open_writer();
    // Writes one frame into the next slot (any format, converted to BGR);
    // false while stopped or failed.
    bool write(const QImage &frame);
    // Writes frame into slot (counted from 0); the slots missed before it
    // repeat the previous frame (the first frame also fills the slots before
    // it). A frame for a slot already written is dropped. False while
    // stopped or failed, or when the frame was dropped.
    bool write_at(const QImage &frame, qint64 slot);
    // Repeats the last frame until the file holds slot_count frames.
    void pad_to(qint64 slot_count);
    // Closes the file and reads it back; returns the number of frames
    // written. When the video is not whole (see is_whole) the file is removed.
    int finish();
    // Closes and removes the file, whatever it holds.
    void discard();

    bool is_recording() const { return bool(writer); }
    QString file_path() const { return path; }
    QSize frame_size() const { return size; }
    double frame_rate() const { return rate; }
    int frames_written() const { return frames; }
    // After finish: the file holds every frame written. False also when a
    // write failed or the disk ran short of space while recording.
    bool is_whole() const { return whole; }
    // Why the video is not whole: a sentence for the doctor.
    QString failure() const { return failure_text; }
    // True once a write has failed; the recording takes no more frames.
    bool has_failed() const { return !failure_text.isEmpty(); }

    // The writer's size for a frame: each side rounded down to an even
    // number, at least 2.
    static QSize even_size(const QSize &frame);
    // Free space kept on the video's disk: below it the recording stops, so
    // a frame is never cut off by a full disk.
    static constexpr qint64 minimum_free_bytes = 16 * 1024 * 1024;

private:
    // Converts frame to the writer's BGR frame (into bgr); false for a null
    // frame.
    bool convert(const QImage &frame);
    void encode_current();
    void check_free_space();
    void fail(const QString &reason);
    bool read_back_whole() const;

    std::unique_ptr<cv::VideoWriter> writer;
    cv::Mat bgr;        // the last frame, as written
    cv::Mat converted;  // scratch for a frame of another size
    QString path;
    QString folder_path;
    QSize size;
    double rate = 0;
    int frames = 0;
    bool whole = false;
    QString failure_text;
};
