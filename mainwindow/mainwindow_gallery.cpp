// The gallery's data flow: the refill of the recent-media model, filing what
// the worker stored into it (series grouped under their roots), the
// immediate display of a new picture, the optional copy in the images
// folder, the backup file when the database refuses a picture, the check
// marks of series, and the routing of fetched pictures to the pane that
// asked for them.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "date_text.h"
#include "elided_label.h"
#include "gallery_file_names.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "image_viewer_pane.h"
#include "jpeg_recompress.h"
#include "ordered_worker.h"
#include "message_presenter.h"
#include "page_manager.h"
#include "save_delete_progress_widget.h"
#include "serie_collage.h"

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QItemSelectionModel>
#include <QListView>
#include <QMetaMethod>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <utility>

namespace {

const QString date_prefix = QStringLiteral("Дата создания снимка: ");

} // namespace

// ---- requests and panes ---------------------------------------------------------

void MainWindow::send_picture_request(PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer,
                                      database::TargetName target)
{
    if (kind == PictureRequests::serie_collage)
        emit getting_combined_serie_img(item, buffer, target);
    else
        emit getting_img(item, buffer, target);
}

bool MainWindow::pages_current_is_photo() const
{
    return pages && pages->currentPage() == 2;
}

QGraphicsScene *MainWindow::pane_scene(database::TargetName target) const
{
    switch (target) {
    case database::gallery_view:
        return gallery_pane->scene();
    case database::atlas_page:
        return atlas_cmp_pane->scene();
    case database::compare_first:
        return cmp1_pane->scene();
    case database::compare_second:
        return cmp2_pane->scene();
    default:
        return nullptr;
    }
}

namespace {

// The widgets of one comparison list and its pane, by target.
struct list_pane
{
    int source; // 0 gallery pictures, 1 the study's pictures
    QListView *list;
    QAbstractButton *go_left;
    QAbstractButton *go_right;
    ElidedLabel *name;
    QLabel *date;
    QLabel *message;
    ImageViewerPane *pane;
};

} // namespace

#define LIST_PANE(flag, List, Prefix, pane_member)                                                                \
    list_pane                                                                                                      \
    {                                                                                                              \
        flag, ui->List, ui->button##Prefix##GoLeft, ui->button##Prefix##GoRight, ui->label##Prefix##Name,         \
            ui->label##Prefix##Date, ui->label##Prefix##Message, pane_member                                       \
    }

static list_pane list_pane_of(Ui::MainWindow *ui, database::TargetName target, int atlas_source, int cmp1_source,
                              int cmp2_source, ImageViewerPane *atlas, ImageViewerPane *cmp1, ImageViewerPane *cmp2)
{
    switch (target) {
    case database::atlas_page:
        return LIST_PANE(atlas_source, listAtlasCmpImages, AtlasCmpImage, atlas);
    case database::compare_first:
        return LIST_PANE(cmp1_source, listCmpImages1, CmpImage1, cmp1);
    default:
        return LIST_PANE(cmp2_source, listCmpImages2, CmpImage2, cmp2);
    }
}

#undef LIST_PANE

namespace {
const database::TargetName list_targets[] = {database::atlas_page, database::compare_first, database::compare_second};
} // namespace

void MainWindow::reset_list_pane(database::TargetName target)
{
    const list_pane p = list_pane_of(ui, target, atlas_cmp_source, cmp1_source, cmp2_source, atlas_cmp_pane, cmp1_pane,
                                     cmp2_pane);
    if (p.source != 0)
        return;
    p.go_left->setEnabled(false);
    p.go_right->setEnabled(false);
    p.list->hide();
    p.name->setText(QString());
    p.date->setText(date_prefix);
    p.message->setText(tr("Изображения в галерее отсутствуют"));
    p.message->show();
    p.pane->clear();
}

