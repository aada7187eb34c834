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

Outbox::Outbox(QObject *parent) : QObject(parent)
{
    register_capture_meta_types();
    thread.setObjectName(QStringLiteral("outbox"));
    core = new OutboxCore;
    core->moveToThread(&thread);
    bool ok = bool(connect(core, &OutboxCore::kept, this, &Outbox::kept));
    ok &= bool(connect(core, &OutboxCore::not_kept, this, &Outbox::not_kept));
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
    closed = true;
    opened = false;
    // Queued after every capture given: they reach the disk first.
    OutboxCore *doomed = core;
    QThread *own = &thread;
    QMetaObject::invokeMethod(core, [doomed, own] {
        delete doomed;
        own->quit();
    }, Qt::QueuedConnection);
    thread.wait();
    core = nullptr;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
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
    if (!opened)
        return;
    CaptureUploader *uploader = core->uploader();
    bool ok = bool(connect(uploader, &CaptureUploader::storing_capture, db, &database::store_capture));
    ok &= bool(connect(uploader, &CaptureUploader::discarding_capture, db, &database::discard_capture));
    ok &= bool(connect(db, &database::capture_stored, uploader, &CaptureUploader::on_capture_stored));
    ok &= bool(connect(db, &database::capture_discarded, uploader, &CaptureUploader::on_capture_discarded));
    // The server is back: what waits is tried now, not after the pause.
    ok &= bool(connect(db, &database::connection_restored, uploader, &CaptureUploader::retry_now));
    ok &= bool(connect(db, &database::database_connected, uploader, &CaptureUploader::retry_now));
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
        emit not_kept(row, tr("папка снимков на диске станции недоступна"));
        return;
    }
    const int level = current_compression_level.load();
    in_core([row, picture, level](OutboxCore *c) { c->keep_picture(row, picture, level); });
}

void Outbox::begin_recording(const capture_row &row)
{
    if (opened)
        in_core([row](OutboxCore *c) { c->begin_recording(row); });
}

void Outbox::end_recording(const QString &capture_id, const QString &file_path, const QImage &icon,
                           const QString &ended_by)
{
    if (opened)
        in_core([=](OutboxCore *c) { c->end_recording(capture_id, file_path, icon, ended_by); });
}

void Outbox::keep_recording_in_pieces(const QString &capture_id, const QString &ended_by)
{
    if (opened)
        in_core([=](OutboxCore *c) { c->keep_recording_in_pieces(capture_id, ended_by); });
}

void Outbox::drop_recording(const QString &capture_id)
{
    if (opened)
        in_core([=](OutboxCore *c) { c->drop_recording(capture_id); });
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
