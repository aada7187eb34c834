#pragma once

// Drains the outbox into the database, one capture at a time in the order
// they were taken. Storing is idempotent on the capture's id, so a try
// whose answer was lost is simply tried again. An entry leaves the outbox
// only once its commit is known; a deleted one is never stored, and its row
// goes when an earlier try had stored it. Lives in the outbox's thread and
// is its only writer of entries that exist already.

#include "capture_row.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>

class CaptureJournal;

class CaptureUploader : public QObject
{
    Q_OBJECT

public:
    CaptureUploader(CaptureJournal &journal, const QString &refused_folder, QObject *parent = nullptr);

    // Pauses after a try that failed: the first, doubled after each further
    // failure up to the longest (tests shorten them).
    void set_pauses(int first_ms, int longest_ms);
    static constexpr int first_pause_ms = 1000;
    static constexpr int longest_pause_ms = 30000;

    // Something may be stored now (a new entry, the server back, the start).
    void wake();
    // The doctor deleted the capture: it is marked, and never stored.
    void discard(const QString &capture_id, int kind);

    // The capture is with the worker now.
    QString capture_in_flight() const { return in_flight; }

signals:
    // Requests to the database worker.
    void storing_capture(capture_row row, QByteArray data, QByteArray icon);
    void discarding_capture(QString capture_id);
    // Outcomes.
    void stored(capture_row row, int id, int src);
    void refused(capture_row row, QString reason, QString kept_at);
    void discarded(QString capture_id);
    // The doctor's deletion is in the journal (or the capture gone from
    // it): a kill from here on cannot bring the capture back. The entry
    // leaves the view on this word, as it comes into it on "kept".
    void discard_noted(QString capture_id);
    // The server did not take a capture (it is tried again); once until a
    // store succeeds again.
    void server_away(QString reason);
    void server_back();

public slots:
    void on_capture_stored(QString capture_id, capture_store_result result, int id, int src, QString reason);
    void on_capture_discarded(QString capture_id, bool done);

private:
    void next();
    void pause_after_failure(const QString &reason);
    void note_success();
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

    CaptureJournal &journal;
    QString refused_folder;
    QString in_flight;
    // No earlier try of the capture in flight can have reached the server.
    bool in_flight_first_reach = false;
    QTimer pause_timer;
    int first_ms = first_pause_ms;
    int longest_ms = longest_pause_ms;
    int pause_ms = first_pause_ms;
    bool away = false;
    QTimer journal_timer;
    bool journal_failing = false;
    // Deletions the journal could not take yet (capture id, kind).
    QList<QPair<QString, int>> discards_to_note;
    // Stored, but the journal could not let its entry go yet: the doctor
    // hears it stored once it has.
    struct stored_capture
    {
        capture_row row;
        int id;
        int src;
    };
    QList<stored_capture> stored_to_settle;
};