void MainWindow::select_last_list_row(database::TargetName target)
{
    const list_pane p = list_pane_of(ui, target, atlas_cmp_source, cmp1_source, cmp2_source, atlas_cmp_pane, cmp1_pane,
                                     cmp2_pane);
    if (p.source != 0)
        return;
    if (auto *proxy = qobject_cast<QSortFilterProxyModel *>(p.list->model()))
        proxy->invalidate();
    if (QAbstractItemModel *model = p.list->model()) {
        if (model->rowCount() > 0)
            p.list->setCurrentIndex(model->index(model->rowCount() - 1, 0));
    }
    p.go_left->setEnabled(true);
    p.go_right->setEnabled(true);
    p.message->setText(QString());
    p.message->hide();
    p.list->show();
}

// ---- refill ---------------------------------------------------------------------

void MainWindow::update_media_data()
{
    // One refill at a time: the worker adds the rows of every fill it is
    // asked for, so a second one now would show each entry twice. It runs
    // once the first is over.
    if (refill_in_flight) {
        refill_again = true;
        return;
    }
    // What the worker still fetches for these rows is answered into the
    // requests' own copies; the answers are dropped.
    picture_requests.drop_all();
    current_item = nullptr;
    set_aside_unstored_pictures();
    recent_media_model->removeRows(0, recent_media_model->rowCount());
    serie_roots.clear(); // the roots went with the rows
    gallery_pane->clear();
    ui->labelGalleryImageName->setText(QString());
    for (database::TargetName target : list_targets)
        reset_list_pane(target);
    on_disable_pagePhoto_controls();
    emit filling_recent_media_data(recent_media_model, 500, 250);
    watch_refill();
    if (!refill_in_flight)
        put_back_unstored_pictures();
}

void MainWindow::set_aside_unstored_pictures()
{
    // A picture the database does not hold (kept on disk, or only in memory
    // when it could not be written) is not in the refill's answer: it is
    // taken out of the rows that go and put back after the refill.
    QList<DataPreviewItem *> aside;
    for (int row = recent_media_model->rowCount() - 1; row >= 0; --row) {
        auto *top = dynamic_cast<DataPreviewItem *>(recent_media_model->item(row));
        if (top && top->item_type == media_serie) {
            for (int k = top->rowCount() - 1; k >= 0; --k) {
                auto *child = dynamic_cast<DataPreviewItem *>(top->child(k));
                if (child && child->item_type == media_picture && !child->stored_in_db) {
                    top->takeRow(k);
                    aside.prepend(child);
                }
            }
        } else if (top && top->item_type == media_picture && !top->stored_in_db) {
            recent_media_model->takeRow(row);
            aside.prepend(top);
        }
    }
    unstored_pictures_aside += aside;
}

void MainWindow::put_back_unstored_pictures()
{
    const QList<DataPreviewItem *> aside = std::exchange(unstored_pictures_aside, {});
    for (DataPreviewItem *item : aside)
        add_item_to_media_model(item);
}

