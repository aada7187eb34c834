#include "outbox_core.h"

#include "capture_file.h"
#include "capture_journal.h"
#include "capture_keeper.h"
#include "capture_uploader.h"
#include "data_preview_item.h"
#include "journal_recovery.h"
#include "legacy_backups.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

const bool held_types_registered = [] {
    qRegisterMetaType<held_capture>("held_capture");
    qRegisterMetaType<QList<held_capture>>("QList<held_capture>");
    qRegisterMetaType<shared_picture>("shared_picture");
    return true;
}();

QImage decoded_icon(const QByteArray &bytes)
{
    QImage icon;
    icon.loadFromData(bytes, "JPEG");
    return icon;
}

} // namespace

OutboxCore::OutboxCore(QObject *parent) : QObject(parent) {}

OutboxCore::~OutboxCore()
{
    if (uploader_)
        uploader_->close();
}

bool OutboxCore::open(const QString &folder, QString *fault)
{
    folder_ = folder;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto fail = [this, fault](const QString &reason) {
        if (fault)
            *fault = reason;
        return false;
    };
    // Pictures no journal names since the journal itself went: theirs.
    if (!journal_recovery::under_way(folder) && journal_recovery::lost(folder)) {
        QString reason;
        if (!journal_recovery::begin_without_journal(folder, &reason))
            return fail(reason);
    }
    journal_ = std::make_unique<CaptureJournal>(folder);
    QList<CaptureJournal::entry> entries;
    if (!journal_->is_open() || !journal_->entries(&entries)) {
        // A journal that cannot be read names no capture, and the files are
        // the captures: none is removed. Damaged, it is set aside and the
        // files are taken in again; otherwise the station keeps no capture
        // now, and the next start reads it again.
        if (!journal_->damaged())
            return fail(journal_->fault());
        journal_.reset();
        QString reason;
        if (!journal_recovery::set_aside(folder, &reason))
            return fail(reason);
        journal_ = std::make_unique<CaptureJournal>(folder);
        if (!journal_->is_open() || !journal_->entries(&entries))
            return fail(journal_->fault());
    }
    if (journal_recovery::under_way(folder)) {
        QString reason;
        if (!journal_recovery::take_in_files(*journal_, folder, &reason))
            return fail(reason);
    } else {
        // Files nobody names: written before a kill cut their entry, or left
        // when a kill came between an entry's end and its file's.
        QSet<QString> named;
        for (const CaptureJournal::entry &entry : qAsConst(entries)) {
            named << QFileInfo(entry.row.file_path).fileName();
            named << QFileInfo(capture_file::deleted_path(entry.row.file_path)).fileName();
        }
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"),
                                                          QStringLiteral("*.bmp"), QStringLiteral("*.part-*"),
                                                          QStringLiteral("*.deleted")},
                                                         QDir::Files);
        for (const QString &file : files) {
            if (!named.contains(file))
                capture_file::remove(QDir(folder).filePath(file));
        }
    }
    uploader_ = std::make_unique<CaptureUploader>(*journal_, folder);
    return true;
}

void OutboxCore::keep_picture(capture_row row, const shared_picture &picture, int compression_level)
{
    capture_keeper::kept_capture written =
        capture_keeper::keep_picture(*journal_, folder_, std::move(row), *picture, compression_level);
    if (!written.fault.isEmpty()) {
        emit not_kept(written.row, written.fault);
        return;
    }
    emit kept(written.row, std::make_shared<const QImage>(std::move(written.icon)), picture);
    uploader_->wake();
}

void OutboxCore::begin_recording(const capture_row &row)
{
    // Without its entry the recording is still filed as it ends: the end
    // finds none and the facade stores it straight into the database. Only
    // a kill meanwhile would leave its pieces unnamed, so it is said.
    if (!journal_->add(row, QByteArray(), CaptureJournal::recording))
        qWarning("A recording's entry could not be written as it began: %s", qUtf8Printable(journal_->fault()));
}

bool OutboxCore::end_recording(const QString &capture_id, const QString &file_path, const QImage &icon,
                               const QString &ended_by)
{
    // An entry its beginning could not write is not made here: the facade,
    // which holds the whole row, stores the recording without the disk.
    journal_->finish_recording(capture_id, file_path, capture_keeper::encoded_icon(icon), ended_by);
    CaptureJournal::entry entry;
    const bool found = journal_->find(capture_id, &entry) == CaptureJournal::lookup::found;
    if (found && entry.state == CaptureJournal::waiting)
        emit kept(entry.row, std::make_shared<const QImage>(icon), shared_picture());
    uploader_->wake();
    if (found && entry.state != CaptureJournal::recording &&
        QDir::cleanPath(entry.row.file_path) == QDir::cleanPath(QFileInfo(file_path).absoluteFilePath()))
        return true;
    // The journal could not take it: the facade stores it without the disk.
    capture_row row = found ? entry.row : capture_row();
    row.capture_id = capture_id;
    row.kind = media_video;
    row.file_path = file_path;
    emit not_kept(row, journal_->fault());
    return false;
}

bool OutboxCore::keep_recording_in_pieces(const QString &capture_id, const QString &ended_by)
{
    return journal_->set_ended_by(capture_id, ended_by) &&
           journal_->find(capture_id) == CaptureJournal::lookup::found;
}

void OutboxCore::drop_recording(const QString &capture_id)
{
    // Left behind, the entry is told at the next start as a recording that
    // was cut off, with nothing to play.
    if (!journal_->remove(capture_id))
        qWarning("An empty recording's entry could not be removed: %s", qUtf8Printable(journal_->fault()));
}

bool OutboxCore::forget_stored_recording(const QString &capture_id, bool stored)
{
    uploader_->forget_stored(capture_id, stored);
    // A journal that cannot be read is not known to hold it.
    return journal_->find(capture_id) != CaptureJournal::lookup::found;
}

void OutboxCore::discard(const QString &capture_id, int kind)
{
    uploader_->discard(capture_id, kind);
}

int OutboxCore::take_in_legacy_backups(const QString &images_folder, const QString &register_file)
{
    const int taken = legacy_backups::take_in(*journal_, folder_, images_folder, register_file);
    if (taken > 0)
        uploader_->wake();
    return taken;
}

QList<held_capture> OutboxCore::held(bool *read)
{
    QList<held_capture> result;
    QList<CaptureJournal::entry> entries;
    const bool whole = journal_->entries(&entries);
    if (read)
        *read = whole;
    if (!whole)
        qWarning("The outbox's journal cannot be read now: %s", qUtf8Printable(journal_->fault()));
    for (const CaptureJournal::entry &entry : qAsConst(entries)) {
        if (entry.state == CaptureJournal::deleted ||
            capture_file::is_marked_deleted(entry.row.file_path, entry.row.kind == media_video) ||
            uploader_->deletion_waits(entry.row.capture_id) || uploader_->known_as_stored(entry.row.capture_id))
            continue;
        held_capture capture;
        capture.row = entry.row;
        capture.icon = decoded_icon(entry.icon);
        capture.recording = entry.state == CaptureJournal::recording;
        capture.ended_by = entry.ended_by;
        result << capture;
    }
    return result;
}
