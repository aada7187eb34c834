#include "capture_uploader.h"

#include "capture_file.h"
#include "capture_journal.h"
#include "capture_withdrawals.h"
#include "connection_check.h"
#include "data_preview_item.h"
#include "outbox_marks.h"
#include "picture_integrity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Matches a waiting deletion (capture id, kind) of the capture.
auto of_capture(const QString &capture_id)
{
    return [&capture_id](const QPair<QString, int> &deletion) { return deletion.first == capture_id; };
}

} // namespace

CaptureUploader::CaptureUploader(CaptureJournal &journal, const QString &outbox_folder, QObject *parent)
    : QObject(parent), journal(journal), outbox_folder(outbox_folder),
      refused_folder(QDir(outbox_folder).filePath(QStringLiteral("refused"))), pause_timer(this), answer_timer(this)
{
    register_capture_meta_types();
    // Ahead of anything stored: the first try notes them before it.
    for (const outbox_marks::mark &mark : outbox_marks::in(outbox_folder, outbox_marks::meaning::deletion))
        discards_to_note << qMakePair(mark.capture_id, mark.kind);
    for (const outbox_marks::mark &mark : outbox_marks::in(outbox_folder, outbox_marks::meaning::store)) {
        stored_elsewhere << mark.capture_id;
        known_stored.insert(mark.capture_id);
    }
    pause_timer.setSingleShot(true);
    answer_timer.setSingleShot(true);
    answer_timer.setInterval(answer_limit_ms);
    journal_timer.setSingleShot(true);
    bool ok = bool(connect(&pause_timer, &QTimer::timeout, this, &CaptureUploader::next));
    ok &= bool(connect(&answer_timer, &QTimer::timeout, this, &CaptureUploader::on_answer_late));
    ok &= bool(connect(&journal_timer, &QTimer::timeout, this, [this] {
        if (catch_up()) {
            next();
        } else {
            retry_journal_later();
            delete_unmarked_row();
        }
    }));
    check_connected(ok, Q_FUNC_INFO);
}

void CaptureUploader::set_pauses(int first, int longest)
{
    first_ms = first;
    longest_ms = longest;
    pause_ms = first;
}

void CaptureUploader::set_answer_limit(int ms)
{
    answer_timer.setInterval(qMax(1, ms));
}

void CaptureUploader::set_withdrawals(std::shared_ptr<capture_withdrawals> marks)
{
    withdrawals = std::move(marks);
}

void CaptureUploader::wake()
{
    // During a pause the server was away a moment ago: the pause's end
    // tries again, with this capture among the others.
    next();
}

void CaptureUploader::retry_now()
{
    // The server may be back: the pause ends now.
    pause_timer.stop();
    next();
}

void CaptureUploader::discard(const QString &capture_id, int kind)
{
    // Its store may hold the worker on a server that stopped answering:
    // the worker learns it past its queue, and commits nothing of it.
    if (in_flight == capture_id && in_flight_is_store && withdrawals)
        withdrawals->withdraw(in_flight_request, capture_id);
    // Noted with any deletion the journal could not take yet.
    discards_to_note << qMakePair(capture_id, kind);
    if (!catch_up()) {
        if (deletion_waits(capture_id))
            emit discard_delayed(capture_id, journal.fault());
        retry_journal_later();
        delete_unmarked_row();
        return;
    }
    // A try in flight finishes first; its answer sees the mark.
    if (in_flight.isEmpty())
        next();
}

void CaptureUploader::forget_stored(const QString &capture_id, bool stored)
{
    stored_elsewhere << capture_id;
    if (stored)
        known_stored.insert(capture_id);
    if (catch_up())
        return;
    retry_journal_later();
    // Left in the journal until the next start, the entry would be offered
    // there as a recording the close cut off, and its row written again
    // though the doctor may have deleted it meanwhile. The mark needs no
    // room for data, and holds at once, also against a kill.
    if (stored && !outbox_marks::put(outbox_folder, outbox_marks::meaning::store, capture_id, media_video))
        qWarning("A stored recording's entry waits for the journal, unmarked: %s", qUtf8Printable(capture_id));
}

