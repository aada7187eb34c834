#pragma once

// The station's outbox, as the window sees it: every capture (snapshot,
// series picture, recording, picture added from a file or the drive) is
// committed to the station's disk first, with everything its row needs,
// and stored once by the uploader, whatever happens to the server, the
// program or the disk meanwhile. Deleting a capture not yet stored marks
// it; it is never stored. Lives in the GUI thread; the work runs in a
// thread of its own, so a press never waits for the disk or the server.
// When the station's disk cannot keep a capture, it is stored straight into
// the database (the same store, the same id) and the doctor hears once that
// the disk is not keeping captures; only when neither takes it is it "not
// kept".

#include "capture_row.h"
#include "direct_store.h"
#include "outbox_core.h"

#include <QHash>

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThread>

#include <memory>

class capture_withdrawals;
class database;

class Outbox : public QObject
{
    Q_OBJECT

public:
    explicit Outbox(QObject *parent = nullptr);
    // Every capture given before is on disk when this returns.
    ~Outbox() override;
    // The same, now: what the outbox's thread still answers is delivered
    // before this returns (what was not kept is told, not dropped). Nothing
    // is taken afterwards.
    void close();

    // "outbox" in the data folder.
    static QString default_folder();
    // Opens the journal in the folder; false, with the reason, when the
    // station cannot keep captures there.
    bool open(const QString &folder, QString *fault = nullptr);
    bool is_open() const { return opened; }
    QString folder() const { return folder_; }
    void connect_database(database *db);
    void set_retry_pauses(int first_ms, int longest_ms);

    // What ended a recording the window's close stopped, as the journal
    // keeps it for the next start.
    static constexpr const char *ended_by_close = "window_closed";

    // A new capture's row: its own id, the doctor logged in now, the
    // stored format of the station's settings.
    static capture_row new_row(const QString &name, const QDateTime &date_time, int kind);

    // Answered by kept() or not_kept().
    void keep_picture(const capture_row &row, const shared_picture &picture);
    void keep_picture(const capture_row &row, const QImage &picture)
    {
        keep_picture(row, std::make_shared<const QImage>(picture));
    }
    void begin_recording(const capture_row &row);
    void end_recording(const QString &capture_id, const QString &file_path, const QImage &icon,
                       const QString &ended_by);
    void keep_recording_in_pieces(const QString &capture_id, const QString &ended_by);
    // A whole recording the window's close ended: left in the journal as
    // the close found it, so the next start files it and tells the doctor
    // what ended it (filed now when the journal cannot hold it).
    void leave_recording(const QString &capture_id, const QString &file_path, const QImage &icon,
                         const QString &ended_by);
    void drop_recording(const QString &capture_id);
    void discard(const QString &capture_id, int kind);
    // Whether the deletion of the capture's stored row holds: the outbox
    // can take its mark, or it never held the capture. While the outbox
    // cannot open, a capture an earlier run kept may wait in its journal
    // still (its store's answer lost), and would be stored again once the
    // journal is back: its deletion is not made.
    bool can_note_deletion(const QString &capture_id) const
    {
        return opened || stored_without_journal.contains(capture_id);
    }

    // Backups earlier versions left in the images folder move into the
    // outbox (once: none is left behind); how many.
    int take_in_legacy_backups(const QString &images_folder, const QString &register_file);
    // What the outbox holds (waiting captures and unfinished recordings),
    // in the order they were taken; the uploads start after it.
    QList<held_capture> held();
    // Asks the uploader to try now (the server is back).
    void wake();

    // Every capture given so far is on disk (tests, the close).
    void flush();
    // Captures stored straight into the database, their answers not yet in.
    int stores_without_disk_in_flight() const { return direct_in_flight.size(); }

signals:
    void kept(capture_row row, shared_picture icon, shared_picture picture);
    // perhaps_stored: the close left its store unanswered after its commit
    // had left, so the database may hold it all the same.
    void not_kept(capture_row row, QString fault, bool perhaps_stored = false);
    void stored(capture_row row, int id, int src);
    // Once a run, as the first capture the disk did not keep goes straight
    // to the database.
    void disk_not_keeping(QString fault);
    void refused(capture_row row, QString reason, QString kept_at);
    void discarded(QString capture_id);
    // The deletion is on the station's disk: see CaptureUploader.
    void discard_noted(QString capture_id);
    // The disk could not take the deletion yet: it is noted once it can.
    void discard_delayed(QString capture_id, QString fault);
    void server_away(QString reason);
    void server_back();
    // One capture keeps failing while the server takes others (said once).
    void capture_stuck(capture_row row, int tries, QString reason);

private:
    template <typename F> void in_core(F f);
    // A recording as the outbox was told of it, until it is kept, stored
    // or dropped: what a store without the disk needs.
    struct recording_told
    {
        capture_row row;
        QImage icon;
        bool ended = false;
        QString former_file; // the temporary file a chosen one replaces
    };
    void on_core_kept(const capture_row &row, const shared_picture &icon, const shared_picture &picture);
    void on_core_not_kept(const capture_row &row, const QString &fault);
    // The disk did not take the capture: the database is asked directly.
    void store_directly(const capture_row &row, const shared_picture &picture, const QString &disk_fault);
    void store_recording_directly(const recording_told &recording, const QString &disk_fault);
    bool can_store_directly(const capture_row &row, const QString &disk_fault);
    void on_stored_directly(const capture_row &row, const shared_picture &icon, const shared_picture &picture,
                            int id, int src);
    void on_not_stored_directly(const capture_row &row, const QString &fault);
    // A recording stored (`stored`) or told not kept without the disk:
    // the journal lets go of it.
    void forget_recording_entry(const capture_row &row, bool stored);
    // At the close, for the recordings whose direct store is unanswered.
    void forget_unanswered_recordings();

    QThread thread;
    OutboxCore *core = nullptr;           // lives in thread
    DirectStore *direct = nullptr;        // lives in thread
    // The database's signals to the objects in thread, undone by hand as
    // they go: a receiver destroyed while the worker emits to it would leave
    // its connection's slot object behind (Qt 5.15), once per close.
    QList<QMetaObject::Connection> database_links;
    bool opened = false;
    bool closed = false;
    bool database_connected = false;
    bool disk_fault_told = false;
    QString direct_fault; // why the disk did not keep the last capture stored directly
    QString folder_;
    QString open_fault;
    // Pictures handed to the disk, until it answers: a picture it does not
    // keep goes to the database from here.
    QHash<QString, shared_picture> pictures_in_hand;
    QHash<QString, recording_told> recordings;
    // Asked of the database directly, not yet answered: what the close
    // leaves unanswered is told as not kept. Each under its own request's
    // number, which the close withdraws.
    struct direct_request
    {
        capture_row row;
        quint64 number = 0;
    };
    QHash<QString, direct_request> direct_in_flight;
    // The database worker's marks: the close withdraws what it leaves
    // unanswered, so nothing told "not kept" is committed afterwards.
    std::shared_ptr<capture_withdrawals> withdrawals;
    // Captures of this run stored straight into the database: no journal
    // holds them.
    QSet<QString> stored_without_journal;
    // Recordings among those whose journal entries the close could not let
    // go: the next start files them, so they are not told as not kept.
    QSet<QString> left_for_next_start;
    // How long the close waits for the answers of direct stores.
    static constexpr int direct_answer_wait_ms = 5000;
};
