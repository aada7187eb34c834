#include "capture_uploader.h"

#include "capture_journal.h"
#include "connection_check.h"
#include "data_preview_item.h"
#include "picture_integrity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

CaptureUploader::CaptureUploader(CaptureJournal &journal, const QString &refused_folder, QObject *parent)
    : QObject(parent), journal(journal), refused_folder(refused_folder), pause_timer(this)
{
    register_capture_meta_types();
    pause_timer.setSingleShot(true);
    check_connected(connect(&pause_timer, &QTimer::timeout, this, &CaptureUploader::next), Q_FUNC_INFO);
}

void CaptureUploader::set_pauses(int first, int longest)
{
    first_ms = first;
    longest_ms = longest;
    pause_ms = first;
}

void CaptureUploader::wake()
{
    // The server may be back: the pause ends now.
    pause_timer.stop();
    next();
}

void CaptureUploader::discard(const QString &capture_id, int kind)
{
    const std::optional<CaptureJournal::entry> entry = journal.find(capture_id);
    if (entry && !entry->sent && in_flight != capture_id) {
        // The server never had it: it goes now, outage or not.
        settle(entry->row);
        emit discarded(capture_id);
        return;
    }
    if (entry) {
        journal.set_state(capture_id, CaptureJournal::deleted);
    } else {
        // Stored and gone from the outbox before the doctor's deletion
        // reached it: a mark of its own deletes the row, also after a restart.
        capture_row row;
        row.capture_id = capture_id;
        row.kind = kind;
        journal.add(row, QByteArray(), CaptureJournal::deleted);
        journal.set_sent(capture_id);
    }
    // A try in flight finishes first; its answer sees the mark.
    if (in_flight.isEmpty())
        next();
}

void CaptureUploader::next()
{
    if (!in_flight.isEmpty() || pause_timer.isActive())
        return;
    const QList<CaptureJournal::entry> entries = journal.entries();
    for (const CaptureJournal::entry &entry : entries) {
        if (entry.state == CaptureJournal::recording)
            continue;
        if (entry.state == CaptureJournal::deleted) {
            if (!entry.sent) {
                // Never offered to the server: nothing of it can be there.
                settle(entry.row);
                emit discarded(entry.row.capture_id);
                continue;
            }
            in_flight = entry.row.capture_id;
            emit discarding_capture(entry.row.capture_id);
            return;
        }
        QByteArray data;
        if (entry.row.kind == media_video && !QFileInfo(entry.row.file_path).isFile()) {
            // Its row would point at nothing: the doctor is told instead.
            refuse(entry.row, tr("файл видео не найден: ") + entry.row.file_path);
            continue;
        }
        if (entry.row.kind != media_video) {
            QFile file(entry.row.file_path);
            if (!file.open(QIODevice::ReadOnly)) {
                refuse(entry.row, tr("файл снимка не читается: ") + file.errorString());
                continue;
            }
            data = file.readAll();
            QImage checked;
            QString fault;
            if (!picture_integrity::decode_whole(data, &checked, &fault)) {
                refuse(entry.row, fault);
                continue;
            }
        }
        // Marked before it leaves: a kill while it is with the server
        // leaves a capture whose row may exist.
        if (!entry.sent)
            journal.set_sent(entry.row.capture_id);
        in_flight_first_reach = !entry.sent;
        in_flight = entry.row.capture_id;
        emit storing_capture(entry.row, data, entry.icon);
        return;
    }
}

void CaptureUploader::on_capture_stored(QString capture_id, capture_store_result result, int id, int src,
                                        QString reason)
{
    if (capture_id != in_flight)
        return;
    in_flight.clear();
    const std::optional<CaptureJournal::entry> entry = journal.find(capture_id);
    if (!entry) {
        next();
        return;
    }
    switch (result) {
    case capture_store_result::stored:
        note_success();
        if (entry->state == CaptureJournal::deleted) {
            // Deleted while the store was with the server: the row goes.
            in_flight = capture_id;
            emit discarding_capture(capture_id);
            return;
        }
        settle(entry->row);
        emit stored(entry->row, id, src);
        break;
    case capture_store_result::refused:
        if (entry->state == CaptureJournal::deleted) {
            settle(entry->row);
            emit discarded(capture_id);
        } else {
            refuse(entry->row, reason);
        }
        break;
    case capture_store_result::unreached:
        // Nothing left the station: deleted now, it needs no word to the server.
        if (in_flight_first_reach)
            journal.set_unsent(capture_id);
        pause_after_failure(reason);
        return;
    case capture_store_result::retry:
        pause_after_failure(reason);
        return;
    }
    next();
}

void CaptureUploader::on_capture_discarded(QString capture_id, bool done)
{
    if (capture_id != in_flight)
        return;
    in_flight.clear();
    if (!done) {
        pause_after_failure(QString());
        return;
    }
    note_success();
    if (const std::optional<CaptureJournal::entry> entry = journal.find(capture_id))
        settle(entry->row);
    emit discarded(capture_id);
    next();
}

void CaptureUploader::pause_after_failure(const QString &reason)
{
    if (!away) {
        away = true;
        emit server_away(reason);
    }
    pause_timer.start(pause_ms);
    pause_ms = qMin(pause_ms * 2, longest_ms);
}

void CaptureUploader::note_success()
{
    pause_ms = first_ms;
    if (away) {
        away = false;
        emit server_back();
    }
}

void CaptureUploader::settle(const capture_row &row)
{
    // The entry goes first: a kill between the two leaves a file nobody
    // names, which the next start clears, never an entry without its file.
    journal.remove(row.capture_id);
    if (row.kind != media_video && !row.file_path.isEmpty())
        QFile::remove(row.file_path);
}

void CaptureUploader::refuse(const capture_row &row, const QString &reason)
{
    // Offered again it would be refused again: the file is set aside where
    // the doctor finds it.
    QString kept_at;
    if (row.kind != media_video && QFile::exists(row.file_path)) {
        QDir().mkpath(refused_folder);
        const QString target = QDir(refused_folder).filePath(QFileInfo(row.file_path).fileName());
        if (QFile::rename(row.file_path, target))
            kept_at = target;
    }
    journal.remove(row.capture_id);
    emit refused(row, reason, kept_at);
}