void MainWindow::watch_refill()
{
    if (!db_worker || !isSignalConnected(QMetaMethod::fromSignal(&MainWindow::filling_recent_media_data)))
        return; // nobody fills: nothing to wait for
    // The worker answers only a fill that worked. What is queued behind the
    // request runs when it is over either way, and its notice reaches this
    // thread after the fill's answer.
    refill_in_flight = true;
    QMetaObject::invokeMethod(
        db_worker, [this] { QMetaObject::invokeMethod(this, [this] { on_refill_settled(); }, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

void MainWindow::on_refill_settled()
{
    refill_in_flight = false;
    put_back_unstored_pictures();
    if (std::exchange(refill_again, false))
        update_media_data();
}

void MainWindow::on_recent_media_data_filled()
{
    // A refill asked for meanwhile replaces these rows at once.
    if (refill_again || recent_media_model->rowCount() == 0)
        return;
    gallery_proxy->invalidate();
    camera_media_proxy->invalidate();
    const int last = gallery_proxy->rowCount() - 1;
    if (last >= 0)
        ui->treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(last, 0));
    for (database::TargetName target : list_targets)
        select_last_list_row(target);
    on_enable_pagePhoto_controls();
    // Fitted once the views have their final size.
    QTimer::singleShot(20, this, &MainWindow::on_action_galleryImageFitWindow_triggered);
    QTimer::singleShot(20, this, &MainWindow::on_atlasImages_fitWindow);
}

void MainWindow::update_media_views()
{
    if (gallery_proxy->rowCount() == 0) {
        gallery_pane->clear();
        ui->labelGalleryImageName->setText(QString());
        on_disable_pagePhoto_controls();
        on_actData_update();
    } else {
        ui->treeGalleryMultimedia->selectionModel()->clearSelection();
        ui->treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(gallery_proxy->rowCount() - 1, 0));
    }
    // The comparison lists follow (their own loaders once they have them).
    for (database::TargetName target : list_targets)
        select_last_list_row(target);
}

// ---- new pictures ---------------------------------------------------------------

void MainWindow::save_img_to_disk(DataPreviewItem *img_info, QImage *img)
{
    if (!save_to_disk_enabled || !img_info || !img)
        return;
    // The picture still goes to the database: a word is enough.
    const QString fault =
        write_picture_copy(*img, images_path, img_info->text(), picture_suffix(current_image_format));
    if (!fault.isEmpty())
        toast(fault);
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
        // A series taken before the last refill has its root from the
        // worker: look it up by series and station, so it never splits.
        for (int row = 0; row < recent_media_model->rowCount() && !root; ++row) {
            auto *top = dynamic_cast<DataPreviewItem *>(recent_media_model->item(row));
            if (top && top->item_type == media_serie && top->serie_id == item->serie_id && top->src == item->src)
                root = top;
        }
        if (root)
            serie_roots.insert(item->serie_id, root);
    }
    if (!root) {
        root = new DataPreviewItem(QStringLiteral("serie_") + item->text(), item->date_time, media_serie, true);
        root->id = item->id;
        root->src = item->src;
        root->serie_id = item->serie_id;
        root->act_id = item->act_id;
        root->act_src = item->act_src;
        root->stored_in_db = item->stored_in_db;
        recent_media_model->appendRow(root);
        serie_roots.insert(item->serie_id, root);
    }
    root->appendRow(item);
    make_serie_icon(root, 150, 150);
}

void MainWindow::on_save_img_to_db_succeed(DataPreviewItem *img_info, QImage *img)
{
    unanswered_saves.remove(img_info);
    if (refill_in_flight) {
        // Stored before the refill was read: it comes with the refill's rows.
        delete img_info;
        delete img;
        return;
    }
    add_item_to_media_model(img_info);
    // The picture is shown as the database keeps it: encoding and decoding
    // it again at full size is done on the picture worker's thread. Pictures
    // are filed at once, in order; of several stored quickly only the newest
    // is shown, and nothing for an entry a refill has taken meanwhile.
    ++gallery_shows_pending;
    const QImage stored = *img;
    delete img;
    const QPointer<DataPreviewItem> item(img_info);
    snapshot_worker->run(
        this,
        [stored] {
            QImage in = stored;
            QImage shown;
            jpeg_recompress(&shown, &in);
            return shown;
        },
        [this, item](const QImage &shown) {
            if (--gallery_shows_pending > 0 || !item)
                return;
            add_img_to_bands(item, shown);
        });
}

void MainWindow::add_img_to_bands(DataPreviewItem *preview, const QImage &shown)
{
    const QString moment_text = date_text::shown_moment(preview->date_time);

    suppress_gallery_fetch = true;
    current_item = preview;
    ui->labelGalleryImageName->setText(preview->text());
    const int last = gallery_proxy->rowCount() - 1;
    if (last >= 0)
        ui->treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(last, 0));
    gallery_pane->show_picture(shown);

    for (database::TargetName target : list_targets) {
        const list_pane p = list_pane_of(ui, target, atlas_cmp_source, cmp1_source, cmp2_source, atlas_cmp_pane,
                                         cmp1_pane, cmp2_pane);
        if (p.source != 0)
            continue;
        select_last_list_row(target);
        p.name->setText(preview->text());
        p.date->setText(moment_text);
        p.pane->show_picture(shown);
    }
    on_enable_pagePhoto_controls();
    suppress_gallery_fetch = false;
}

