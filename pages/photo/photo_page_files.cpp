// The photo page's file operations: adding a picture from a file, the edit
// dialog, the refresh, saving one picture to a chosen file, saving the
// checked pictures into a folder one fetch at a time, and deleting all or
// the checked entries of the gallery.

#include "photo_page.h"

#include "data_preview_item.h"
#include "filter_photo.h"
#include "gallery_file_names.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "media_gallery.h"
#include "message_presenter.h"
#include "picture_file_write.h"
#include "picture_import.h"
#include "picture_requests.h"
#include "save_delete_progress_widget.h"
#include "serie_collage.h"

#include <QDir>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>

// ---- adding, editing, refreshing ------------------------------------------------

void PhotoPage::on_buttonAddNewGalleryImage_clicked()
{
    const QString file =
        choose_open_file(tr("Загрузка снимка из файла"), images_path, tr("Image Files (*.png *.jpg *.bmp)"));
    if (file.isEmpty())
        return;
    // Named after the moment it was chosen, filed once it has been read.
    const QDateTime now = QDateTime::currentDateTime();
    import_picture_file(this, window, file, [this, now](QImage whole) {
        auto *picture = new QImage(std::move(whole));
        auto *item = new DataPreviewItem(now.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + QStringLiteral("_ext"),
                                         now, media_picture, false);
        emit importing_picture(item, picture);
    });
}

void PhotoPage::on_buttonEditGalleryImage_clicked()
{
    DataPreviewItem *item = gallery_item_at(w.treeGalleryMultimedia->selectionModel()->currentIndex());
    if (!item)
        return;
    dialogs.image_editor->open_item(item);
    dialogs.image_editor->exec();
}

void PhotoPage::on_buttonRefreshGalleryImages_clicked()
{
    gallery.update_media_data();
}

// ---- one picture to a chosen file -----------------------------------------------

void PhotoPage::on_action_saveGalleryImageToDisk_triggered()
{
    if (DataPreviewItem *item = gallery_item_at(w.treeGalleryMultimedia->currentIndex()))
        save_img_to_disk_selected(item);
}

void PhotoPage::save_img_to_disk_selected(DataPreviewItem *img_info)
{
    if (!img_info)
        return;
    const QString proposed = QDir::homePath() + QLatin1Char('/') + plain_file_name(img_info->text()) +
                             picture_suffix(current_image_format);
    const QString chosen = choose_save_file(tr("Сохранение изображения"), proposed, tr("Изображения (*.jpg *.bmp)"));
    if (chosen.isEmpty())
        return;
    save_file_path = one_picture_save_name(chosen, current_image_format);
    save_file_format = one_picture_save_format(save_file_path);
    gallery.current_item = img_info;
    picture_requests.ask(database::save_to_disk, img_info,
                         img_info->item_type == media_serie ? PictureRequests::serie_collage
                                                            : PictureRequests::single_picture);
}

void PhotoPage::save_fetched_to_chosen_file(bool result)
{
    if (!result) {
        show_critical(window, tr("Ошибка при сохранении изображения"),
                      tr("Не удалось загрузить изображение из базы данных"));
        return;
    }
    const QImage *picture = picture_requests.picture(database::save_to_disk);
    QString fault;
    if (picture_file::write_whole(*picture, save_file_path, save_file_format.toLatin1().constData(), 100, &fault))
        emit notice(tr("Изображение успешно сохранено"));
    else
        show_critical(window, tr("Ошибка при сохранении изображения"),
                      tr("Не удалось сохранить изображение по указанному адресу: ") + fault);
}

// ---- checked pictures into a folder ---------------------------------------------

void PhotoPage::on_action_saveSelectedGalleryImagesToDisk_triggered()
{
    pending_save_items.clear();
    for (int row = 0; row < gallery.recent_media_model()->rowCount(); ++row) {
        auto *item = dynamic_cast<DataPreviewItem *>(gallery.recent_media_model()->item(row));
        if (!item)
            continue;
        if (item->item_type == media_picture && item->checkState() == Qt::Checked) {
            pending_save_items << item;
        } else if (item->item_type == media_serie && item->checkState() != Qt::Unchecked) {
            for (int k = 0; k < item->rowCount(); ++k) {
                auto *child = dynamic_cast<DataPreviewItem *>(item->child(k));
                if (child && child->checkState() == Qt::Checked)
                    pending_save_items << child;
            }
        }
    }
    if (pending_save_items.isEmpty()) {
        MessagePresenter::instance().show_labelled(nullptr, QMessageBox::Warning, tr("Внимание"),
                                                   tr("Не выбрано ни одного изображения!"), QMessageBox::Ok,
                                                   {{QMessageBox::Ok, tr("Ок")}});
        return;
    }
    const QString folder = choose_folder(tr("Выберите директорию для сохранения"), QStringLiteral("/home"));
    if (folder.isEmpty())
        return;
    save_folder = folder;
    dialogs.save_progress->setProgressMaximum(pending_save_items.size());
    dialogs.save_progress->setProgressValue(0);
    dialogs.save_progress->show();
    picture_requests.ask(database::save_selected_to_folder, pending_save_items.last());
}

