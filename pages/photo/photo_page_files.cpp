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
#include <utility>

// ---- adding, editing, refreshing ------------------------------------------------

void PhotoPage::on_buttonAddNewGalleryImage_clicked()
{
    const QString file =
        choose_open_file(tr("Загрузка снимка из файла"), images_path, tr("Image Files (*.png *.jpg *.bmp)"));
    if (file.isEmpty())
        return;
    // Named after the moment it was chosen, filed once it has been read.
    const QDateTime now = QDateTime::currentDateTime();
    // The moment of choosing is captured by value because the lambda runs only once the picture
    // has been read, which may be noticeably later than the click.
    import_picture_file(this, window, file, [this, now](QImage whole) {
        auto *picture = new QImage(std::move(whole));
        // The text doubles as the proposed file name when the entry is saved to disk, so the time
        // is written with dashes: 14:07:09 becomes 14-07-09.
        auto *item = new DataPreviewItem(now.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + QStringLiteral("_ext"),
                                         now, media_picture, false);
        // Both objects travel as bare pointers and nothing here keeps or deletes them, so whoever
        // receives the signal has to take them over.
        emit importing_picture(item, picture);
    });
}

void PhotoPage::on_buttonEditGalleryImage_clicked()
{
    // Without a usable current entry the lookup yields null and the dialog is never opened.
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

// First half of saving one picture: it settles path and format, then asks for the pixels. The
// write happens in save_fetched_to_chosen_file once the request is answered, so the user's choice
// has to survive in save_file_path and save_file_format until then.
void PhotoPage::save_img_to_disk_selected(DataPreviewItem *img_info)
{
    if (!img_info)
        return;
    const QString proposed = QDir::homePath() + QLatin1Char('/') + plain_file_name(img_info->text()) +
                             picture_suffix(current_image_format);
    const QString chosen = choose_save_file(tr("Сохранение изображения"), proposed, tr("Изображения (*.jpg *.bmp)"));
    if (chosen.isEmpty())
        return;
    // The order matters: the format is worked out from the finished path, not from what the user
    // typed, so the name must be completed first.
    save_file_path = one_picture_save_name(chosen, current_image_format);
    save_file_format = one_picture_save_format(save_file_path);
    gallery.current_item = img_info;
    // A serie entry has no single picture of its own to fetch, so its collage is asked for; other
    // entries ask for their one picture.
    picture_requests.ask(database::save_to_disk, img_info,
                         img_info->item_type == media_serie ? PictureRequests::serie_collage
                                                            : PictureRequests::single_picture);
}

// Second half of the single save, run when the request made in save_img_to_disk_selected is
// answered. On failure the user is told and no file is touched.
void PhotoPage::save_fetched_to_chosen_file(bool result)
{
    if (!result) {
        show_critical(window, tr("Ошибка при сохранении изображения"),
                      tr("Не удалось загрузить изображение из базы данных"));
        return;
    }
    write_chosen_file(*picture_requests.picture(database::save_to_disk));
}

void PhotoPage::write_chosen_file(const QImage &picture)
{
    QString fault;
    // The temporary byte array behind constData() lives until the end of this whole expression,
    // which covers the call. Keeping the pointer in a variable for a later statement would leave
    // it dangling.
    if (picture_file::write_whole(picture, save_file_path, save_file_format.toLatin1().constData(), 100, &fault))
        emit notice(tr("Изображение успешно сохранено"));
    else
        show_critical(window, tr("Ошибка при сохранении изображения"),
                      tr("Не удалось сохранить изображение по указанному адресу: ") + fault);
}

// ---- checked pictures into a folder ---------------------------------------------

void PhotoPage::warn_nothing_ticked()
{
    MessagePresenter::instance().show_labelled(nullptr, QMessageBox::Warning, tr("Внимание"),
                                               tr("Не выбрано ни одного изображения!"), QMessageBox::Ok,
                                               {{QMessageBox::Ok, tr("Ок")}});
}

// Gathers the ticked pictures, asks for a folder and starts the chain that saves them. Only this
// setup runs here; each later step is set off by the answer to the fetch before it.
void PhotoPage::on_action_saveSelectedGalleryImagesToDisk_triggered()
{
    // Entries of an earlier run may still be listed, and they would otherwise be saved again with
    // the new ones.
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
        warn_nothing_ticked();
        return;
    }
    const QString folder = choose_folder(tr("Выберите директорию для сохранения"), QStringLiteral("/home"));
    if (folder.isEmpty())
        return;
    save_folder = folder;
    // Names left from an earlier run would turn this run's success notice into an error message.
    folder_unsaved_names.clear();
    dialogs.save_progress->setProgressMaximum(pending_save_items.size());
    dialogs.save_progress->setProgressValue(0);
    dialogs.save_progress->show();
    save_next_into_folder();
}