void MainWindow::on_save_img_to_db_disk_backup(DataPreviewItem *img_info, QImage *img)
{
    unanswered_saves.remove(img_info);
    // Written whole and checked before the user is told where it is.
    img_info->stored_in_db = false;
    QString fault;
    const QString path = write_picture_backup(img_info, *img, &fault);
    img_info->file_path = path;
    if (path.isEmpty()) {
        // No file: the picture stays in memory with its entry, so it is not
        // lost while the program runs.
        img_info->setImage(*img);
    }
    delete img;
    // Filed before the message: while it is shown the server may come back
    // and the backup be stored, which looks for its entry.
    add_item_to_media_model(img_info);
    if (!path.isEmpty()) {
        show_information(this, tr("Не удалось добавить изображение в базу данных"),
                         tr("Изображение будет сохранено на диск: ") + images_path + QLatin1Char('/'));
    } else {
        show_critical(this, tr("Не удалось сохранить изображение"),
                      tr("Изображение не добавлено в базу данных и не записано на диск: ") + images_path +
                          QStringLiteral(" (") + fault + QStringLiteral(")") +
                          tr("\nОно доступно до закрытия программы; сохраните его вручную."));
    }
}

// ---- series check marks ---------------------------------------------------------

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

// ---- fetched pictures -----------------------------------------------------------

void MainWindow::show_gallery_picture(const QImage &picture, const QString &name)
{
    gallery_pane->show_picture(picture);
    ui->labelGalleryImageName->setText(name);
}

void MainWindow::on_get_img_res(bool result, database::TargetName target)
{
    if (target > database::save_selected_to_folder)
        return;
    // Stale answers, and answers to somebody else's request, end here.
    if (!picture_requests.answer(target, result))
        return;
    const QImage &picture = *picture_requests.picture(target);
    DataPreviewItem *item = picture_requests.item(target);
    switch (target) {
    case database::gallery_view:
        if (!ui->treeGalleryMultimedia->currentIndex().isValid())
            return; // the gallery moved on
        show_gallery_picture(picture, item ? item->text() : QString());
        break;
    case database::atlas_page:
    case database::compare_first:
    case database::compare_second: {
        const list_pane p = list_pane_of(ui, target, atlas_cmp_source, cmp1_source, cmp2_source, atlas_cmp_pane,
                                         cmp1_pane, cmp2_pane);
        p.pane->show_picture(picture);
        p.name->setText(item ? item->text() : QString());
        p.date->setText(date_prefix + (item ? date_text::shown_moment(item->date_time) : QString()));
        break;
    }
    case database::save_to_disk:
        save_fetched_to_chosen_file(result);
        break;
    case database::save_selected_to_folder:
        if (!result) {
            save_progress->close();
            pending_save_items.clear();
            show_critical(this, tr("Ошибка при сохранении изображения"),
                          tr("Не удалось загрузить изображение из базы данных"));
            return;
        }
        if (!pending_save_items.isEmpty())
            save_imgs_to_selected_folder(pending_save_items.takeLast());
        break;
    default:
        break;
    }
}

void MainWindow::set_current_serie_id(int serie_id)
{
    current_serie = serie_id;
}

void MainWindow::on_save_video_preview_succeed(DataPreviewItem *vid_info)
{
    if (refill_in_flight) {
        delete vid_info; // comes with the refill's rows, as above
        return;
    }
    add_item_to_media_model(vid_info);
}