bool CaptureUploader::known_as_stored(const QString &capture_id) const
{
    return known_stored.contains(capture_id);
}

bool CaptureUploader::note_discard(const QString &capture_id, int kind)
{
    CaptureJournal::entry entry;
    switch (journal.find(capture_id, &entry)) {
    case CaptureJournal::lookup::failed:
        return false;
    case CaptureJournal::lookup::found:
        if (!entry.sent && in_flight != capture_id) {
            // The server never had it: it goes now, outage or not.
            if (!settle(entry.row))
                return false;
            emit discarded(capture_id);
            return true;
        }
        if (!journal.set_state(capture_id, CaptureJournal::deleted))
            return false;
        // Stored and waiting for its entry to go: its row goes instead.
        for (int i = stored_to_settle.size() - 1; i >= 0; --i) {
            if (stored_to_settle.at(i).row.capture_id == capture_id)
                stored_to_settle.removeAt(i);
        }
        return true;
    case CaptureJournal::lookup::absent:
        break;
    }
    // Stored and gone from the outbox before the doctor's deletion reached
    // it: a mark of its own deletes the row, also after a restart. One
    // commit: a mark not yet known as sent would be settled as never
    // offered to the server, and the row would stay.
    capture_row row;
    row.capture_id = capture_id;
    row.kind = kind;
    if (journal.add(row, QByteArray(), CaptureJournal::deleted, true)) {
        unmarked_row_deletions.remove(capture_id);
        return true;
    }
    unmarked_row_deletions.insert(capture_id);
    return false;
}

bool CaptureUploader::delete_unmarked_row()
{
    if (!in_flight.isEmpty() || pause_timer.isActive())
        return false;
    for (const QPair<QString, int> &discard : qAsConst(discards_to_note)) {
        if (!unmarked_row_deletions.contains(discard.first))
            continue;
        in_flight = discard.first;
        emit discarding_capture(discard.first);
        await_answer(false);
        return true;
    }
    return false;
}

bool CaptureUploader::catch_up()
{
    // Each deletion on its own: one the journal cannot take yet holds back
    // no other, so that a stored capture's row behind it goes at once.
    bool noted_all = true;
    for (int i = 0; i < discards_to_note.size();) {
        const QPair<QString, int> discard = discards_to_note.at(i);
        if (!note_discard(discard.first, discard.second)) {
            noted_all = false;
            ++i;
            continue;
        }
        discards_to_note.removeAt(i);
        deletion_noted(discard.first);
    }
    if (!noted_all)
        return false;
    while (!stored_to_settle.isEmpty()) {
        const stored_capture capture = stored_to_settle.first();
        if (!settle(capture.row))
            return false;
        stored_to_settle.removeFirst();
        emit stored(capture.row, capture.id, capture.src);
    }
    // Left behind, such an entry would be told at the next start as a
    // recording the close cut off, and offered again.
    while (!stored_elsewhere.isEmpty()) {
        const QString capture_id = stored_elsewhere.first();
        if (!journal.remove(capture_id))
            return false;
        stored_elsewhere.removeFirst();
        if (known_stored.remove(capture_id) &&
            !outbox_marks::remove(outbox_folder, outbox_marks::meaning::store, capture_id))
            qWarning("A stored recording's mark stays until the next start: %s", qUtf8Printable(capture_id));
    }
    return true;
}

void CaptureUploader::retry_journal_later()
{
    if (!journal_failing) {
        journal_failing = true;
        qWarning("The outbox's journal cannot be written or read now; tried again shortly: %s",
                 qUtf8Printable(journal.fault()));
    }
    if (!journal_timer.isActive())
        journal_timer.start(first_ms);
}

