#include "outbox_core.h"

#include "capture_journal.h"
#include "capture_keeper.h"
#include "capture_uploader.h"
#include "data_preview_item.h"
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

OutboxCore::~OutboxCore() = default;

bool OutboxCore::open(const QString &folder, QString *fault)
{
    folder_ = folder;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    journal_ = std::make_unique<CaptureJournal>(folder);
    if (!journal_->is_open()) {
        if (fault)
            *fault = journal_->fault();
        return false;
    }
    uploader_ = std::make_unique<CaptureUploader>(*journal_, QDir(folder).filePath(QStringLiteral("refused")));
    // Files nobody names: written before a kill cut their entry, or left
    // when a kill came between an entry's end and its file's.
    QSet<QString> named;
    for (const CaptureJournal::entry &entry : journal_->entries())
        named << QFileInfo(entry.row.file_path).fileName();
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"),
                                                      QStringLiteral("*.bmp"), QStringLiteral("*.part-*")},
                                                     QDir::Files);
    for (const QString &file : files) {
        if (!named.contains(file))
            QFile::remove(QDir(folder).filePath(file));
    }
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
    journal_->add(row, QByteArray(), CaptureJournal::recording);
}

bool OutboxCore::end_recording(const QString &capture_id, const QString &file_path, const QImage &icon,
                               const QString &ended_by)
{
    if (!journal_->find(capture_id)) {
        // Its entry could not be written as it began (a full disk):
        // written now, with what the recording became.
        capture_row row;
        row.capture_id = capture_id;
        row.kind = media_video;
        row.name = QFileInfo(file_path).fileName();
        journal_->add(row, QByteArray(), CaptureJournal::recording);
    }
    journal_->finish_recording(capture_id, file_path, capture_keeper::encoded_icon(icon), ended_by);
    const std::optional<CaptureJournal::entry> entry = journal_->find(capture_id);
    if (entry && entry->state == CaptureJournal::waiting)
        emit kept(entry->row, std::make_shared<const QImage>(icon), shared_picture());
    uploader_->wake();
    if (entry && entry->state != CaptureJournal::recording && entry->row.file_path == file_path)
        return true;
    // The journal could not take it: the facade stores it without the disk.
    capture_row row = entry ? entry->row : capture_row();
    row.capture_id = capture_id;
    row.kind = media_video;
    row.file_path = file_path;
    emit not_kept(row, journal_->fault());
    return false;
}

bool OutboxCore::keep_recording_in_pieces(const QString &capture_id, const QString &ended_by)
{
    return journal_->set_ended_by(capture_id, ended_by) && journal_->find(capture_id).has_value();
}

void OutboxCore::drop_recording(const QString &capture_id)
{
    journal_->remove(capture_id);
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

QList<held_capture> OutboxCore::held()
{
    QList<held_capture> result;
    for (const CaptureJournal::entry &entry : journal_->entries()) {
        if (entry.state == CaptureJournal::deleted)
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
