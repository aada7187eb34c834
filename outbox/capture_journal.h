#pragma once

// The outbox's journal: every capture the station keeps on disk until the
// database holds it, with all its stored row needs. A transactional store
// (SQLite, write-ahead log, every commit synced to disk), so an entry the
// journal said it took survives a kill at any instruction or a power cut.
// Used in one thread only (the outbox's).
//
// A read that fails is told apart from an empty answer: the outbox never
// takes a journal it cannot read for one that holds nothing.

#include "capture_row.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QSqlQuery;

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
    // The journal's file in the outbox folder.
    static constexpr const char *file_name = "journal.sqlite";

    struct entry
    {
        capture_row row;
        int state = waiting;
        QString ended_by;  // recordings: empty while it runs (or when a kill cut it)
        QByteArray icon;   // the encoded icon (JPEG) its row gets
        bool sent = false; // a store was asked for it at least once, in this run or an earlier one
    };

    // What a look-up found.
    enum class lookup {
        found,
        absent, // the journal was read: it holds no such entry
        failed, // the journal could not be read: nothing is known
    };

    // Opens (creating) the journal in the folder.
    explicit CaptureJournal(const QString &folder);
    ~CaptureJournal();
    CaptureJournal(const CaptureJournal &) = delete;
    CaptureJournal &operator=(const CaptureJournal &) = delete;

    bool is_open() const { return open_; }
    // The last failure in the doctor's words.
    QString fault() const { return fault_; }
    // The last failure came from a damaged file (a bad sector, a file that
    // is no journal), not from a disk that is full or away for a moment.
    bool damaged();

    // `sent`: a store may have reached the server already (a deletion mark
    // for a stored capture is one commit, never a mark and a later flag).
    bool add(const capture_row &row, const QByteArray &icon, int state, bool sent = false);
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
    lookup find(const QString &capture_id, entry *found = nullptr);
    // Every entry, in the order the captures were taken. False when the
    // read failed: `all` then holds only what was read before the failure.
    bool entries(QList<entry> *all);

private:
    bool exec(const QString &sql, const QVariantList &values);
    void note_failure(const QString &text, int native_code);
    // Files are named relative to the outbox folder when they lie in the
    // folder that holds it (the data folder), so a data folder moved whole
    // keeps its captures; anything else keeps its absolute path.
    QString stored_path(const QString &path) const;
    QString resolved_path(const QString &stored, int kind) const;
    entry entry_of(const QSqlQuery &query) const;

    QString folder_;
    QString connection_name_;
    bool open_ = false;
    QString fault_;
    int native_code_ = 0;
};
