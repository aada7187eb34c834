// The gallery's side of the picture roads: filing what the worker stored
// into the recent-media model, the optional copy in the images folder, the
// backup file when the database refuses a picture, the answers to deletions,
// and the removable-drive list.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "message_presenter.h"
#include "mount_table.h"
#include "page_manager.h"
#include "save_delete_progress_widget.h"
#include "serie_collage.h"

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QItemSelectionModel>
#include <QStandardItemModel>

namespace {

QString image_suffix()
{
    return current_image_format != 0 ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
}

} // namespace

void MainWindow::save_img_to_disk(DataPreviewItem *img_info, QImage *img)
{
    if (!save_to_disk_enabled || !img_info || !img)
        return;
    img->save(images_path + QDir::separator() + img_info->text() + image_suffix());
}

void MainWindow::add_item_to_media_model(DataPreviewItem *item)
{
    if (item->item_type == media_video || (item->item_type == media_picture && item->serie_id == -1)) {
        recent_media_model->appendRow(item);
        return;
    }
    if (item->item_type != media_picture) {
        delete item;
        return;
    }
    DataPreviewItem *root = serie_roots.value(item->serie_id);
    if (!root) {
        root = new DataPreviewItem(QStringLiteral("serie_") + item->text(), item->date_time, media_serie, true);
        root->id = item->id;
        root->src = item->src;
        root->serie_id = item->serie_id;
        root->act_id = item->act_id;
        root->act_src = item->act_src;
        recent_media_model->appendRow(root);
        serie_roots.insert(item->serie_id, root);
    }
    root->appendRow(item);
    make_serie_icon(root, 150, 150);
}

void MainWindow::on_save_img_to_db_succeed(DataPreviewItem *img_info, QImage *img)
{
    add_item_to_media_model(img_info);
    delete img;
}

void MainWindow::on_save_img_to_db_disk_backup(DataPreviewItem *img_info, QImage *img)
{
    const QString folder = images_path + QLatin1Char('/');
    show_information(this, tr("Не удалось добавить изображение в базу данных"),
                     tr("Изображение будет сохранено на диск: ") + folder);
    const QString path = folder + img_info->text() + QStringLiteral("_backup") + image_suffix();
    if (!img->save(path))
        show_warning(this, tr("Не удалось сохранить изображение"), tr("Не удалось записать файл: ") + path);
    img_info->file_path = path;
    img_info->stored_in_db = false;
    add_item_to_media_model(img_info);
    delete img;
}

void MainWindow::reset_serie_check_flags(QStandardItem *item)
{
    // Setting the check states below changes items of this model again; the
    // guard lets those notices pass.
    if (serie_check_sync_active || !item)
        return;
    serie_check_sync_active = true;
    if (item->type() == media_serie) {
        const Qt::CheckState state = item->checkState();
        if (state != Qt::PartiallyChecked) {
            for (int row = 0; row < item->rowCount(); ++row)
                item->child(row)->setCheckState(state);
        }
    } else if (item->type() == media_picture && item->parent()) {
        auto *picture = static_cast<DataPreviewItem *>(item);
        QStandardItem *root = item->parent();
        if (picture->serie_id != -1) {
            int checked = 0;
            for (int row = 0; row < root->rowCount(); ++row)
                checked += root->child(row)->checkState() == Qt::Checked ? 1 : 0;
            root->setCheckState(checked == 0 ? Qt::Unchecked
                                             : (checked == root->rowCount() ? Qt::Checked : Qt::PartiallyChecked));
        }
    }
    serie_check_sync_active = false;
}

void MainWindow::on_selected_media_data_deleted(bool is_succeed)
{
    delete_progress->close();
    if (is_succeed)
        toast(tr("Изображения и данные о видеофайлах были удалены"));
    update_patient_media();
    update_media_views();
}

void MainWindow::on_media_data_deleted(bool is_succeed)
{
    on_selected_media_data_deleted(is_succeed);
}

void MainWindow::update_media_views()
{
    if (gallery_proxy->rowCount() == 0) {
        ui->viewGalleryImage->scene()->clear();
        ui->labelGalleryImageName->setText(QString());
        on_actData_update();
        return;
    }
    ui->treeGalleryMultimedia->selectionModel()->clearSelection();
    ui->treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(gallery_proxy->rowCount() - 1, 0));
}

void MainWindow::on_save_video_preview_succeed(DataPreviewItem *vid_info)
{
    add_item_to_media_model(vid_info);
}

void MainWindow::fullscreen_galleryImage_next()
{
    if (pages->currentPage() != 2 || !fullscreen_list_view)
        return;
    const QModelIndex current = ui->treeGalleryMultimedia->currentIndex();
    const int next = current.isValid() ? current.row() + 1 : 0;
    if (next < gallery_proxy->rowCount())
        ui->treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(next, 0, current.parent()));
}

void MainWindow::fullscreen_galleryImage_previous()
{
    if (pages->currentPage() != 2 || !fullscreen_list_view)
        return;
    const QModelIndex current = ui->treeGalleryMultimedia->currentIndex();
    if (current.isValid() && current.row() > 0)
        ui->treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(current.row() - 1, 0, current.parent()));
}

void MainWindow::show_slideshowGalleryImage()
{
    // One step of the slide show: the next top-level entry, round again at
    // the end.
    const int rows = gallery_proxy->rowCount();
    if (rows == 0) {
        slideshow_timer.stop();
        return;
    }
    const QModelIndex current = ui->treeGalleryMultimedia->currentIndex();
    const int next = current.isValid() && !current.parent().isValid() ? (current.row() + 1) % rows : 0;
    ui->treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(next, 0));
}

void MainWindow::updateUsbDrives()
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    QStringList drives;
    if (mounts.open(QIODevice::ReadOnly)) {
        for (const MountEntry &entry : parse_mount_table(mounts.readAll())) {
            if (is_removable_mount(entry))
                drives << entry.mount_path;
        }
    }
    ui->comboBoxUsbDrives->clear();
    ui->comboBoxUsbDrives->addItems(drives);
}
