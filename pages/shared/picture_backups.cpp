#include "picture_backups.h"

#include "media_gallery.h"

#include "connection_check.h"
#include "gallery_file_names.h"
#include "globals.h"
#include "message_presenter.h"
#include "next_start_notes.h"
#include "ordered_worker.h"
#include "picture_backup_register.h"
#include "picture_file_write.h"

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QtDebug>

#include <utility>

namespace {

struct written_backup
{
    picture_backup backup; // with its path when written
    QString fault;
};

// Encodes and writes the picture whole under a new "…_backup" name of the
// images folder. Touches no Qt object but the picture: runs on the picture
// worker (its names are taken one after the other there, so two pictures
// of the same name never choose the same file).
written_backup write_backup_file(picture_backup backup, const QImage &picture, int image_format)
{
    written_backup written{std::move(backup), QString()};
    const QString path = unique_file_path(images_path, written.backup.name + QStringLiteral("_backup"),
                                          picture_suffix(image_format));
    if (path.isEmpty()) {
        written.fault = QStringLiteral("недопустимое имя файла");
        return written;
    }
    // The best quality: the picture is encoded once more when it is stored.
    if (picture_file::write_whole(picture, path, image_format != 0 ? "BMP" : "JPEG", 100, &written.fault))
        written.backup.file_path = path;
    return written;
}

} // namespace

PictureBackups::PictureBackups(MediaGallery &gallery, QObject *parent) : QObject(parent), gallery(gallery)
{
    register_picture_backup_meta_type();
    memory_retry_timer.setInterval(15000);
    check_connected(connect(&memory_retry_timer, &QTimer::timeout, this, &PictureBackups::retry_pictures_in_memory),
                    Q_FUNC_INFO);
}

void PictureBackups::connect_database(database *db)
{
    db_worker = db;
    bool ok = bool(connect(db, &database::connection_lost, this, [this] {
        database_link_lost = true;
        emit notice(tr("Соединение с базой данных потеряно. Снимки сохраняются на диск; подключение будет "
                       "восстановлено автоматически."));
    }));
    ok &= bool(connect(db, &database::connection_restored, this, [this] {
        database_link_lost = false;
        memory_only_told = false;
        emit notice(tr("Соединение с базой данных восстановлено"));
        resend();
    }));
    ok &= bool(connect(this, &PictureBackups::storing_picture_backup, db, &database::store_picture_backup));
    ok &= bool(connect(db, &database::picture_backup_stored, this, &PictureBackups::on_backup_stored));
    ok &= bool(connect(db, &database::picture_backup_refused, this, &PictureBackups::on_backup_refused));
    check_connected(ok, Q_FUNC_INFO);
}

void PictureBackups::connect_save_answers(database *db)
{
    // The save is answered: no backup is owed for it at exit.
    bool ok = bool(connect(db, &database::save_img_to_db_succeed, this,
                           [this](DataPreviewItem *img_info, QImage *) { on_save_answered(img_info); }));
    ok &= bool(connect(db, &database::save_img_to_db_disk_backup, this, &PictureBackups::on_save_refused));
    check_connected(ok, Q_FUNC_INFO);
}

void PictureBackups::note_save_leaving(DataPreviewItem *item, QImage *img, const QString &description,
                                       bool disk_backup)
{
    if (disk_backup && item && img)
        unanswered_saves.insert(item, {img, backup_of(item, description), *img, false});
}

void PictureBackups::on_save_answered(DataPreviewItem *item)
{
    unanswered_saves.remove(item);
}

int PictureBackups::pictures_only_in_memory() const
{
    int kept = 0;
    for (const QPointer<DataPreviewItem> &item : pictures_in_memory)
        kept += item ? 1 : 0;
    return kept;
}

void PictureBackups::resend()
{
    // Written before a crash or a failed register write: taken in first.
    picture_backup_register::take_in_unregistered(images_path);
    const QList<picture_backup> waiting = picture_backup_register::waiting();
    for (const picture_backup &backup : waiting)
        emit storing_picture_backup(backup);
    // Pictures neither stored nor on disk go the ordinary road again; a
    // refusal brings them back here.
    const QList<QPointer<DataPreviewItem>> in_memory = std::exchange(pictures_in_memory, {});
    for (const QPointer<DataPreviewItem> &kept : in_memory) {
        if (!kept || !kept->image)
            continue;
        DataPreviewItem *item = gallery.take_entry(kept.data());
        if (!item)
            continue;
        auto *picture = new QImage(*item->image);
        const QString description = item->property(picture_description_property).toString();
        emit saving_picture(item, picture, description, true, false);
    }
    if (pictures_in_memory.isEmpty())
        memory_retry_timer.stop();
}

