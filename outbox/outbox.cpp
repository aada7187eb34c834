#include "outbox.h"

#include "capture_uploader.h"
#include "capture_withdrawals.h"
#include "connection_check.h"
#include "data_folder.h"
#include "data_preview_item.h"
#include "database.h"
#include "globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// A recording copied to the doctor's chosen file: once the journal (or the
// stored row) names the copy, the temporary file it was copied from goes.
// Never before: a kill in between would leave an entry naming a file that
// is gone.
void remove_replaced(const QString &former, const QString &now)
{
    if (!former.isEmpty() && QFileInfo(former).absoluteFilePath() != QFileInfo(now).absoluteFilePath()
        && QFileInfo(now).isFile())
        QFile::remove(former);
}

} // namespace

Outbox::Outbox(QObject *parent) : QObject(parent)
{
    register_capture_meta_types();
    thread.setObjectName(QStringLiteral("outbox"));
    core = new OutboxCore;
    core->moveToThread(&thread);
    direct = new DirectStore;
    direct->moveToThread(&thread);
    bool ok = bool(connect(core, &OutboxCore::kept, this, &Outbox::on_core_kept));
    ok &= bool(connect(core, &OutboxCore::not_kept, this, &Outbox::on_core_not_kept));
    ok &= bool(connect(direct, &DirectStore::stored, this, &Outbox::on_stored_directly));
    ok &= bool(connect(direct, &DirectStore::not_stored, this, &Outbox::on_not_stored_directly));
    check_connected(ok, Q_FUNC_INFO);
    thread.start();
}

Outbox::~Outbox()
{
    close();
}

void Outbox::close()
{
    if (closed)
        return;
    // What the disk refused just before the close (a recording's end the
    // journal could not take) is heard while the database can still take
    // it: told not kept now, it would be filed again by the next start from
    // the entry its beginning left.
    flush();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // A capture stored straight into the database is told by the worker's
    // answer: while the worker runs it is waited for a little, so a store
    // that committed is not told as lost.
    QElapsedTimer waited;
    waited.start();
    while (!direct_in_flight.isEmpty() && waited.elapsed() < direct_answer_wait_ms) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (!direct_in_flight.isEmpty())
            QThread::msleep(5);
    }
    // The worker may still run what is left (a server that hangs and comes
    // back): withdrawn now, no try of it commits, so "not kept" holds. One
    // whose commit had already left may be stored all the same: said so.
    QSet<QString> unconfirmed;
    for (auto asked = direct_in_flight.cbegin(); withdrawals && asked != direct_in_flight.cend(); ++asked) {
        if (!withdrawals->withdraw(asked->number, asked.key()))
            unconfirmed.insert(asked.key());
    }
    forget_unanswered_recordings();
    closed = true;
    opened = false;
    // Queued after every capture given: they reach the disk first. Queued
    // after the withdrawals too: an answer posted before them is delivered.
    OutboxCore *doomed = core;
    DirectStore *doomed_direct = direct;
    QThread *own = &thread;
    const QList<QMetaObject::Connection> links = std::exchange(database_links, {});
    QMetaObject::invokeMethod(core, [doomed, doomed_direct, own, links] {
        for (const QMetaObject::Connection &link : links)
            disconnect(link);
        delete doomed;
        delete doomed_direct;
        own->quit();
    }, Qt::QueuedConnection);
    thread.wait();
    core = nullptr;
    direct = nullptr;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Asked after the database's worker had stopped: never answered.
    const QHash<QString, direct_request> unanswered = std::exchange(direct_in_flight, {});
    for (const direct_request &asked : unanswered) {
        const capture_row &row = asked.row;
        if (left_for_next_start.contains(row.capture_id))
            continue;
        const bool perhaps_stored = unconfirmed.contains(row.capture_id);
        const QString fault = perhaps_stored
                                  ? tr("; база данных не ответила до закрытия программы, и неизвестно, сохранена ли "
                                       "запись в ней")
                                  : tr("; база данных не ответила до закрытия программы");
        emit not_kept(row, direct_fault + fault, perhaps_stored);
    }
}