// One turn of the folder chain: save_next_into_folder asks for a picture, the answer arrives here,
// the picture is written and the next one is asked for. Only one fetch is outstanding at a time,
// so the fetched pictures do not pile up in memory.
void PhotoPage::save_imgs_to_selected_folder(DataPreviewItem *img_info)
{
    // The fetched picture is the request's own; its item may be gone from
    // the gallery by now, the name it was asked under is kept with it.
    const QString name = img_info ? img_info->text() : QStringLiteral("image");
    // A false result means write_into_folder has already closed the progress dialog and emptied
    // the list; the chain ends simply because nothing more is asked for.
    if (write_into_folder(name, *picture_requests.picture(database::save_selected_to_folder)))
        save_next_into_folder();
}

// Returns true when the chain may go on. Cancelling and a failed write both end the whole run,
// while files written before that stay in the folder.
bool PhotoPage::write_into_folder(const QString &name, const QImage &picture)
{
    // Cancelling takes effect here, between fetch and write: the picture that has just arrived is
    // dropped and no further one is requested.
    if (dialogs.save_progress->getCancelState()) {
        dialogs.save_progress->close();
        pending_save_items.clear();
        return false;
    }
    const QString path = unique_file_path(save_folder, name, picture_suffix(current_image_format));
    // Preset for the case of an empty path: the || below then skips write_whole, which would
    // otherwise supply the reason, and this text is what the user sees.
    QString fault = tr("недопустимое имя файла");
    // Suffix and encoding both come from current_image_format, 0 giving JPEG and any other value
    // BMP, so the two have to be changed together.
    if (path.isEmpty() || !picture_file::write_whole(picture, path, current_image_format != 0 ? "BMP" : "JPEG", 100, &fault)) {
        dialogs.save_progress->close();
        pending_save_items.clear();
        show_critical(window, tr("Ошибка при сохранении изображения"),
                      tr("Не удалось сохранить выбранные изображения на диск: ") + fault);
        return false;
    }
    dialogs.save_progress->setProgressValue(dialogs.save_progress->getProgressValue() + 1);
    return true;
}