void CaptureUploader::next()
{
    if (!in_flight.isEmpty() || pause_timer.isActive())
        return;
    if (!catch_up()) {
        retry_journal_later();
        delete_unmarked_row();
        return;
    }
    // A journal that cannot be read is not an empty one: nothing is
    // decided on it, and it is read again shortly.
    QList<CaptureJournal::entry> entries;
    if (!journal.entries(&entries)) {
        retry_journal_later();
        return;
    }
    journal_failing = false;
    // A capture that failed goes after those that did not: one the server
    // keeps failing never holds the later ones.
    if (!failures_of.isEmpty())
        std::stable_sort(entries.begin(), entries.end(),
                         [this](const CaptureJournal::entry &a, const CaptureJournal::entry &b) {
                             return failed_tries(a.row.capture_id) < failed_tries(b.row.capture_id);
                         });
    for (const CaptureJournal::entry &entry : entries) {
        if (entry.state == CaptureJournal::recording)
            continue;
        // A file marked at a close whose journal could not take the
        // doctor's deletion: deleted as if the journal said so.
        if (entry.state == CaptureJournal::deleted ||
            capture_file::is_marked_deleted(entry.row.file_path, entry.row.kind == media_video)) {
            if (!entry.sent) {
                // Never offered to the server: nothing of it can be there.
                if (!settle(entry.row)) {
                    retry_journal_later();
                    return;
                }
                emit discarded(entry.row.capture_id);
                continue;
            }
            in_flight = entry.row.capture_id;
            emit discarding_capture(entry.row.capture_id);
            await_answer(false);
            return;
        }
        QByteArray data;
        if (entry.row.kind == media_video && !QFileInfo(entry.row.file_path).isFile()) {
            // Its row would point at nothing: the doctor is told instead.
            if (!refuse(entry.row, tr("файл видео не найден: ") + entry.row.file_path)) {
                retry_journal_later();
                return;
            }
            continue;
        }
        if (entry.row.kind != media_video) {
            QFile file(entry.row.file_path);
            if (!file.open(QIODevice::ReadOnly)) {
                if (!refuse(entry.row, tr("файл снимка не читается: ") + file.errorString())) {
                    retry_journal_later();
                    return;
                }
                continue;
            }
            data = file.readAll();
            QImage checked;
            QString fault;
            if (!picture_integrity::decode_whole(data, &checked, &fault)) {
                if (!refuse(entry.row, fault)) {
                    retry_journal_later();
                    return;
                }
                continue;
            }
        }
        // Marked before it leaves: a kill while it is with the server
        // leaves a capture whose row may exist. Unmarked, it does not leave.
        if (!entry.sent && !journal.set_sent(entry.row.capture_id)) {
            retry_journal_later();
            return;
        }
        in_flight_first_reach = !entry.sent;
        in_flight = entry.row.capture_id;
        in_flight_request = capture_withdrawals::new_request();
        emit storing_capture(entry.row, data, entry.icon, in_flight_request);
        await_answer(true);
        return;
    }
    // Nothing waits on the server now (what waited was deleted, say): the
    // outage the doctor heard of has nothing left in it, and a capture
    // that meets a server not answering later is told again.
    away = false;
}

void CaptureUploader::await_answer(bool store)
{
    in_flight_is_store = store;
    answer_timer.start();
}

void CaptureUploader::on_answer_late()
{
    // The worker holds the request still: a server that stopped answering
    // ends it only at the request's deadline, and the doctor hears now.
    if (in_flight.isEmpty() || away)
        return;
    away = true;
    emit server_away(tr("сервер базы данных не ответил за %1 с").arg(answer_timer.interval() / 1000.0));
}

bool CaptureUploader::note_failed_try(const capture_row &row, const QString &reason)
{
    failures &count = failures_of[row.capture_id];
    if (count.tries == 0)
        count.successes_at_first = successes;
    ++count.tries;
    if (!count.told && count.tries >= stuck_after_tries && successes > count.successes_at_first) {
        count.told = true;
        emit capture_stuck(row, count.tries, reason);
    }
    return !count.told;
}

int CaptureUploader::failed_tries(const QString &capture_id) const
{
    const auto found = failures_of.constFind(capture_id);
    return found == failures_of.constEnd() ? 0 : found->tries;
}