void Outbox::forget_unanswered_recordings()
{
    // Told not kept by the close, their files named: the entries their
    // beginnings left go while the journal is still here. One the journal
    // cannot let go is filed by the next start, as a recording the close
    // cut off: not told lost now.
    QStringList ids;
    for (const direct_request &asked : qAsConst(direct_in_flight)) {
        if (asked.row.kind == media_video)
            ids << asked.row.capture_id;
    }
    if (!opened || ids.isEmpty())
        return;
    OutboxCore *target = core;
    QSet<QString> left;
    QMetaObject::invokeMethod(core, [target, ids, &left] {
        for (const QString &id : ids) {
            if (!target->forget_stored_recording(id, false))
                left << id;
        }
    }, Qt::BlockingQueuedConnection);
    left_for_next_start = left;
}

QString Outbox::default_folder()
{
    return QDir(data_folder_path).filePath(QStringLiteral("outbox"));
}

template <typename F> void Outbox::in_core(F f)
{
    OutboxCore *target = core;
    QMetaObject::invokeMethod(core, [target, f = std::move(f)]() mutable { f(target); }, Qt::QueuedConnection);
}

bool Outbox::open(const QString &folder, QString *fault)
{
    folder_ = folder;
    QString reason;
    bool done = false;
    OutboxCore *target = core;
    QMetaObject::invokeMethod(core, [target, folder, &reason, &done] { done = target->open(folder, &reason); },
                              Qt::BlockingQueuedConnection);
    opened = done;
    open_fault = reason;
    if (fault)
        *fault = reason;
    if (!done)
        return false;
    CaptureUploader *uploader = core->uploader();
    bool ok = bool(connect(uploader, &CaptureUploader::stored, this, &Outbox::stored));
    ok &= bool(connect(uploader, &CaptureUploader::refused, this, &Outbox::refused));
    ok &= bool(connect(uploader, &CaptureUploader::discarded, this, &Outbox::discarded));
    ok &= bool(connect(uploader, &CaptureUploader::discard_noted, this, &Outbox::discard_noted));
    ok &= bool(connect(uploader, &CaptureUploader::discard_delayed, this, &Outbox::discard_delayed));
    ok &= bool(connect(uploader, &CaptureUploader::server_away, this, &Outbox::server_away));
    ok &= bool(connect(uploader, &CaptureUploader::server_back, this, &Outbox::server_back));
    ok &= bool(connect(uploader, &CaptureUploader::capture_stuck, this, &Outbox::capture_stuck));
    check_connected(ok, Q_FUNC_INFO);
    return true;
}

void Outbox::connect_database(database *db)
{
    // What the disk does not keep is stored directly, whether the outbox
    // opened or not.
    const auto link = [this](const QMetaObject::Connection &connection) {
        database_links << connection;
        return bool(connection);
    };
    bool ok = link(connect(direct, &DirectStore::storing_capture, db, &database::store_capture));
    ok &= link(connect(db, &database::capture_stored, direct, &DirectStore::on_capture_stored));
    check_connected(ok, Q_FUNC_INFO);
    database_connected = true;
    withdrawals = db->withdrawals();
    if (!opened)
        return;
    CaptureUploader *uploader = core->uploader();
    ok = link(connect(uploader, &CaptureUploader::storing_capture, db, &database::store_capture));
    ok &= link(connect(uploader, &CaptureUploader::discarding_capture, db, &database::discard_capture));
    ok &= link(connect(db, &database::capture_stored, uploader, &CaptureUploader::on_capture_stored));
    ok &= link(connect(db, &database::capture_discarded, uploader, &CaptureUploader::on_capture_discarded));
    // The server is back: what waits is tried now, not after the pause.
    ok &= link(connect(db, &database::connection_restored, uploader, &CaptureUploader::retry_now));
    ok &= link(connect(db, &database::database_connected, uploader, &CaptureUploader::retry_now));
    check_connected(ok, Q_FUNC_INFO);
    std::shared_ptr<capture_withdrawals> marks = db->withdrawals();
    QMetaObject::invokeMethod(uploader, [uploader, marks] { uploader->set_withdrawals(marks); },
                              Qt::BlockingQueuedConnection);
}