void PictureBackups::on_backup_stored(const picture_backup &backup, int id, int src)
{
    if (!picture_backup_register::contains(backup.file_path) && !gallery.entry_with_file(backup.file_path)) {
        // The doctor deleted it while the worker stored it: the row goes too.
        database *db = db_worker;
        const media_key_groups row{{media_key{id, src, media_picture}}};
        QMetaObject::invokeMethod(db, [db, row] { db->delete_media_keys(row, false); }, Qt::QueuedConnection);
        return;
    }
    picture_backup_register::remove(backup.file_path);
    // A study window that took the entry meanwhile follows it.
    picture_backup_register::note_stored(backup.file_path, id, src);
    bool aside = false;
    DataPreviewItem *item = gallery.entry_with_file(backup.file_path, &aside);
    if (item && aside) {
        // Set aside by a refill the worker runs after this store: its rows
        // bring the stored picture, so the entry of the file goes.
        delete gallery.take_entry(item);
    } else if (item) {
        item->id = id;
        item->src = src;
        item->stored_in_db = true;
        item->file_path.clear();
    } else {
        // A backup of an earlier run: the gallery shows it once refilled.
        gallery.update_media_data();
    }
    emit notice(tr("Снимок %1, сохранённый на диск, добавлен в базу данных").arg(backup.name));
}

void PictureBackups::on_backup_refused(const picture_backup &backup, const QString &reason)
{
    // Offered again the server would say the same: the file is set aside
    // where the doctor finds it, and is not offered again.
    const QString kept_at = picture_backup_register::set_aside_refused(backup.file_path);
    const QString where = kept_at.isEmpty() ? backup.file_path : kept_at;
    if (DataPreviewItem *item = gallery.entry_with_file(backup.file_path))
        item->file_path = kept_at;
    tell_database_report(QMessageBox::Warning, tr("Снимок не добавлен в базу данных"),
                         tr("Резервная копия снимка %1 не может быть добавлена в базу данных: %2.\nФайл сохранён: %3")
                             .arg(backup.name, reason, QDir::toNativeSeparators(where)));
}

picture_backup PictureBackups::backup_of(const DataPreviewItem *item, const QString &description) const
{
    picture_backup backup;
    backup.name = item->text();
    backup.date_time = item->date_time;
    backup.act_id = item->act_id;
    backup.act_src = item->act_src;
    backup.serie_id = item->serie_id;
    const doctor_info user = current_user.get();
    backup.doctor_id = user.id;
    backup.doctor_src = user.src;
    backup.description = description;
    return backup;
}

void PictureBackups::on_save_refused(DataPreviewItem *img_info, QImage *img)
{
    const unanswered_save note = unanswered_saves.take(img_info);
    if (note.written) {
        // Written as a backup at close, before this answer came.
        delete img_info;
        delete img;
        return;
    }
    img_info->stored_in_db = false;
    const QImage picture = *img;
    delete img;
    // Filed at once, so the doctor sees it; the file follows.
    gallery.add_item_to_media_model(img_info);
    keep_on_disk(img_info, picture);
}

void PictureBackups::keep_on_disk(DataPreviewItem *item, const QImage &picture)
{
    const picture_backup backup = backup_of(item, item->property(picture_description_property).toString());
    const int image_format = current_image_format;
    const QPointer<DataPreviewItem> entry(item);
    picture_worker->run(
        this, [backup, picture, image_format] { return write_backup_file(backup, picture, image_format); },
        [this, entry, picture](const written_backup &written) {
            on_kept_on_disk(entry.data(), picture, written.backup, written.fault);
        });
}