void PhotoPage::save_imgs_to_selected_folder(DataPreviewItem *img_info)
{
    if (dialogs.save_progress->getCancelState()) {
        dialogs.save_progress->close();
        pending_save_items.clear();
        return;
    }
    // The fetched picture is the request's own; its item may be gone from
    // the gallery by now, the name it was asked under is kept with it.
    const QString name = img_info ? img_info->text() : QStringLiteral("image");
    const QString path = unique_file_path(save_folder, name, picture_suffix(current_image_format));
    const QImage *picture = picture_requests.picture(database::save_selected_to_folder);
    QString fault = tr("недопустимое имя файла");
    if (path.isEmpty() || !picture_file::write_whole(*picture, path, current_image_format != 0 ? "BMP" : "JPEG", 100, &fault)) {
        dialogs.save_progress->close();
        pending_save_items.clear();
        show_critical(window, tr("Ошибка при сохранении изображения"),
                      tr("Не удалось сохранить выбранные изображения на диск: ") + fault);
        return;
    }
    dialogs.save_progress->setProgressValue(dialogs.save_progress->getProgressValue() + 1);
    // Entries deleted meanwhile are passed over.
    while (!pending_save_items.isEmpty() && !pending_save_items.last())
        pending_save_items.removeLast();
    if (pending_save_items.isEmpty()) {
        dialogs.save_progress->close();
        emit notice(tr("Выбранные изображения успешно сохранены"));
        return;
    }
    picture_requests.ask(database::save_selected_to_folder, pending_save_items.last());
}

// ---- deleting -------------------------------------------------------------------

bool PhotoPage::confirm_deletion(const QString &question)
{
    // Anything but "Да" (closing the box too) keeps everything.
    const auto answer = MessagePresenter::instance().show_labelled(
        nullptr, QMessageBox::Warning, tr("Внимание"), question, QMessageBox::Ok | QMessageBox::No,
        {{QMessageBox::Ok, tr("Да")}, {QMessageBox::No, tr("Нет")}});
    return answer == QMessageBox::Ok;
}

media_key_groups PhotoPage::collect_media_keys(bool checked_only, QList<QPersistentModelIndex> &rows) const
{
    const auto key_of = [](const DataPreviewItem *item) { return media_key{item->id, item->src, item->item_type}; };
    const auto pictures_of = [&key_of](const QStandardItem *root) {
        QVector<media_key> keys;
        for (int k = 0; k < root->rowCount(); ++k) {
            auto *child = dynamic_cast<const DataPreviewItem *>(root->child(k));
            if (child && child->stored_in_db)
                keys << key_of(child);
        }
        return keys;
    };
    media_key_groups groups;
    for (int row = gallery.recent_media_model()->rowCount() - 1; row >= 0; --row) {
        auto *item = dynamic_cast<DataPreviewItem *>(gallery.recent_media_model()->item(row));
        if (!item)
            continue;
        const bool whole = !checked_only || item->checkState() == Qt::Checked;
        if (whole) {
            // Captures still in the outbox have no row to delete; their
            // entries go all the same, and the outbox marks them deleted.
            QVector<media_key> keys;
            if (item->item_type == media_serie)
                keys = pictures_of(item);
            else if ((item->item_type == media_video && item->id >= 0) || item->stored_in_db)
                keys << key_of(item);
            groups << keys;
            rows << QPersistentModelIndex(item->index());
            continue;
        }
        for (int k = item->rowCount() - 1; k >= 0; --k) {
            auto *child = dynamic_cast<DataPreviewItem *>(item->child(k));
            if (!child || child->checkState() != Qt::Checked)
                continue;
            groups << (child->stored_in_db ? QVector<media_key>{key_of(child)} : QVector<media_key>{});
            rows << QPersistentModelIndex(child->index());
        }
    }
    return groups;
}