void CaptureUploader::on_capture_stored(QString capture_id, capture_store_result result, int id, int src,
                                        QString reason, quint64 request)
{
    if (capture_id != in_flight || !in_flight_is_store || request != in_flight_request)
        return;
    in_flight.clear();
    answer_timer.stop();
    CaptureJournal::entry found;
    const CaptureJournal::lookup lookup = journal.find(capture_id, &found);
    if (lookup == CaptureJournal::lookup::failed) {
        // Whether it was deleted meanwhile is not known: its entry stays,
        // and the next try (found by its id) answers again.
        retry_journal_later();
        return;
    }
    if (lookup == CaptureJournal::lookup::absent) {
        next();
        return;
    }
    const CaptureJournal::entry *entry = &found;
    if (result != capture_store_result::retry && result != capture_store_result::unreached)
        failures_of.remove(capture_id);
    switch (result) {
    case capture_store_result::stored:
        note_success();
        if (entry->state == CaptureJournal::deleted) {
            // Deleted while the store was with the server: the row goes.
            in_flight = capture_id;
            emit discarding_capture(capture_id);
            await_answer(false);
            return;
        }
        if (!settle(entry->row)) {
            // Stored: said so once its entry has gone, not refused later
            // for a file taken away too early.
            stored_to_settle << stored_capture{entry->row, id, src};
            retry_journal_later();
            return;
        }
        emit stored(entry->row, id, src);
        break;
    case capture_store_result::refused:
        if (entry->state == CaptureJournal::deleted) {
            if (!settle(entry->row)) {
                retry_journal_later();
                return;
            }
            emit discarded(capture_id);
        } else if (!refuse(entry->row, reason)) {
            retry_journal_later();
            return;
        }
        break;
    case capture_store_result::withdrawn:
        if (in_flight_first_reach) {
            // Its first try, rolled back: nothing of it is on the server.
            if (!settle(entry->row)) {
                retry_journal_later();
                return;
            }
            emit discarded(capture_id);
            break;
        }
        // An earlier try may have stored it: the row's deletion goes next.
        in_flight = capture_id;
        emit discarding_capture(capture_id);
        await_answer(false);
        return;
    case capture_store_result::unreached:
        // Nothing left the station: deleted now, it needs no word to the
        // server. Left marked when the journal cannot take it, which only
        // costs a needless word should it be deleted.
        if (in_flight_first_reach && !journal.set_unsent(capture_id))
            qWarning("A capture stays marked as offered to the server: %s", qUtf8Printable(journal.fault()));
        pause_after_failure(reason);
        return;
    case capture_store_result::retry:
        pause_after_failure(reason, note_failed_try(entry->row, reason));
        return;
    }
    next();
}

void CaptureUploader::on_capture_discarded(QString capture_id, bool done)
{
    if (capture_id != in_flight || in_flight_is_store)
        return;
    in_flight.clear();
    answer_timer.stop();
    if (!done) {
        pause_after_failure(QString());
        return;
    }
    failures_of.remove(capture_id);
    note_success();
    if (unmarked_row_deletions.remove(capture_id)) {
        // Its row is gone and the journal never held it again: the
        // deletion holds without the mark it could not take.
        const auto waiting = std::find_if(discards_to_note.begin(), discards_to_note.end(), of_capture(capture_id));
        if (waiting != discards_to_note.end()) {
            discards_to_note.erase(waiting);
            deletion_noted(capture_id);
        }
    }
    CaptureJournal::entry entry;
    const CaptureJournal::lookup lookup = journal.find(capture_id, &entry);
    // Its entry stays until it can go: the row's deletion is asked again
    // then, which finds nothing to delete.
    if (lookup == CaptureJournal::lookup::failed ||
        (lookup == CaptureJournal::lookup::found && !settle(entry.row))) {
        retry_journal_later();
        return;
    }
    emit discarded(capture_id);
    next();
}

