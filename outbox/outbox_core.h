#pragma once

// The outbox's side in its own thread: the journal, the uploader, and the
// keeping of pictures and recordings. Reached only through queued calls of
// the Outbox facade; what happens is told by its signals.

#include "capture_row.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <memory>

// A picture handed between threads: one QImage the threads share through
// the pointer, whose count of owners the thread checks can follow (a QImage
// copied into each thread counts its owners where they cannot).
using shared_picture = std::shared_ptr<const QImage>;
Q_DECLARE_METATYPE(shared_picture)

class CaptureJournal;
class CaptureUploader;

// A capture the outbox holds at a start: waiting to be stored, or a
// recording the last run left unfinished.
struct held_capture
{
    capture_row row;
    QImage icon;
    bool recording = false;   // pieces left by an unfinished recording
    QString ended_by;         // what ended that recording (empty: the program was killed)
};
Q_DECLARE_METATYPE(held_capture)
Q_DECLARE_METATYPE(QList<held_capture>)

class OutboxCore : public QObject
{
    Q_OBJECT

public:
    explicit OutboxCore(QObject *parent = nullptr);
    ~OutboxCore() override;

    // In the outbox's thread, before anything else. A damaged journal is
    // set aside and the outbox's files are taken in again (the doctor is
    // told once); a journal that cannot be read for another reason leaves
    // every file where it is and the outbox closed.
    bool open(const QString &folder, QString *fault);
    CaptureUploader *uploader() const { return uploader_.get(); }

    void keep_picture(capture_row row, const shared_picture &picture, int compression_level);
    void begin_recording(const capture_row &row);
    // The recording's file is whole: it waits to be stored, with the icon.
    // True when the journal names the file now; otherwise not_kept.
    bool end_recording(const QString &capture_id, const QString &file_path, const QImage &icon,
                       const QString &ended_by);
    // The recording could not be joined (no room): its pieces wait for the
    // next start, which is told what ended it. False when the journal holds
    // no entry of it.
    bool keep_recording_in_pieces(const QString &capture_id, const QString &ended_by);
    // A recording with nothing that plays: its entry goes.
    void drop_recording(const QString &capture_id);
    // A recording the journal could not finish was stored without it
    // (`stored`), or told not kept: its entry goes. False while the journal
    // still holds it (it goes once the journal takes writes again).
    bool forget_stored_recording(const QString &capture_id, bool stored);
    void discard(const QString &capture_id, int kind);
    // Backups of earlier versions move into the outbox; how many.
    int take_in_legacy_backups(const QString &images_folder, const QString &register_file);
    // What the outbox holds now; then the uploads start. `read` (when
    // given) is false when the journal could not be read whole: the list
    // then holds only what was read.
    QList<held_capture> held(bool *read = nullptr);

signals:
    void kept(capture_row row, shared_picture icon, shared_picture picture);
    void not_kept(capture_row row, QString fault);

private:
    std::unique_ptr<CaptureJournal> journal_;
    std::unique_ptr<CaptureUploader> uploader_;
    QString folder_;
};
