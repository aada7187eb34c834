#pragma once

#include "capture_row.h"
#include "outbox_core.h"

#include <QImage>
#include <QObject>

class MediaGallery;
class Outbox;

// The station's outbox as the gallery shows it and the doctor hears it:
// every capture kept is filed at once, becomes its stored row once the
// uploader has committed it, and goes for good when it was deleted; every
// message says what became of the capture.
class OutboxGallery : public QObject
{
    Q_OBJECT

public:
    OutboxGallery(Outbox &outbox, MediaGallery &gallery, QObject *parent = nullptr);

    // Files the captures the outbox holds since an earlier run.
    void file_held(const QList<held_capture> &held);
    // From here on what must be said is printed and said at the next start.
    void begin_close() { closing = true; }

signals:
    // A series number the outbox holds captures of (held since an earlier
    // run or kept now): no other series may take it.
    void serie_in_use(int serie_id);
    // A short notice for the toast: nothing modal stands between the
    // snapshot key and the camera.
    void notice(const QString &text);
    // A report that needs the doctor's attention (a box, or a note for the
    // next start while the window closes).
    void warning(const QString &header, const QString &text);

private:
    void note_serie(const capture_row &row);
    void on_not_kept(const capture_row &row, const QString &fault, bool perhaps_stored);
    void on_refused(const capture_row &row, const QString &reason, const QString &kept_at);

    Outbox &outbox;
    MediaGallery &gallery;
    bool closing = false;
};
