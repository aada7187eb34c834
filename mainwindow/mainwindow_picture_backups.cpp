// Pictures the database could not take: written whole into the images folder
// as "…_backup" files, registered, and stored by the worker once the server
// answers again; the doctor is told when the connection goes and comes back.
// At exit every save still unanswered is stored or written as such a backup.

#include "mainwindow.h"

#include "connection_check.h"
#include "gallery_file_names.h"
#include "globals.h"
#include "message_presenter.h"
#include "picture_file_write.h"

#include <QDir>
#include <QStandardItemModel>
#include <QtDebug>

namespace {

// The item of the model whose picture waits in the file, if any.
DataPreviewItem *item_with_file(QStandardItemModel *model, const QString &path)
{
    if (!model || path.isEmpty())
        return nullptr;
    for (int row = 0; row < model->rowCount(); ++row) {
        auto *top = dynamic_cast<DataPreviewItem *>(model->item(row));
        if (!top)
            continue;
        if (top->file_path == path)
            return top;
        for (int k = 0; k < top->rowCount(); ++k) {
            auto *child = dynamic_cast<DataPreviewItem *>(top->child(k));
            if (child && child->file_path == path)
                return child;
        }
    }
    return nullptr;
}

} // namespace

void MainWindow::connect_picture_backups(database *db)
{
    register_picture_backup_meta_type();
    bool ok = true;
    ok &= bool(connect(db, &database::connection_lost, this, [this] {
        toast(tr("Соединение с базой данных потеряно. Снимки сохраняются на диск; подключение будет восстановлено "
                 "автоматически."));
    }));
    ok &= bool(connect(db, &database::connection_restored, this, [this] {
        toast(tr("Соединение с базой данных восстановлено"));
        resend_picture_backups();
    }));
    ok &= bool(connect(this, &MainWindow::storing_picture_backup, db, &database::store_picture_backup));
    ok &= bool(connect(db, &database::picture_backup_stored, this, &MainWindow::on_picture_backup_stored));
    ok &= bool(connect(db, &database::picture_backup_refused, this, &MainWindow::on_picture_backup_refused));
    // Noted here, in this thread, as the request leaves: the answer may be
    // the one thing dropped at exit.
    ok &= bool(connect(this, &MainWindow::saving_img_to_db, this,
                       [this](DataPreviewItem *item, QImage *img, QString, bool disk_backup, bool) {
                           if (disk_backup && item && img)
                               unanswered_saves.insert(item, img);
                       },
                       Qt::DirectConnection));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::resend_picture_backups()
{
    const QList<picture_backup> waiting = picture_backup_register::waiting();
    for (const picture_backup &backup : waiting)
        emit storing_picture_backup(backup);
}

void MainWindow::on_picture_backup_stored(const picture_backup &backup, int id, int src)
{
    picture_backup_register::remove(backup.file_path);
    if (DataPreviewItem *item = item_with_file(media_gallery_.recent_media_model(), backup.file_path)) {
        item->id = id;
        item->src = src;
        item->stored_in_db = true;
        item->file_path.clear();
    } else {
        // A backup of an earlier run: the gallery shows it once refilled.
        media_gallery_.update_media_data();
    }
    toast(tr("Снимок %1, сохранённый на диск, добавлен в базу данных").arg(backup.name));
}

void MainWindow::on_picture_backup_refused(const picture_backup &backup, const QString &reason)
{
    // Told once: the file stays where it is for the doctor to look at.
    picture_backup_register::remove(backup.file_path);
    show_warning(this, tr("Снимок не добавлен в базу данных"),
                 tr("Резервная копия снимка %1 не может быть добавлена в базу данных: %2.\nФайл оставлен на диске.")
                     .arg(QDir::toNativeSeparators(backup.file_path), reason));
}

QString MainWindow::write_picture_backup(DataPreviewItem *item, const QImage &picture, QString *fault)
{
    const QString path = unique_file_path(images_path, item->text() + QStringLiteral("_backup"),
                                          picture_suffix(current_image_format));
    if (path.isEmpty()) {
        *fault = tr("недопустимое имя файла");
        return QString();
    }
    // The best quality: the picture is encoded once more when it is stored.
    if (!picture_file::write_whole(picture, path, current_image_format != 0 ? "BMP" : "JPEG", 100, fault))
        return QString();
    picture_backup backup;
    backup.file_path = path;
    backup.name = item->text();
    backup.date_time = item->date_time;
    backup.act_id = item->act_id;
    backup.act_src = item->act_src;
    backup.serie_id = item->serie_id;
    const doctor_info user = current_user.get();
    backup.doctor_id = user.id;
    backup.doctor_src = user.src;
    backup.description = item->property(picture_description_property).toString();
    picture_backup_register::add(backup);
    return path;
}

void MainWindow::write_unanswered_picture_saves()
{
    const auto saves = unanswered_saves;
    unanswered_saves.clear();
    for (auto it = saves.cbegin(); it != saves.cend(); ++it) {
        DataPreviewItem *item = it.key();
        QImage *img = it.value();
        if (!item->stored_in_db) {
            QString fault;
            const QString path = write_picture_backup(item, *img, &fault);
            if (path.isEmpty())
                qCritical("A picture could not be stored nor written to disk at exit: %s", qUtf8Printable(fault));
        }
        delete img;
        delete item;
    }
}