void PhotoPage::on_buttonDeleteAllGalleryImages_clicked()
{
    if (gallery.recent_media_model()->rowCount() == 0 || !deleting_rows.isEmpty())
        return;
    if (!confirm_deletion(tr("Будут удалены все снимки и данные о видеозаписях из базы данных\nХотите продолжить?")))
        return;
    const media_key_groups keys = collect_media_keys(false, deleting_rows);
    if (no_stored_rows(keys)) {
        on_media_data_deleted(true);
        return;
    }
    dialogs.delete_progress->setProgressMaximum(gallery.recent_media_model()->rowCount());
    dialogs.delete_progress->setProgressValue(0);
    dialogs.delete_progress->show();
    emit deleting_media_data(keys);
}

void PhotoPage::on_buttonDeleteCheckedGalleryImages_clicked()
{
    if (!deleting_rows.isEmpty())
        return; // one deletion at a time
    if (!confirm_deletion(tr("Выделенные изображения и данные о видеозаписях будут удалены из базы данных. Это "
                             "действие нельзя отменить.\nХотите продолжить?")))
        return;
    const media_key_groups keys = collect_media_keys(true, deleting_rows);
    if (keys.isEmpty())
        return;
    if (no_stored_rows(keys)) {
        on_selected_media_data_deleted(true);
        return;
    }
    dialogs.delete_progress->setProgressMaximum(keys.size());
    dialogs.delete_progress->show();
    emit deleting_selected_media_data(keys);
}

bool PhotoPage::no_stored_rows(const media_key_groups &keys)
{
    // Only captures still in the outbox: nothing for the database to do,
    // which may be away (those of an outage are deleted then).
    return std::all_of(keys.cbegin(), keys.cend(), [](const QVector<media_key> &group) { return group.isEmpty(); });
}

void PhotoPage::discard_waiting_captures_of(DataPreviewItem *item)
{
    // A deleted entry still in the outbox is marked there, so it never
    // reaches the database (and its row goes, should a store meet it).
    if (!item)
        return;
    if (MediaGallery::is_waiting_capture(item))
        emit discarding_capture(item->capture_id, item->item_type);
    for (int k = 0; k < item->rowCount(); ++k)
        discard_waiting_captures_of(dynamic_cast<DataPreviewItem *>(item->child(k)));
}

void PhotoPage::remove_deleted_rows(bool is_succeed)
{
    QList<QPersistentModelIndex> rows;
    rows.swap(deleting_rows);
    if (!is_succeed)
        return; // nothing was deleted: every entry stays
    QList<QStandardItem *> touched_roots;
    for (const QPersistentModelIndex &row : qAsConst(rows)) {
        if (!row.isValid())
            continue; // a refill took it meanwhile
        QStandardItem *item = gallery.recent_media_model()->itemFromIndex(row);
        QStandardItem *parent = item ? item->parent() : nullptr;
        if (parent && !touched_roots.contains(parent))
            touched_roots << parent;
        if (auto *root = dynamic_cast<DataPreviewItem *>(item); root && root->item_type == media_serie)
            gallery.series_roots().remove(root->serie_id);
        discard_waiting_captures_of(dynamic_cast<DataPreviewItem *>(item));
        touched_roots.removeAll(item);
        gallery.recent_media_model()->removeRow(row.row(), row.parent());
    }
    for (QStandardItem *root : qAsConst(touched_roots)) {
        auto *serie = dynamic_cast<DataPreviewItem *>(root);
        if (!serie)
            continue;
        if (serie->rowCount() > 0) {
            make_serie_icon(serie, 150, 150);
        } else {
            gallery.series_roots().remove(serie->serie_id);
            gallery.recent_media_model()->removeRow(serie->row());
        }
    }
}

void PhotoPage::on_selected_media_data_deleted(bool is_succeed)
{
    dialogs.delete_progress->close();
    remove_deleted_rows(is_succeed);
    if (is_succeed)
        emit notice(tr("Изображения и данные о видеофайлах были удалены"));
    // The chosen patient's pictures follow.
    emit media_deleted();
    update_media_views();
}

void PhotoPage::on_media_data_deleted(bool is_succeed)
{
    on_selected_media_data_deleted(is_succeed);
}
