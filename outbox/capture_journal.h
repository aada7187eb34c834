#pragma once

// The outbox's journal: every capture the station keeps on disk until the
// database holds it, with all its stored row needs. A transactional store
// (SQLite, write-ahead log, every commit synced to disk), so an entry the
// journal said it took survives a kill at any instruction or a power cut.
// Used in one thread only (the outbox's).

#include "capture_row.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class CaptureJournal
{
public:
    enum state {
        recording = 0, // a recording still being made (or cut off before it was joined)
        waiting = 1,   // on disk whole, to be stored
        deleted = 2,   // the doctor deleted it: never stored, its row (if any) goes
    };
    // What ended a recording, as the next start tells it.
    static constexpr const char *ended_finished = "finished";
    static constexpr const char *ended_disk_full = "disk_full";

    struct entry
    {
        capture_row row;
        int state = waiting;
        QString ended_by;  // recordings: empty while it runs (or when a kill cut it)
        QByteArray icon;   // the encoded icon (JPEG) its row gets
        bool sent = false; // a store was asked for it at least once, in this run or an earlier one
    };

    // Opens (creating) "journal.sqlite" in the folder.
    explicit CaptureJournal(const QString &folder);
    ~CaptureJournal();
    CaptureJournal(const CaptureJournal &) = delete;
    CaptureJournal &operator=(const CaptureJournal &) = delete;

    bool is_open() const { return open_; }
    // The last failure in the doctor's words.
    QString fault() const { return fault_; }

    bool add(const capture_row &row, const QByteArray &icon, int state);
    bool set_state(const QString &capture_id, int state);
    bool set_ended_by(const QString &capture_id, const QString &ended_by);
    bool set_file(const QString &capture_id, const QString &file_path);
    bool set_sent(const QString &capture_id);
    bool set_unsent(const QString &capture_id);
    // A recording's file is whole: one commit gives it its file (and the
    // file's name as its name), icon and end, and makes it wait to be stored (a deleted one stays deleted).
    bool finish_recording(const QString &capture_id, const QString &file_path, const QByteArray &icon,
                          const QString &ended_by);
    bool remove(const QString &capture_id);
    std::optional<entry> find(const QString &capture_id);
    // Every entry, in the order the captures were taken.
    QList<entry> entries();

private:
    bool exec(const QString &sql, const QVariantList &values);

    QString connection_name_;
    bool open_ = false;
    QString fault_;
};
