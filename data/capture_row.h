#pragma once

// One capture as the station's outbox keeps it until the database holds it:
// everything its row needs, and the id unique to this capture that makes
// storing it idempotent. Travels by value between the outbox and the worker.

#include <QDateTime>
#include <QMetaType>
#include <QString>

struct capture_row
{
    QString capture_id;  // a UUID, the same in the journal and in the stored row
    int kind = 0;        // media_picture or media_video
    QString name;        // the gallery name, also the stored row's name
    QDateTime date_time; // when it was taken
    int act_id = -1;     // the study it belongs to, -1 for none
    int act_src = -1;
    int serie_id = -1;   // -1 for a single picture
    int doctor_id = -1;  // who took it
    int doctor_src = -1;
    QString description;
    QString format;      // the picture's stored format ("JPEG" or "PNG"), for the part count
    QString file_path;   // the picture's outbox file, or the recording's video file
};

Q_DECLARE_METATYPE(capture_row)

// How a store of a capture ended.
enum class capture_store_result {
    stored,    // the row is committed (now or by an earlier try)
    unreached, // the server could not be reached: nothing of it was sent
    retry,     // lost connection, deadline, lock, busy server: try again later
    refused,   // the server said no to this capture: it would say the same again
    withdrawn, // deleted by the doctor before the commit left: nothing of this try was committed
};
Q_DECLARE_METATYPE(capture_store_result)

// A new capture's row: its own id, the doctor logged in now, the stored
// format of the station's settings.
capture_row new_capture_row(const QString &name, const QDateTime &date_time, int kind);

// Registers the types above (idempotent).
void register_capture_meta_types();
