#pragma once

// Drains the outbox into the database, one capture at a time in the order
// they were taken. Storing is idempotent on the capture's id, so a try
// whose answer was lost is simply tried again. An entry leaves the outbox
// only once its commit is known; a deleted one is never stored, and its row
// goes when an earlier try had stored it. Lives in the outbox's thread and
// is its only writer of entries that exist already.

#include "capture_row.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTimer>

#include <memory>

class CaptureJournal;
class capture_withdrawals;

class CaptureUploader : public QObject
{
    Q_OBJECT

public:
    // Deletions the last run's close could not leave in the journal or on
    // a capture's file, and entries of recordings stored without it that it
    // could not let go, are taken up again from the outbox's folder.
    CaptureUploader(CaptureJournal &journal, const QString &outbox_folder, QObject *parent = nullptr);

    // Pauses after a try that failed: the first, doubled after each further
    // failure up to the longest (tests shorten them).
    void set_pauses(int first_ms, int longest_ms);
    static constexpr int first_pause_ms = 1000;
    static constexpr int longest_pause_ms = 30000;

    // A new entry waits: it is tried now, unless a pause after a failed
    // try runs (a server that is away is not asked sooner for each capture).
    void wake();
    // The server may be back (its connection restored, the start): the
    // pause ends now.
    void retry_now();

    // Where a deletion reaches the worker while it stores that capture.
    void set_withdrawals(std::shared_ptr<capture_withdrawals> marks);

    // A store or deletion the server has not answered for this long is
    // told as a server away, well before the request's own deadline
    // (tests shorten it).
    void set_answer_limit(int ms);
    static constexpr int answer_limit_ms = 5000;
    // A capture that ended in "try again" this many times, while the
    // server took other captures meanwhile, is named to the doctor once.
    static constexpr int stuck_after_tries = 5;
    // The doctor deleted the capture: it is marked, and never stored.
    void discard(const QString &capture_id, int kind);
    // The capture went without the disk (its entry could not be
    // finished): its entry goes, now or once the journal takes writes.
    // `stored`: its row was written; an entry the journal cannot let go
    // then leaves a mark, and is never offered again, nor listed.
    void forget_stored(const QString &capture_id, bool stored);
    // Stored without the disk, its entry still to go.
    bool known_as_stored(const QString &capture_id) const;

    // The program closes: a deletion the journal still cannot take leaves
    // its picture's file renamed as deleted and a mark of its own in the
    // outbox's folder, kept so by the next start.
    void close();
    // The doctor's deletion of the capture waits for the journal.
    bool deletion_waits(const QString &capture_id) const;

    // The capture is with the worker now.
    QString capture_in_flight() const { return in_flight; }

signals:
    // Requests to the database worker.
    void storing_capture(capture_row row, QByteArray data, QByteArray icon, quint64 request);
    void discarding_capture(QString capture_id);
    // Outcomes.
    void stored(capture_row row, int id, int src);
    void refused(capture_row row, QString reason, QString kept_at);
    void discarded(QString capture_id);
    // The doctor's deletion is in the journal (or the capture gone from
    // it): a kill from here on cannot bring the capture back. The entry
    // leaves the view on this word, as it comes into it on "kept".
    void discard_noted(QString capture_id);
    // The journal could not take that deletion now (a full disk): it is
    // tried again, and noted once it can be.
    void discard_delayed(QString capture_id, QString fault);
    // The server did not take a capture (it is tried again); once until a
    // store succeeds again.
    void server_away(QString reason);
    void server_back();
    // One capture keeps failing while the server takes others; it stays in
    // the outbox and is still tried, after the others.
    void capture_stuck(capture_row row, int tries, QString reason);

public slots:
    void on_capture_stored(QString capture_id, capture_store_result result, int id, int src, QString reason,
                           quint64 request);
    void on_capture_discarded(QString capture_id, bool done);

private:
    void next();
    // server_to_blame: false for a capture named stuck, which the server
    // fails alone.
    void pause_after_failure(const QString &reason, bool server_to_blame = true);
    void note_success();
    // The request for in_flight left: its answer is awaited from now.
    void await_answer(bool store);
    void on_answer_late();
    // A try of the capture ended in "try again"; false when the doctor was
    // told it is stuck (its failures say nothing of the server).
    bool note_failed_try(const capture_row &row, const QString &reason);
    int failed_tries(const QString &capture_id) const;
    // Removes the entry and the picture's file once its fate is settled;
    // false, with both left as they were, when the journal cannot take it.
    bool settle(const capture_row &row);
    // Sets the file aside and removes the entry; false, with both left as
    // they were, when the journal cannot take it.
    bool refuse(const capture_row &row, const QString &reason);
    // The doctor's deletion in the journal; false when it cannot take it.
    bool note_discard(const QString &capture_id, int kind);
    // What the journal could not take before, in its order; false while it
    // still cannot.
    bool catch_up();
    // A journal write or read failed (a full disk): tried again shortly,
    // nothing of it lost meanwhile.
    void retry_journal_later();
    // Asks the server to delete the row of a stored capture whose deletion
    // the journal could not take; false when there is none (or the worker
    // is busy).
    bool delete_unmarked_row();
    // The journal holds the deletion now, or the row it was for is gone:
    // a mark the last close left of it goes, and the doctor hears it.
    void deletion_noted(const QString &capture_id);

    CaptureJournal &journal;
    QString outbox_folder;
    QString refused_folder;
    QString in_flight;
    // No earlier try of the capture in flight can have reached the server.
    bool in_flight_first_reach = false;
    QTimer pause_timer;
    int first_ms = first_pause_ms;
    int longest_ms = longest_pause_ms;
    int pause_ms = first_pause_ms;
    bool away = false;

    QTimer answer_timer;
    bool in_flight_is_store = false;
    // The number of the store request in flight: only its own answer is
    // taken, not one of a store an earlier run of the outbox left.
    quint64 in_flight_request = 0;
    std::shared_ptr<capture_withdrawals> withdrawals;

    // Captures that ended in "try again", until their fate is settled: how
    // often, and how many stores had succeeded at the first failure.
    struct failures
    {
        int tries = 0;
        int successes_at_first = 0;
        bool told = false;
    };
    QHash<QString, failures> failures_of;
    int successes = 0;

    QTimer journal_timer;
    bool journal_failing = false;
    // Deletions the journal could not take yet (capture id, kind).
    QList<QPair<QString, int>> discards_to_note;
    // Among them, captures stored and gone from the journal: their rows
    // are deleted on the server at once instead, so that the deletion holds
    // without the journal's mark (and does not end with the program).
    QSet<QString> unmarked_row_deletions;
    // Stored, but the journal could not let its entry go yet: the doctor
    // hears it stored once it has.
    struct stored_capture
    {
        capture_row row;
        int id;
        int src;
    };
    QList<stored_capture> stored_to_settle;
    // Gone without the disk, their entries still to go.
    QStringList stored_elsewhere;
    // Among them, those whose rows were written (marked so on the disk
    // while the journal holds them).
    QSet<QString> known_stored;
};
