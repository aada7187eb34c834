#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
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
// An .mp4 is only playable once its index is written, at its close: so the
// frames go into short pieces (a folder beside the file, named like it with
// ".parts"), each closed after a couple of seconds, and finishing joins them
// into the file. A program killed while recording leaves closed pieces that
// play; recover() joins them at the next start.
//
// The file plays at a fixed rate, so each frame has its place on the
// timeline (its slot): a slot the caller could not fill in time repeats the
// frame before it, so the video lasts as long as the recording did.
//
// Every write is checked as far as the encoder lets us: the free space of the
// folder is watched while recording (room is kept for the join), and every
// closed piece is read back. A recording that cannot go on (the disk is full,
// a piece could not be written) takes no more frames and keeps its reason;
// what was recorded before is still joined and kept.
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
    // Closes the last piece, joins the pieces into the file and reads it
    // back; returns the number of frames the file holds. When no frame
    // could be kept (see is_whole) the file is removed.
    int finish();
    // Closes and removes the file and its pieces, whatever they hold.
    void discard();

    // A recording's file and the folder of its pieces.
    static QString pieces_folder(const QString &video_path);
    // What a recording cut off (the program killed) left in folder: each
    // leftover's pieces joined into its own file. Returns the videos made;
    // leftovers with nothing playable are removed. only: the leftovers'
    // folder names to take (all when empty).
    struct Recovered
    {
        QString file;
        int frames = 0;
        // The program ended while recording (the recording's claimed file
        // was left beside its pieces). False: a full disk had stopped the
        // recording and left no room to join it, and the doctor was told.
        bool cut_off = true;
    };
    static QList<Recovered> recover(const QString &folder, const QStringList &only = QStringList());
    static QStringList leftovers(const QString &folder);

    bool is_recording() const { return bool(writer); }
    QString file_path() const { return path; }
    QSize frame_size() const { return size; }
    double frame_rate() const { return rate; }
    int frames_written() const { return frames; }
    // After finish: the file holds a playable video (every frame written,
    // or, after a failure, those written before it).
    bool is_whole() const { return whole; }
    // Why the recording stopped early or could not be kept: a sentence for
    // the doctor.
    QString failure() const { return failure_text; }
    // After finish: the pieces could not be joined (no room) and were kept
    // for recover() at the next start, without the recording's file: a
    // pieces' folder with no file beside it was kept so on purpose.
    bool is_kept_in_pieces() const { return kept_in_pieces; }
    // True once a write has failed; the recording takes no more frames.
    bool has_failed() const { return !failure_text.isEmpty(); }

    // The writer's size for a frame: each side rounded down to an even
    // number, at least 2.
    static QSize even_size(const QSize &frame);
    // Free space kept on the video's disk: below it the recording stops, so
    // a frame is never cut off by a full disk.
    static constexpr qint64 minimum_free_bytes = 16 * 1024 * 1024;
    // The length of a piece: at most this much is lost with a killed program.
    static constexpr double piece_seconds = 2.0;

private:
    // Converts frame to the writer's BGR frame (into bgr); false for a null
    // frame.
    bool convert(const QImage &frame);
    void encode_current();
    bool open_piece();
    // Closes the piece being written and reads it back.
    void close_piece();
    void check_free_space();
    void fail(const QString &reason);
    bool read_back_whole(const QString &file, int expected) const;
    void remove_pieces();

    std::unique_ptr<cv::VideoWriter> writer;
    cv::Mat bgr;        // the last frame, as written
    cv::Mat converted;  // scratch for a frame of another size
    QString path;
    QString folder_path;
    QStringList pieces;       // closed and read back whole
    QString piece_path;       // the one being written
    int piece_frames = 0;     // in the piece being written
    qint64 pieces_bytes = 0;  // of the closed pieces
    bool pending = false;     // claimed, not yet finished or discarded
    QSize size;
    double rate = 0;
    int frames = 0;
    bool whole = false;
    bool kept_in_pieces = false;
    QString failure_text;
};