// Either asks for the next picture or, with none left, closes the run with its summary. It returns
// right after asking; the answer brings control back through save_imgs_to_selected_folder.
void PhotoPage::save_next_into_folder()
{
    // Entries deleted meanwhile are passed over.
    while (!pending_save_items.isEmpty() && !pending_save_items.last())
        pending_save_items.removeLast();
    if (pending_save_items.isEmpty()) {
        dialogs.save_progress->close();
        if (folder_unsaved_names.isEmpty()) {
            emit notice(tr("Выбранные изображения успешно сохранены"));
            return;
        }
        // std::exchange hands the names to the message and empties the member in one step, so they
        // are reported once.
        show_critical(window, tr("Ошибка при сохранении изображения"),
                      tr("Не удалось прочитать из базы данных и сохранить: %1. Остальные выбранные изображения "
                         "сохранены.")
                          .arg(std::exchange(folder_unsaved_names, {}).join(QStringLiteral(", "))));
        return;
    }
    // Work proceeds from the end of the list, which is why the loop above trims vanished entries
    // there and nowhere else.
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

// Sorts the gallery into what a deletion needs without changing anything, so it can be called
// again after the question. Each row taken gets one group in keys, possibly empty. Example with
// checked_only: row 0 is a ticked stored picture with id 7, row 1 a partly ticked serie whose
// second child, id 12, is ticked, row 2 a ticked capture still waiting. Walking upwards gives the
// groups [], [12], [7], three rows and one waiting capture.
PhotoPage::deletion PhotoPage::collect_deletion(bool checked_only) const
{
    deletion what;
    // One entry: its stored row's key, or its capture still in the outbox.
    // One deleted already, which waits for its mark, is not asked again.
    const auto take = [this, &what](const DataPreviewItem *item, QVector<media_key> &keys) {
        // Needed here as well as in the loops below, because a serie taken whole passes its
        // children in without checking them first.
        if (awaits_mark(item->capture_id))
            return;
        if (MediaGallery::is_waiting_capture(item)) {
            what.waiting_captures << qMakePair(item->capture_id, item->item_type);
            return;
        }
        // A video counts as stored by its id alone: with stored_in_db false, id 5 goes on and id
        // -1 stops here. The entry's row is still listed by the caller, so it leaves the view
        // although no key is sent.
        if (!item->stored_in_db && !(item->item_type == media_video && item->id >= 0))
            return; // a file of the station's own: nothing stored
        const media_key key{item->id, item->src, item->item_type};
        keys << key;
        if (item->capture_id.isEmpty())
            return;
        what.stored_captures << stored_capture{key, item->capture_id};
        // The check is optional: with no function set, no name is collected and refuse_unnoted
        // lets the deletion pass.
        if (deletion_can_be_noted && !deletion_can_be_noted(item->capture_id))
            what.unnoted_names << item->text();
    };
    for (int row = gallery.recent_media_model()->rowCount() - 1; row >= 0; --row) {
        auto *item = dynamic_cast<DataPreviewItem *>(gallery.recent_media_model()->item(row));
        if (!item || awaits_mark(item->capture_id))
            continue;
        // A serie counts as whole only when fully ticked. A partly ticked one falls through to the
        // loop over its children, and an unticked entry without children adds nothing there.
        const bool whole = !checked_only || item->checkState() == Qt::Checked;
        if (whole) {
            QVector<media_key> keys;
            if (item->item_type == media_serie) {
                for (int k = 0; k < item->rowCount(); ++k) {
                    if (auto *child = dynamic_cast<const DataPreviewItem *>(item->child(k)))
                        take(child, keys);
                }
            } else {
                take(item, keys);
            }
            what.keys << keys;
            // Persistent indexes follow their rows as others are inserted or removed and turn
            // invalid once the row is gone; remove_deleted_rows relies on both, since the answer
            // may come much later.
            what.rows << QPersistentModelIndex(item->index());
            continue;
        }
        for (int k = item->rowCount() - 1; k >= 0; --k) {
            auto *child = dynamic_cast<DataPreviewItem *>(item->child(k));
            if (!child || child->checkState() != Qt::Checked || awaits_mark(child->capture_id))
                continue;
            QVector<media_key> keys;
            take(child, keys);
            what.keys << keys;
            what.rows << QPersistentModelIndex(child->index());
        }
    }
    return what;
}

// True means the deletion must not go ahead and the user has been told why. One capture that
// cannot be noted stops the whole deletion, including entries that could have been deleted.
bool PhotoPage::refuse_unnoted(const deletion &what)
{
    if (what.unnoted_names.isEmpty())
        return false;
    QStringList names;
    for (const QString &name : what.unnoted_names)
        names << QStringLiteral("«%1»").arg(name);
    MessagePresenter::instance().show_labelled(
        window, QMessageBox::Warning, tr("Изображения не удалены"),
        tr("Изображения не удалены: папка снимков на диске станции недоступна, и отметку об удалении некуда "
           "записать, а без неё при следующем запуске в базу данных могут вернуться: %1. Удалите их, когда диск "
           "станции снова будет принимать снимки.")
            .arg(names.join(QStringLiteral(", "))),
        QMessageBox::Ok, {{QMessageBox::Ok, tr("Ок")}});
    return true;
}

void PhotoPage::on_buttonDeleteAllGalleryImages_clicked()
{
    // deleting_rows stays filled from start_deletion until remove_deleted_rows takes it, so a
    // non-empty list means an answer is still due.
    if (gallery.recent_media_model()->rowCount() == 0 || !deleting_rows.isEmpty())
        return;
    // Asked before the question too, so nobody confirms a deletion that would then be refused.
    if (refuse_unnoted(collect_deletion(false)))
        return;
    if (!confirm_deletion(tr("Будут удалены все снимки и данные о видеозаписях из базы данных\nХотите продолжить?")))
        return;
    // Collected afresh because entries may have come, gone or been stored while the question was
    // open; the first result could name the wrong ones.
    const deletion what = collect_deletion(false);
    if (what.rows.isEmpty())
        return; // only entries deleted already, which wait for their marks
    if (refuse_unnoted(what))
        return;
    start_deletion(what, true);
}

void PhotoPage::on_buttonDeleteCheckedGalleryImages_clicked()
{
    if (!deleting_rows.isEmpty())
        return; // one deletion at a time
    // A highlighted entry is not a ticked one: asked nothing, told so.
    const deletion ticked = collect_deletion(true);
    // Rows are tested, not keys: a ticked capture still in the outbox has no stored key yet is a
    // valid thing to delete.
    if (ticked.rows.isEmpty()) {
        warn_nothing_ticked();
        return;
    }
    if (refuse_unnoted(ticked))
        return;
    if (!confirm_deletion(tr("Выделенные изображения и данные о видеозаписях будут удалены из базы данных. Это "
                             "действие нельзя отменить.\nХотите продолжить?")))
        return;
    // Taken as the entries stand now: the box let the gallery change.
    const deletion what = collect_deletion(true);
    if (what.rows.isEmpty() || refuse_unnoted(what))
        return;
    start_deletion(what, false);
}

// Deletion has two independent ends: the worker's answer for stored rows, and the outbox's mark
// for each waiting capture. The record added to deletions_under_way tracks both, and
// finish_deletions reports success only when both are in. Callers must pass at least one row,
// since an empty deleting_rows reads as "no deletion running".
void PhotoPage::start_deletion(const deletion &what, bool whole_gallery)
{
    deleting_rows = what.rows;
    deleting_stored_captures = what.stored_captures;
    deletion_under_way under_way;
    for (const auto &capture : what.waiting_captures)
        under_way.awaiting_marks.insert(capture.first);
    // The record has to be listed before the signals below go out: a directly connected receiver
    // may answer at once, and on_discard_noted ignores a capture that no listed deletion is
    // waiting for.
    deletions_under_way << under_way;
    // Decided once, now: a capture still in the outbox is never stored,
    // whatever comes next and in whatever order (the uploader storing it
    // meanwhile, a refill taking its entry, the worker's answer); the
    // outbox deletes its row should it have one by then. Their entries go
    // once the outbox has the deletion on its disk, where a kill cannot
    // undo it; nothing the worker answers (it may wait for a hung server)
    // changes that.
    for (const auto &capture : what.waiting_captures)
        emit discarding_capture(capture.first, capture.second);
    // The answer is played back directly as a success with nothing kept. Rows whose captures still
    // await their marks survive that call and go later in on_discard_noted.
    if (no_stored_rows(what.keys)) {
        // Only captures still in the outbox: nothing for the database to
        // do, which may be away.
        if (whole_gallery)
            on_media_data_deleted(true, {});
        else
            on_selected_media_data_deleted(true, {});
        return;
    }
    if (whole_gallery) {
        dialogs.delete_progress->setProgressMaximum(gallery.recent_media_model()->rowCount());
        dialogs.delete_progress->setProgressValue(0);
    } else {
        dialogs.delete_progress->setProgressMaximum(what.keys.size());
    }
    // Shown before the request is emitted: a receiver answering within the emit closes the dialog,
    // and showing it afterwards would leave it standing.
    dialogs.delete_progress->show();
    if (whole_gallery)
        emit deleting_media_data(what.keys);
    else
        emit deleting_selected_media_data(what.keys);
}

// Groups may be empty, so the list's size says nothing: [[], []] counts as no stored rows, [[],
// [12]] does not. An empty list gives true as well.
bool PhotoPage::no_stored_rows(const media_key_groups &keys)
{
    return std::all_of(keys.cbegin(), keys.cend(), [](const QVector<media_key> &group) { return group.isEmpty(); });
}

void PhotoPage::remove_deleted_rows(bool is_succeed, const QVector<media_key> &kept)
{
    QList<QPersistentModelIndex> rows;
    // Both members are emptied before the result is looked at, so a failed deletion also frees the
    // buttons for another try.
    rows.swap(deleting_rows);
    const QVector<stored_capture> stored_captures = std::exchange(deleting_stored_captures, {});
    if (!is_succeed)
        return; // nothing was deleted: every entry stays
    // Type, id and src must all agree; an equal id alone does not make it the same stored row.
    const auto is_kept_key = [&kept](const media_key &key) {
        return std::any_of(kept.cbegin(), kept.cend(), [&key](const media_key &other) {
            return other.type == key.type && other.id == key.id && other.src == key.src;
        });
    };
    // Rows the user may not change stay, in the database and in view; so
    // do captures whose deletion is not on the outbox's disk yet (stored
    // meanwhile or not), until it is.
    const auto is_kept = [this, &is_kept_key](const QStandardItem *entry) {
        const auto *item = dynamic_cast<const DataPreviewItem *>(entry);
        if (item && awaits_mark(item->capture_id))
            return true;
        return item && item->item_type != media_serie && !MediaGallery::is_waiting_capture(item) &&
               is_kept_key(media_key{item->id, item->src, item->item_type});
    };
    // Runs only after the database has succeeded, and passes over kept rows, whose captures must
    // not be discarded while the row lives on. These captures are in no awaiting_marks set, so
    // their later marks are ignored by on_discard_noted.
    for (const stored_capture &capture : stored_captures) {
        if (!is_kept_key(capture.key))
            emit discarding_capture(capture.capture_id, capture.key.type);
    }
    // The map is cleared only if it still points at this very root, as another root may be
    // registered under the same serie_id by now. Call it before removing the row: the model
    // deletes the item with it, and serie_id could no longer be read.
    const auto forget_root = [this](DataPreviewItem *root) {
        if (root && gallery.series_roots().value(root->serie_id) == root)
            gallery.series_roots().remove(root->serie_id);
    };
    QStandardItemModel *model = gallery.recent_media_model();
    // Roots that lost some children, each listed once, so a collage is redrawn once after all
    // removals instead of after each child.
    QList<QStandardItem *> touched_roots;
    for (const QPersistentModelIndex &row : qAsConst(rows)) {
        if (!row.isValid())
            continue; // a refill or the outbox took it meanwhile
        QStandardItem *item = model->itemFromIndex(row);
        if (!item || is_kept(item))
            continue;
        auto *entry = dynamic_cast<DataPreviewItem *>(item);
        if (entry && entry->item_type == media_serie) {
            // Counting down keeps the remaining numbers valid. With three children and the middle
            // one kept, rows 2 and 0 go, one child is left, and the root stays to get a new
            // collage.
            for (int k = item->rowCount() - 1; k >= 0; --k) {
                if (!is_kept(item->child(k)))
                    item->removeRow(k);
            }
            if (item->rowCount() > 0) {
                if (!touched_roots.contains(item))
                    touched_roots << item;
                continue;
            }
            forget_root(entry);
        } else if (QStandardItem *parent = item->parent(); parent && !touched_roots.contains(parent)) {
            touched_roots << parent;
        }
        // The list holds bare pointers, and removeRow destroys the item; an entry left here would
        // dangle in the loop below.
        touched_roots.removeAll(item);
        model->removeRow(row.row(), row.parent());
    }
    for (QStandardItem *root : qAsConst(touched_roots)) {
        auto *serie = dynamic_cast<DataPreviewItem *>(root);
        if (!serie)
            continue;
        // A root whose last child went by itself has nothing left to show, so it leaves the map
        // and the model too.
        if (serie->rowCount() > 0) {
            make_serie_icon(serie, 150, 150);
        } else {
            forget_root(serie);
            model->removeRow(serie->row());
        }
    }
}

// Common end for both kinds of deletion, also called straight from start_deletion when the
// database has nothing to do.
void PhotoPage::on_selected_media_data_deleted(bool is_succeed, const QVector<media_key> &kept)
{
    dialogs.delete_progress->close();
    remove_deleted_rows(is_succeed, kept);
    for (deletion_under_way &under_way : deletions_under_way) {
        // Answers carry no identity, so this one goes to the oldest record without an answer.
        // Earlier records that are answered but still wait for marks are stepped over.
        if (!under_way.answered) {
            under_way.answered = true;
            under_way.succeeded = is_succeed;
            break;
        }
    }
    finish_deletions();
    // The chosen patient's pictures follow.
    emit media_deleted();
    update_media_views();
}

// The empty id is ruled out first: entries without a capture all share it and must never be taken
// for waiting ones.
bool PhotoPage::awaits_mark(const QString &capture_id) const
{
    return !capture_id.isEmpty() &&
           std::any_of(deletions_under_way.cbegin(), deletions_under_way.cend(),
                       [&capture_id](const deletion_under_way &d) { return d.awaiting_marks.contains(capture_id); });
}

// Drops each deletion that has both its answer and all its marks; a failed one goes without a
// notice. The index advances only past records that stay. With the first still waiting for a mark
// and the second complete, the second is reported and removed while the first remains at index 0.
void PhotoPage::finish_deletions()
{
    for (int i = 0; i < deletions_under_way.size();) {
        const deletion_under_way &under_way = deletions_under_way.at(i);
        if (!under_way.answered || !under_way.awaiting_marks.isEmpty()) {
            ++i;
            continue;
        }
        if (under_way.succeeded)
            emit notice(tr("Изображения и данные о видеофайлах были удалены"));
        deletions_under_way.removeAt(i);
    }
}

void PhotoPage::on_discard_noted(const QString &capture_id)
{
    if (!awaits_mark(capture_id))
        return; // a stored capture's, whose entry went with its row
    for (deletion_under_way &under_way : deletions_under_way)
        under_way.awaiting_marks.remove(capture_id);
    // Every entry of it, whatever a refill or the uploader made of it
    // meanwhile; none comes back.
    gallery.on_capture_discarded(capture_id);
    // This mark may have been the last thing an already answered deletion waited for, in which
    // case its success notice goes out now.
    finish_deletions();
    update_media_views();
}

void PhotoPage::on_discard_delayed(const QString &capture_id, const QString &fault)
{
    for (deletion_under_way &under_way : deletions_under_way) {
        // Left to right evaluation matters: delay_told is set only for deletions that hold this
        // capture. The exchange returns the old value, so three delayed captures of one deletion
        // produce one log line at most and one notice.
        if (!under_way.awaiting_marks.contains(capture_id) || std::exchange(under_way.delay_told, true))
            continue;
        if (!fault.isEmpty())
            qWarning("A deletion waits for the outbox's disk: %s", qUtf8Printable(fault));
        emit notice(tr("Удаление снимков ждёт места на диске станции: отметку об удалении не удалось записать. "
                       "Снимки останутся в галерее, пока она не будет записана; освободите место на диске."));
    }
}

void PhotoPage::on_media_data_deleted(bool is_succeed, const QVector<media_key> &kept)
{
    // The two kinds of deletion differ only in how they are requested; the whole gallery also goes
    // through the row list, so entries that arrived after the request are not removed.
    on_selected_media_data_deleted(is_succeed, kept);
}