void PictureBackups::on_kept_on_disk(DataPreviewItem *item, const QImage &picture, const picture_backup &backup,
                                     const QString &fault)
{
    // Sent to the database again meanwhile (the connection came back): the
    // worker has the entry now. A backup written all the same is registered
    // (the store finds the row and adds nothing), the entry is not touched.
    const bool handed_on = item && !gallery.holds(item);
    if (!backup.file_path.isEmpty()) {
        if (!item) {
            // The doctor deleted the entry while its file was written.
            QFile::remove(backup.file_path);
            return;
        }
        QString register_fault;
        if (!picture_backup_register::add(backup, &register_fault))
            emit notice(tr("Снимок %1 записан на диск, но не внесён в список ожидающих: %2. Он будет добавлен при "
                           "следующем запуске.")
                            .arg(backup.name, register_fault));
        pictures_in_memory.removeAll(item);
        if (handed_on)
            return;
        item->file_path = backup.file_path;
        if (item->serie_id == -1)
            delete std::exchange(item->image, nullptr);
        if (pictures_in_memory.isEmpty())
            memory_retry_timer.stop();
        // Lost connection: told once, as it went. Otherwise the server said
        // no to this one picture.
        if (!database_link_lost)
            emit notice(tr("Снимок %1 не добавлен в базу данных и сохранён на диск: %2")
                            .arg(backup.name, QDir::toNativeSeparators(backup.file_path)));
        return;
    }
    if (!item || handed_on)
        return;
    // Neither the database nor the disk takes it: the entry keeps it until
    // one of them comes back.
    if (!item->image || item->image->size() != picture.size())
        item->setImage(picture);
    if (!pictures_in_memory.contains(item))
        pictures_in_memory << item;
    if (!memory_retry_timer.isActive())
        memory_retry_timer.start();
    if (closing || memory_only_told)
        return;
    memory_only_told = true;
    emit notice(database_link_lost
                    ? tr("Нет соединения с базой данных, и снимок не записан на диск (%1). Снимки хранятся в памяти "
                         "программы и будут сохранены, как только вернётся соединение или место на диске.")
                          .arg(fault)
                    : tr("Снимок не добавлен в базу данных и не записан на диск (%1). Он хранится в памяти программы и "
                         "будет сохранён, как только это станет возможно.")
                          .arg(fault));
}

void PictureBackups::retry_pictures_in_memory()
{
    pictures_in_memory.removeAll(nullptr);
    if (pictures_in_memory.isEmpty()) {
        memory_retry_timer.stop();
        return;
    }
    for (const QPointer<DataPreviewItem> &item : qAsConst(pictures_in_memory)) {
        if (item && item->image)
            keep_on_disk(item, *item->image);
    }
}

void PictureBackups::write_unanswered_saves()
{
    for (auto it = unanswered_saves.begin(); it != unanswered_saves.end(); ++it) {
        unanswered_save &save = it.value();
        if (save.written)
            continue;
        save.written = true;
        const written_backup written = write_backup_file(save.backup, save.picture, current_image_format);
        QString fault = written.fault;
        if (written.backup.file_path.isEmpty() || !picture_backup_register::add(written.backup, &fault)) {
            next_start_notes::keep(tr("Снимок не сохранён"),
                                   tr("Снимок %1 не добавлен в базу данных при закрытии программы и не записан на "
                                      "диск: %2")
                                       .arg(save.backup.name, fault));
            continue;
        }
        next_start_notes::keep(tr("Снимок сохранён на диск"),
                               tr("База данных не ответила при закрытии программы: снимок %1 сохранён на диск (%2) и "
                                  "будет добавлен в базу данных.")
                                   .arg(save.backup.name, QDir::toNativeSeparators(written.backup.file_path)));
    }
}

void PictureBackups::tell_database_report(QMessageBox::Icon icon, const QString &header, const QString &text)
{
    if (closing) {
        next_start_notes::keep(header, text);
        return;
    }
    if (database_link_lost) {
        // The outage was told as it began; a picture save's own road says
        // what became of the picture, anything else is said without a box.
        if (unanswered_saves.isEmpty())
            emit notice(header + QStringLiteral(": ") + text);
        else
            qWarning("%s: %s", qUtf8Printable(header), qUtf8Printable(text));
        return;
    }
    if (!unanswered_saves.isEmpty()) {
        // Part of a picture save (the server said no to it): nothing modal
        // stands between the snapshot key and the camera.
        emit notice(header + QStringLiteral(": ") + text);
        return;
    }
    switch (icon) {
    case QMessageBox::Critical:
        show_critical(nullptr, header, text);
        break;
    case QMessageBox::Warning:
        show_warning(nullptr, header, text);
        break;
    default:
        show_information(nullptr, header, text);
        break;
    }
}

void PictureBackups::tell_notes_of_last_run(QWidget *parent)
{
    // One box for all of them: the last close may have had several things to say.
    const QList<next_start_note> notes = next_start_notes::take();
    if (notes.isEmpty())
        return;
    if (notes.size() == 1) {
        show_warning(parent, notes.first().title, notes.first().text);
        return;
    }
    QStringList lines;
    for (const next_start_note &note : notes)
        lines << note.title + QStringLiteral(": ") + note.text;
    show_warning(parent, tr("При последнем закрытии программы"), lines.join(QStringLiteral("\n\n")));
}