void CaptureUploader::pause_after_failure(const QString &reason, bool server_to_blame)
{
    if (!away && server_to_blame) {
        away = true;
        emit server_away(reason);
    }
    pause_timer.start(pause_ms);
    pause_ms = qMin(pause_ms * 2, longest_ms);
}

void CaptureUploader::note_success()
{
    ++successes;
    pause_ms = first_ms;
    if (away) {
        away = false;
        emit server_back();
    }
}

bool CaptureUploader::settle(const capture_row &row)
{
    // The entry goes first: a kill between the two leaves a file nobody
    // names, which the next start clears, never an entry without its file.
    // An entry the journal cannot let go keeps its file.
    if (!journal.remove(row.capture_id))
        return false;
    if (row.kind != media_video && !row.file_path.isEmpty() && !capture_file::remove(row.file_path))
        qWarning("A stored capture's file stays until the next start: %s", qUtf8Printable(row.file_path));
    if (capture_file::is_marked_deleted(row.file_path, row.kind == media_video) &&
        !capture_file::remove(capture_file::deleted_path(row.file_path)))
        qWarning("A deleted capture's file stays until the next start: %s", qUtf8Printable(row.file_path));
    return true;
}

void CaptureUploader::close()
{
    // Left in memory, the doctor's deletion would end with the program and
    // the next start would store the capture. Its file is marked deleted
    // instead (the picture's renamed, an empty mark beside the recording's:
    // neither needs room for data), so that nothing is stored or taken in
    // again from it. A mark of the capture's own in the outbox's folder
    // holds the deletion itself: it outlasts a journal damaged meanwhile,
    // and stands for a capture with no file of the outbox's to mark
    // (stored and gone from the journal, or the journal unreadable). The
    // next start takes it up as the doctor's deletion again.
    for (const QPair<QString, int> &discard : qAsConst(discards_to_note)) {
        CaptureJournal::entry entry;
        const CaptureJournal::lookup lookup = journal.find(discard.first, &entry);
        const bool recording = entry.row.kind == media_video;
        bool marked = lookup == CaptureJournal::lookup::found && !entry.row.file_path.isEmpty() &&
                      (capture_file::is_marked_deleted(entry.row.file_path, recording) ||
                       capture_file::mark_deleted(entry.row.file_path, recording));
        marked = outbox_marks::put(outbox_folder, outbox_marks::meaning::deletion, discard.first, discard.second) || marked;
        if (!marked)
            qWarning("A deletion the outbox's journal could not take ends with the program: %s",
                     qUtf8Printable(discard.first));
    }
}

bool CaptureUploader::deletion_waits(const QString &capture_id) const
{
    return std::any_of(discards_to_note.cbegin(), discards_to_note.cend(), of_capture(capture_id));
}

void CaptureUploader::deletion_noted(const QString &capture_id)
{
    // Left, it would only ask the server once more at the next start.
    if (!outbox_marks::remove(outbox_folder, outbox_marks::meaning::deletion, capture_id))
        qWarning("A deletion's mark stays until the next start: %s", qUtf8Printable(capture_id));
    emit discard_noted(capture_id);
}

bool CaptureUploader::refuse(const capture_row &row, const QString &reason)
{
    // Offered again it would be refused again: the file is set aside where
    // the doctor finds it.
    QString kept_at;
    const QString target = QDir(refused_folder).filePath(QFileInfo(row.file_path).fileName());
    if (row.kind != media_video && QFile::exists(row.file_path)) {
        QDir().mkpath(refused_folder);
        if (QFile::rename(row.file_path, target))
            kept_at = target;
    } else if (row.kind != media_video && !row.file_path.isEmpty() && QFile::exists(target)) {
        // Set aside by an earlier try whose entry could not go.
        kept_at = target;
    }
    if (!journal.remove(row.capture_id)) {
        // The entry stays as it was, with its file where it names it.
        if (!kept_at.isEmpty() && QFile::rename(kept_at, row.file_path))
            kept_at.clear();
        return false;
    }
    emit refused(row, reason, kept_at);
    return true;
}