void Outbox::set_retry_pauses(int first_ms, int longest_ms)
{
    if (!opened)
        return;
    CaptureUploader *uploader = core->uploader();
    QMetaObject::invokeMethod(uploader, [uploader, first_ms, longest_ms] { uploader->set_pauses(first_ms, longest_ms); },
                              Qt::BlockingQueuedConnection);
}

capture_row Outbox::new_row(const QString &name, const QDateTime &date_time, int kind)
{
    return new_capture_row(name, date_time, kind);
}

void Outbox::keep_picture(const capture_row &row, const shared_picture &picture)
{
    if (!opened) {
        store_directly(row, picture,
                       open_fault.isEmpty() ? tr("папка снимков на диске станции недоступна") : open_fault);
        return;
    }
    pictures_in_hand.insert(row.capture_id, picture);
    const int level = current_compression_level.load();
    in_core([row, picture, level](OutboxCore *c) { c->keep_picture(row, picture, level); });
}

void Outbox::begin_recording(const capture_row &row)
{
    recordings.insert(row.capture_id, recording_told{row, QImage(), false, QString()});
    if (opened)
        in_core([row](OutboxCore *c) { c->begin_recording(row); });
}

void Outbox::end_recording(const QString &capture_id, const QString &file_path, const QImage &icon,
                           const QString &ended_by)
{
    recording_told &recording = recordings[capture_id];
    if (recording.row.capture_id.isEmpty()) {
        recording.row = new_row(QString(), QDateTime::currentDateTime(), media_video);
        recording.row.capture_id = capture_id;
    }
    const QString former = recording.row.file_path;
    recording.former_file = former;
    // The entry and the row carry the name of the file the video is in.
    recording.row.file_path = file_path;
    recording.row.name = QFileInfo(file_path).fileName();
    recording.icon = icon;
    recording.ended = true;
    if (!opened) {
        store_recording_directly(recording,
                                 open_fault.isEmpty() ? tr("папка снимков на диске станции недоступна") : open_fault);
        return;
    }
    in_core([=](OutboxCore *c) {
        if (c->end_recording(capture_id, file_path, icon, ended_by))
            remove_replaced(former, file_path);
    });
}

void Outbox::keep_recording_in_pieces(const QString &capture_id, const QString &ended_by)
{
    // Without the journal its pieces are found by the next start all the same.
    recordings.remove(capture_id);
    if (opened)
        in_core([=](OutboxCore *c) { c->keep_recording_in_pieces(capture_id, ended_by); });
}

void Outbox::leave_recording(const QString &capture_id, const QString &file_path, const QImage &icon,
                             const QString &ended_by)
{
    if (!opened) {
        end_recording(capture_id, file_path, icon, ended_by);
        return;
    }
    recordings.remove(capture_id);
    in_core([=](OutboxCore *c) {
        // An entry the journal could not write as the recording began is
        // filed now instead.
        if (!c->keep_recording_in_pieces(capture_id, ended_by))
            c->end_recording(capture_id, file_path, icon, ended_by);
    });
}

void Outbox::drop_recording(const QString &capture_id)
{
    recordings.remove(capture_id);
    if (opened)
        in_core([=](OutboxCore *c) { c->drop_recording(capture_id); });
}

void Outbox::on_core_kept(const capture_row &row, const shared_picture &icon, const shared_picture &picture)
{
    pictures_in_hand.remove(row.capture_id);
    recordings.remove(row.capture_id);
    emit kept(row, icon, picture);
}

void Outbox::on_core_not_kept(const capture_row &row, const QString &fault)
{
    const auto picture = pictures_in_hand.find(row.capture_id);
    if (picture != pictures_in_hand.end()) {
        const shared_picture taken = picture.value();
        pictures_in_hand.erase(picture);
        store_directly(row, taken, fault);
        return;
    }
    const auto recording = recordings.find(row.capture_id);
    if (recording != recordings.end() && recording->ended) {
        store_recording_directly(recording.value(), fault);
        return;
    }
    emit not_kept(row, fault);
}

bool Outbox::can_store_directly(const capture_row &row, const QString &disk_fault)
{
    if (closed || !database_connected || !direct) {
        // The row may be a recording's own, which goes with its entry.
        const capture_row told = row;
        recordings.remove(told.capture_id);
        emit not_kept(told, disk_fault);
        return false;
    }
    direct_fault = disk_fault;
    return true;
}

void Outbox::store_directly(const capture_row &row, const shared_picture &picture, const QString &disk_fault)
{
    if (!can_store_directly(row, disk_fault))
        return;
    const int level = current_compression_level.load();
    DirectStore *target = direct;
    const quint64 request = capture_withdrawals::new_request();
    direct_in_flight.insert(row.capture_id, direct_request{row, request});
    QMetaObject::invokeMethod(
        direct,
        [target, row, picture, level, disk_fault, request] {
            target->store_picture(row, picture, level, disk_fault, request);
        },
        Qt::QueuedConnection);
}

void Outbox::store_recording_directly(const recording_told &recording, const QString &disk_fault)
{
    if (!can_store_directly(recording.row, disk_fault))
        return;
    DirectStore *target = direct;
    const capture_row row = recording.row;
    const quint64 request = capture_withdrawals::new_request();
    direct_in_flight.insert(row.capture_id, direct_request{row, request});
    const QImage icon = recording.icon;
    QMetaObject::invokeMethod(
        direct, [target, row, icon, disk_fault, request] { target->store_recording(row, icon, disk_fault, request); },
        Qt::QueuedConnection);
}

void Outbox::on_stored_directly(const capture_row &row, const shared_picture &icon, const shared_picture &picture,
                                int id, int src)
{
    direct_in_flight.remove(row.capture_id);
    stored_without_journal.insert(row.capture_id);
    const recording_told recording = recordings.take(row.capture_id);
    if (row.kind == media_video) {
        remove_replaced(recording.former_file, row.file_path);
        forget_recording_entry(row, true);
    }
    if (!disk_fault_told) {
        disk_fault_told = true;
        emit disk_not_keeping(direct_fault);
    }
    emit kept(row, icon, picture);
    emit stored(row, id, src);
}

void Outbox::on_not_stored_directly(const capture_row &row, const QString &fault)
{
    direct_in_flight.remove(row.capture_id);
    recordings.remove(row.capture_id);
    if (left_for_next_start.contains(row.capture_id))
        return; // its entry stays: the next start files it
    // Told not kept, its file named: an entry its beginning left would file
    // it again at the next start.
    forget_recording_entry(row, false);
    // A try's commit left and its answer was lost (the connection dropped
    // as the server hung); the last try did not reach the server to look.
    const bool perhaps_stored = withdrawals && withdrawals->commit_unanswered(row.capture_id);
    emit not_kept(row, perhaps_stored ? fault + tr(", и неизвестно, сохранена ли запись в базе данных") : fault,
                  perhaps_stored);
}

void Outbox::forget_recording_entry(const capture_row &row, bool stored)
{
    // Its beginning may have left an entry the end could not finish.
    if (row.kind != media_video || !opened)
        return;
    const QString capture_id = row.capture_id;
    in_core([capture_id, stored](OutboxCore *c) { c->forget_stored_recording(capture_id, stored); });
}

void Outbox::discard(const QString &capture_id, int kind)
{
    if (opened)
        in_core([=](OutboxCore *c) { c->discard(capture_id, kind); });
}

int Outbox::take_in_legacy_backups(const QString &images_folder, const QString &register_file)
{
    if (!opened)
        return 0;
    int taken = 0;
    OutboxCore *target = core;
    QMetaObject::invokeMethod(
        core, [target, images_folder, register_file, &taken] { taken = target->take_in_legacy_backups(images_folder, register_file); },
        Qt::BlockingQueuedConnection);
    return taken;
}

QList<held_capture> Outbox::held()
{
    QList<held_capture> result;
    if (!opened)
        return result;
    OutboxCore *target = core;
    QMetaObject::invokeMethod(core, [target, &result] { result = target->held(); }, Qt::BlockingQueuedConnection);
    return result;
}

void Outbox::wake()
{
    if (!opened)
        return;
    CaptureUploader *uploader = core->uploader();
    QMetaObject::invokeMethod(uploader, [uploader] { uploader->retry_now(); }, Qt::QueuedConnection);
}

void Outbox::flush()
{
    if (!core)
        return;
    QMetaObject::invokeMethod(core, [] {}, Qt::BlockingQueuedConnection);
}
