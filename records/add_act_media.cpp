// The study's pictures: taking pictures into the study from the gallery and
// from files, series numbering and check states, deleting, the picture pane
// with its description, the sliding gallery panel and the preview.

#include "add_act.h"
#include "ui_add_act.h"

#include "bounded_picture_reader.h"
#include "connection_check.h"
#include "date_text.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "message_presenter.h"
#include "ordered_worker.h"
#include "picture_integrity.h"
#include "picture_fetch.h"
#include "serie_collage.h"
#include "thumbnails.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStandardItemModel>
#include <QTimer>
#include <memory>

namespace {

// Null and rows that are not DataPreviewItem both give null, so the results of child() and
// itemFromIndex() can be passed in unchecked and the test made once, on what comes back.
DataPreviewItem *media_item(QStandardItem *item)
{
    return dynamic_cast<DataPreviewItem *>(item);
}

// A check state that does not read as a number counts as unchecked.
int check_state_of(const QStandardItem *item)
{
    bool ok = false;
    const int state = item->data(Qt::CheckStateRole).toInt(&ok);
    // -1 equals none of Qt's states (0, 1, 2), so a comparison with Checked simply fails.
    // reset_serie_check_flags lifts it to 0 before casting it to a Qt::CheckState.
    return ok ? state : -1;
}

// Only addresses are compared and the item searched for is not read, so a null request or choice
// just counts as not found.
bool contains_item(QStandardItem *tree, const QStandardItem *item)
{
    if (!tree || !item)
        return false;
    if (tree == item)
        return true;
    for (int k = 0; k < tree->rowCount(); ++k) {
        if (contains_item(tree->child(k), item))
            return true;
    }
    return false;
}

// The text of the starting item itself is not compared, only what lies below it at any depth. That
// suits the invisible root of a model, and pictures inside series are found as well.
bool contains_name(const QStandardItem *tree, const QString &name)
{
    for (int k = 0; k < tree->rowCount(); ++k) {
        const QStandardItem *item = tree->child(k);
        if (item && (item->text() == name || contains_name(item, name)))
            return true;
    }
    return false;
}

// One animation per panel: a new one stops the one still running.
void animate(QPointer<QPropertyAnimation> &running, QWidget *widget, const char *property, int from, int to,
             QObject *owner, const std::function<void()> &finished = {})
{
    // An animation stopped before its end does not emit finished, so a hiding cut short by a new
    // showing does not run its last step and hide the panel.
    if (running)
        running->stop();
    auto *animation = new QPropertyAnimation(widget, property, owner);
    running = animation;
    animation->setDuration(250);
    animation->setStartValue(from);
    animation->setEndValue(to);
    if (finished)
        check_connected(QObject::connect(animation, &QPropertyAnimation::finished, owner, finished), Q_FUNC_INFO);
    // The animation deletes itself when it stops, and the QPointer then turns null, so the next
    // call does not stop a dead object.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// ---- taking pictures into the study ------------------------------------------------------

void add_act::set_recent_media_source(QStandardItemModel *model)
{
    // The first model given stays; later calls change nothing. Until then recent_model is null,
    // which the gallery methods test for.
    if (recent_model)
        return;
    recent_model = model;
    gallery_proxy->setSourceModel(model);
}

void add_act::set_patient_media_source(QStandardItemModel *model)
{
    if (!patient_model)
        patient_model = model;
}

// Copies one item without its children; callers append the child copies themselves. Null, or a
// type other than picture or series, gives null. The copy keeps the source's id and src, so it
// still refers to the same stored picture.
DataPreviewItem *add_act::copy_media_item(DataPreviewItem *source)
{
    if (!source || (source->type() != media_picture && source->type() != media_serie))
        return nullptr;
    auto *copy = new DataPreviewItem(source->text(), source->date_time, source->type(), true);
    if (source->type() == media_picture) {
        // A picture copy is shown under the name the save stores: the second
        // it was filed, each copy a second of its own (two copies of one
        // picture are told apart, from each other and from the copies the
        // study has stored), and the study's key once it has one.
        const int act_id = edit_mode ? act_data.value(0).toInt() : -1;
        const int act_src = act_data.value(1).toInt();
        QDateTime filed = QDateTime::currentDateTime();
        // Milliseconds are dropped so that the comparison with last_copy_filed works on whole
        // seconds, the step by which copies are told apart.
        filed.setTime(QTime(filed.time().hour(), filed.time().minute(), filed.time().second()));
        // Three copies made within 10:00:05 are filed at :05, :06 and :07, since each one not
        // later than the last is put a second after it. This also holds when the clock is set
        // back.
        if (last_copy_filed.isValid() && filed <= last_copy_filed)
            filed = last_copy_filed.addSecs(1);
        // last_copy_filed covers only copies made here. The names already in the study are
        // searched too, series included, and each one taken moves the time on by a second.
        while (contains_name(act_media->invisibleRootItem(), date_text::study_copy_name(filed, act_src, act_id)))
            filed = filed.addSecs(1);
        last_copy_filed = filed;
        copy->date_time = filed;
        copy->setText(date_text::study_copy_name(filed, act_src, act_id));
    }
    copy->id = source->id;
    copy->src = source->src;
    // The first item of a source series draws a new number and the following ones find it in the
    // map, so they stay together. With next_serie_id at 4, every item of source series 17 gets 4
    // and the next series 5. An item with -1 belongs to no series and keeps the copy's own value.
    if (source->serie_id != -1) {
        if (!serie_id_map.contains(source->serie_id))
            serie_id_map.insert(source->serie_id, next_serie_id++);
        copy->serie_id = serie_id_map.value(source->serie_id);
    }
    // The image may not be loaded yet; the copy then has just the icon, taken over below in either
    // case.
    if (source->image)
        copy->setImage(*source->image);
    copy->setData(source->data(Qt::DecorationRole), Qt::DecorationRole);
    copy->stored_in_db = source->stored_in_db;
    copy->file_path = source->file_path;
    return copy;
}

void add_act::add_checked_gallery_images()
{
    // Compared with the count after the loop, this tells whether any top-level row was added.
    const int before = act_media->rowCount();
    for (int row = 0; recent_model && row < recent_model->rowCount(); ++row) {
        DataPreviewItem *item = media_item(recent_model->item(row));
        if (!item)
            continue;
        const int state = check_state_of(item);
        if (item->type() == media_serie) {
            // A fully checked series brings all its pictures, whatever their own states say; a
            // partly checked one brings only the checked ones. With three pictures and only the
            // second checked, the study gets the series with one picture.
            if (state != Qt::PartiallyChecked && state != Qt::Checked)
                continue;
            // Cannot be null here, because the item is known to be a series.
            DataPreviewItem *root = copy_media_item(item);
            for (int k = 0; k < item->rowCount(); ++k) {
                DataPreviewItem *child = media_item(item->child(k));
                if (child && (state == Qt::Checked || check_state_of(child) == Qt::Checked)) {
                    if (DataPreviewItem *copy = copy_media_item(child))
                        root->appendRow(copy);
                }
            }
            act_media->appendRow(root);
        } else if (item->type() == media_picture && state == Qt::Checked) {
            act_media->appendRow(copy_media_item(item));
        }
    }
    act_media_proxy->invalidate();
    gallery_proxy->invalidate();
    // Opening a stored study with pictures checked in the gallery changes it.
    if (edit_mode && act_media->rowCount() > before)
        data_has_been_changed();
}

void add_act::on_action_addImageToAct_triggered()
{
    // While saving is set the study's model is with the save, so no rows may be added to it.
    if (saving || !recent_model)
        return;
    const QModelIndex current = ui->treeGalleryMedia->currentIndex();
    if (!current.isValid())
        return;
    data_has_been_changed();
    // The tree gives a proxy index, while itemFromIndex accepts only an index of its own model,
    // hence the mapping first.
    DataPreviewItem *copy = copy_media_item(media_item(recent_model->itemFromIndex(gallery_proxy->mapToSource(current))));
    if (!copy)
        return;
    if (copy->type() == media_serie) {
        // Children hang below column 0, but the current index may lie in another column of the
        // row.
        const QModelIndex first = current.sibling(current.row(), 0);
        // The rows are counted through the proxy, so only pictures the filter lets through are
        // copied. The loop runs from the last to the first, so the copies stand in the reverse of
        // the displayed order.
        for (int k = gallery_proxy->rowCount(first) - 1; k >= 0; --k) {
            QStandardItem *child = recent_model->itemFromIndex(gallery_proxy->mapToSource(gallery_proxy->index(k, 0, first)));
            if (DataPreviewItem *child_copy = copy_media_item(media_item(child)))
                copy->appendRow(child_copy);
        }
    }
    act_media->appendRow(copy);
    make_last_act_row_current();
}

void add_act::on_action_addImageFromFile_triggered()
{
    const QStringList paths = QFileDialog::getOpenFileNames(nullptr, tr("Загрузка снимка с диска"), images_path,
                                                            QStringLiteral("*.png *.jpg *.bmp"));
    // A cancelled dialog gives an empty list, which add_image_files ignores.
    add_image_files(paths);
}

// Every path gets its row at once, and the worker's answer later completes or removes that row
// through take_file_check. The two halves share only the persistent index, the path and the
// progress counters.
void add_act::add_image_files(const QStringList &paths)
{
    if (saving || paths.isEmpty())
        return;
    // Every file refused, and nothing else changed meanwhile: the study is
    // as it was, and closing it asks nothing.
    const bool changed_before = data_changed;
    data_has_been_changed();
    // Taken after the import's own mark, so a different count at the end means that something else
    // was changed while the files were being read.
    const int changes_at_import = changes_made;
    // The files are checked whole and their icons made on a worker: a file
    // may be a picture claiming gigapixels, a link to a device or a FIFO.
    // Until its answer a row shows the "no image" icon, which a file that
    // cannot be read keeps.
    auto *reader = new OrderedWorker(QStringLiteral("study picture files"), this);
    struct import_progress
    {
        int unanswered;
        int kept;
    };
    // One counter pair for the whole import, kept alive by the callbacks that share it. With three
    // files of which two are refused, unanswered goes from 3 to 0 and kept ends at 1, so the
    // change mark stays.
    auto progress = std::make_shared<import_progress>(import_progress{int(paths.size()), 0});
    for (const QString &path : paths) {
        auto *item = new DataPreviewItem(QStringLiteral("Loaded from file"), QDateTime::currentDateTime(), media_picture, true);
        item->stored_in_db = false;
        item->file_path = path;
        QIcon icon;
        image_to_icon(nullptr, &icon, file_icon_side, file_icon_side);
        item->setIcon(icon);
        act_media->appendRow(item);
        // Rows may be added or deleted before the answer comes. A persistent index follows its row
        // through that and turns invalid when the row goes.
        const QPersistentModelIndex row(item->index());
        reader->run(
            this,
            [path] {
                study_file_check checked;
                QImage picture;
                // Only a small QImage is brought back from the worker; the icon is built in
                // take_file_check, since pixmaps belong to the GUI thread. On failure the file's
                // existence is looked up, to tell a missing file from a damaged one.
                if (picture_integrity::read_whole_file(path, &picture, &checked.fault))
                    checked.icon_picture = picture.scaled(file_icon_side, file_icon_side, Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation);
                else
                    checked.file_there = QFileInfo::exists(path);
                return checked;
            },
            [this, row, path, reader, progress, changed_before, changes_at_import](study_file_check checked) {
                // Kept counts the rows that stay, including those of missing files and those
                // take_file_check left alone.
                if (take_file_check(row, path, std::move(checked)))
                    ++progress->kept;
                if (--progress->unanswered > 0)
                    return;
                // Deleted later, because this code is running in a callback of the reader itself.
                reader->deleteLater();
                if (progress->kept == 0 && !changed_before && changes_made == changes_at_import)
                    data_is_unchanged();
            });
    }
    make_last_act_row_current();
}

// Returns false only when the file was refused and its row removed. Besides a vanished row, it
// leaves alone a row whose model is no longer act_media, as happens once leave_media_to_save has
// put a new model in place.
bool add_act::take_file_check(const QPersistentModelIndex &row, const QString &path, study_file_check checked)
{
    // The row may be gone meanwhile, or lent to the data layer with the
    // study being saved: then it is left as it is.
    if (saving || !row.isValid() || row.model() != act_media)
        return true;
    QStandardItem *item = act_media->itemFromIndex(row);
    if (!item)
        return true;
    // A picture means that the whole file was read; a null one sends the file on to the failure
    // branches below.
    if (!checked.icon_picture.isNull()) {
        QIcon icon;
        image_to_icon(&checked.icon_picture, &icon, file_icon_side, file_icon_side);
        item->setIcon(icon);
        return true;
    }
    // Set before the missing file is told apart, so its row, which stays, shows the reason.
    item->setToolTip(checked.fault);
    // A file gone keeps its row, as a file that cannot be read does: the
    // save names it. A damaged picture, or one the program does not take
    // in, is refused here, for the reason the import of the other pages
    // gives.
    if (!checked.file_there)
        return true;
    // The number is read first, as the persistent index turns invalid with the removal.
    const int at = row.row();
    // Taking the item out first keeps removeRow from deleting it. discard_item then decides
    // whether it can be freed now or must wait.
    discard_item(act_media->takeItem(at));
    act_media->removeRow(at);
    show_warning(this, tr("Снимок не добавлен"),
                 tr("Файл %1 не добавлен в исследование: %2.").arg(QDir::toNativeSeparators(path), checked.fault));
    return false;
}

// Last means last in the proxy's order, which is what the tree shows. With an empty proxy the
// current row is left alone.
void add_act::make_last_act_row_current()
{
    const int last = act_media_proxy->rowCount() - 1;
    if (last >= 0)
        ui->treeActMedia->setCurrentIndex(act_media_proxy->index(last, 0));
}

// ---- check states and deleting -----------------------------------------------------------

void add_act::reset_serie_check_flags(QStandardItem *changed)
{
    if (check_guard)
        return;
    check_guard = true;
    DataPreviewItem *item = media_item(changed);
    if (item && item->type() == media_serie) {
        const int state = qMax(0, check_state_of(item));
        // A partly checked state is the result of mixed pictures, so passing it down would
        // overwrite the very states it sums up.
        if (state != Qt::PartiallyChecked) {
            for (int k = 0; k < item->rowCount(); ++k) {
                DataPreviewItem *child = media_item(item->child(k));
                if (child && !child->is_removed)
                    child->setCheckState(Qt::CheckState(state));
            }
        }
    } else if (item && item->type() == media_picture && item->serie_id != -1 && item->QStandardItem::parent()) {
        QStandardItem *root = item->QStandardItem::parent();
        bool any_checked = false;
        bool any_unchecked = false;
        for (int k = 0; k < root->rowCount(); ++k) {
            DataPreviewItem *child = media_item(root->child(k));
            // Pictures marked as removed are still in the model but must not count towards the
            // state of the series.
            if (!child || child->is_removed)
                continue;
            if (check_state_of(child) == Qt::Checked)
                any_checked = true;
            else
                any_unchecked = true;
        }
        // Checked, unchecked, checked gives a partly checked series. If all its pictures are
        // marked as removed, neither flag is set and the series keeps its state.
        if (any_checked && any_unchecked)
            root->setCheckState(Qt::PartiallyChecked);
        else if (any_checked)
            root->setCheckState(Qt::Checked);
        else if (any_unchecked)
            root->setCheckState(Qt::Unchecked);
    }
    check_guard = false;
}

void add_act::on_buttonDeleteCheckedActImages_clicked()
{
    if (saving)
        return;
    bool hid_something = false;
    bool removed_something = false;
    QList<DataPreviewItem *> touched_series;
    // Runs from the bottom up, so a removed row does not shift the ones still to be visited. The
    // loop over the pictures does the same.
    for (int row = act_media->rowCount() - 1; row >= 0; --row) {
        DataPreviewItem *item = media_item(act_media->item(row));
        if (!item)
            continue;
        if (check_state_of(item) == Qt::Checked) {
            // Only a picture filed with a stored study is deleted from the
            // database on saving; one taken in here is simply dropped.
            if (!item->stored_in_db || item->is_new) {
                discard_item(act_media->takeItem(row));
                act_media->removeRow(row);
                removed_something = true;
                continue;
            }
            // The row stays in the model with its mark, which is how the save learns of the
            // deletion. For a series the code goes on to its pictures, so the checked ones are
            // marked too.
            item->is_removed = true;
            hid_something = true;
        }
        if (item->type() != media_serie)
            continue;
        for (int k = item->rowCount() - 1; k >= 0; --k) {
            DataPreviewItem *child = media_item(item->child(k));
            if (!child || check_state_of(child) != Qt::Checked)
                continue;
            // Noted once per series, as its icon has to be rebuilt after all its pictures are
            // dealt with.
            if (!touched_series.contains(item))
                touched_series << item;
            // As for top-level rows: a copy of a gallery series is new, and
            // marking it would delete the gallery's own stored picture.
            if (child->stored_in_db && !child->is_new) {
                child->is_removed = true;
                hid_something = true;
            } else {
                discard_item(item->takeChild(k));
                item->removeRow(k);
                removed_something = true;
            }
        }
    }
    // The listed series still exist: one that was dropped above went on to the next row before it
    // could be listed.
    for (DataPreviewItem *root : qAsConst(touched_series)) {
        // A temporary series holding copies of the remaining pictures, so that the collage is made
        // from them alone. Of four pictures with one deleted it shows three. The copies are freed
        // with it at the end of the round, and only its decoration goes back to the real series.
        DataPreviewItem shown(*root);
        for (int k = 0; k < root->rowCount(); ++k) {
            DataPreviewItem *child = media_item(root->child(k));
            if (child && !child->is_removed)
                shown.appendRow(new DataPreviewItem(*child));
        }
        if (shown.rowCount() > 0) {
            make_serie_icon(&shown, 150, 150);
            root->setData(shown.data(Qt::DecorationRole), Qt::DecorationRole);
        } else {
            // A series with no picture left is marked as removed itself.
            root->is_removed = true;
        }
    }
    // With nothing checked the study must not be marked as changed.
    if (!hid_something && !removed_something)
        return;
    act_media_proxy->invalidate();
    data_has_been_changed();
    // The picture in the pane may be one of those just deleted.
    ui->labelActImage->clear();
    ui->labelActImageName->clear();
}

// Tells whether freeing the item would also free something still in use. The whole tree below it
// counts, because deleting a series deletes its pictures. The report's choices matter only while
// its pictures are requested.
bool add_act::lent_to_data_layer(QStandardItem *item) const
{
    if (contains_item(item, picture_request) || contains_item(item, description_request))
        return true;
    if (report_pictures_requested) {
        for (DataPreviewItem *chosen : report_items) {
            if (contains_item(item, chosen))
                return true;
        }
    }
    return false;
}

// Takes over an item that has already been taken out of its model. It first clears the pane's
// pointers into that tree, which would otherwise dangle, then deletes the item or parks it until
// release_parked_items finds it no longer lent.
void add_act::discard_item(QStandardItem *item)
{
    if (!item)
        return;
    if (contains_item(item, shown_item)) {
        shown_item = nullptr;
        wanted_file.clear();
    }
    if (wanted_picture_set && contains_item(item, wanted_picture)) {
        wanted_picture = nullptr;
        wanted_picture_set = false;
    }
    if (lent_to_data_layer(item))
        parked_items << item;
    else
        delete item;
}

// Has to be called for each new act_media. Without it the check states of series would not follow
// their pictures, and the tree would go on showing the earlier model.
void add_act::bind_study_media()
{
    check_connected(
        connect(act_media, &QStandardItemModel::itemChanged, this, &add_act::reset_serie_check_flags), Q_FUNC_INFO);
    act_media_proxy->setSourceModel(act_media);
}

void add_act::leave_media_to_save()
{
    if (!saving)
        return;
    // The pane and a pending picture forget the lent study's items.
    for (int row = 0; row < act_media->rowCount(); ++row) {
        QStandardItem *top = act_media->item(row);
        if (contains_item(top, shown_item))
            shown_item = nullptr;
        if (wanted_picture_set && contains_item(top, wanted_picture)) {
            wanted_picture = nullptr;
            wanted_picture_set = false;
        }
    }
    // The old model is not deleted here: the save still works with it, and it is to be passed to
    // free_study_media afterwards. The window goes on with an empty one, so saving can be cleared.
    act_media = new QStandardItemModel;
    bind_study_media();
    saving = false;
}

// The study's current model is refused. The rows are taken out before the model is deleted, as it
// would otherwise free items that are still lent; discard_item parks those.
void add_act::free_study_media(QStandardItemModel *media)
{
    if (!media || media == act_media)
        return;
    for (int row = media->rowCount() - 1; row >= 0; --row)
        discard_item(media->takeItem(row));
    delete media;
}

// Null while nothing is lent, so both answer handlers can call it without a test of their own.
void add_act::release_lent_shown()
{
    if (!lent_shown)
        return;
    lent_shown->give_back();
    lent_shown.reset();
}

// Called once the picture and the description are both in. A report may still be using some of the
// items, so those stay parked for a later call.
void add_act::release_parked_items()
{
    QList<QStandardItem *> still_lent;
    for (QStandardItem *item : qAsConst(parked_items)) {
        if (lent_to_data_layer(item))
            still_lent << item;
        else
            delete item;
    }
    parked_items = still_lent;
}

// ---- the picture pane --------------------------------------------------------------------

void add_act::on_treeActMedia_currentChanged()
{
    const QModelIndex source = act_media_proxy->mapToSource(ui->treeActMedia->currentIndex());
    // With no current row the mapped index is invalid, and the pane keeps what it shows.
    if (source.isValid())
        show_item(media_item(act_media->itemFromIndex(source)));
}

void add_act::on_treeGalleryMedia_currentChanged()
{
    if (!recent_model)
        return;
    const QModelIndex source = gallery_proxy->mapToSource(ui->treeGalleryMedia->currentIndex());
    if (source.isValid())
        show_item(media_item(recent_model->itemFromIndex(source)));
}

// Takes one of three ways: with an answer still open the choice waits, a stored picture is asked
// for from the data layer, and a picture from a file comes from the cache or the loader. Both
// trees end up here and share the one pane.
void add_act::show_item(DataPreviewItem *item)
{
    if (!item)
        return;
    ui->editDescriptionActImage->clear();
    shown_item = item;
    // A file still loading for an earlier choice is no longer wanted, so its late answer is
    // ignored.
    wanted_file.clear();
    if (picture_request || description_request) {
        // shown_image is still being filled: ask once the answers are in.
        wanted_picture = item;
        wanted_picture_set = true;
        return;
    }
    if (item->stored_in_db) {
        lent_shown = std::make_unique<LentItem>(item);
        // Both requests are set before either signal goes out. The handler of the first answer
        // ends the loan as soon as it finds the other request null, so setting them one by one
        // could end it too early.
        picture_request = lent_shown->copy();
        description_request = lent_shown->copy();
        // The picture is written straight into shown_image. While picture_request is set, the
        // buffer must be neither drawn nor replaced.
        emit getting_img(picture_request, &shown_image, database::act_media);
        emit getting_description_img(description_request, database::act_image_description);
        return;
    }
    hide_description_pane();
    ui->labelActImageName->setText(item->text());
    // A camera's picture may take seconds to decode: the pane stays empty
    // until it arrives, and a file chosen meanwhile takes its place.
    const FileStamp file = FileStamp::of(item->file_path);
    QImage picture;
    // A file decoded before is shown at once, without emptying the pane in between.
    if (file_pictures->cached(file, &picture)) {
        take_file_picture(picture);
        return;
    }
    // Set before loading starts, because the loader's answer is matched against this path.
    wanted_file = file.path;
    shown_image = QImage();
    ui->labelActImage->clear();
    file_pictures->load({file});
}

// Has to run before a file is shown or an emblem set, since it creates the loader, the emblem
// worker and the reader they use. An empty reader stands for the default one. On a repeated call
// the loader is replaced and the emblem worker kept.
void add_act::set_picture_file_reader(ThumbnailLoader::Reader reader)
{
    read_picture_file = reader ? std::move(reader) : ThumbnailLoader::Reader(&read_outside_picture_fitted);
    if (!emblem_files)
        emblem_files = new OrderedWorker(QStringLiteral("study emblem"), this);
    delete file_pictures;
    // Fitted to a screen: the pane never shows more, and the decoder skips
    // what it would throw away.
    file_pictures = new ThumbnailLoader(QSize(2048, 2048), this, read_picture_file);
    check_connected(connect(file_pictures, &ThumbnailLoader::thumbnail_ready, this,
                            [this](const QString &path, const QImage &picture) {
                                // The loader also reports files that were chosen earlier; only the
                                // one now wanted reaches the pane.
                                if (!wanted_file.isEmpty() && path == wanted_file)
                                    take_file_picture(picture);
                            }),
                    Q_FUNC_INFO);
}

void add_act::take_file_picture(const QImage &picture)
{
    wanted_file.clear();
    // A null picture means that the file could not be read, and the "no image" picture takes its
    // place.
    shown_image = picture.isNull() ? no_image_picture() : picture;
    show_shown_image();
}

void add_act::on_get_img_res(bool result, database::TargetName target)
{
    if (target != database::act_media)
        return;
    // Cleared before anything is drawn, because show_shown_image does nothing while it is set.
    picture_request = nullptr;
    // A later choice waits for its turn; until then the pane stays as is.
    if (!wanted_picture_set) {
        if (!result || shown_image.isNull())
            shown_image.load(QString::fromLatin1(no_image_resource));
        show_shown_image();
        // The item may have been discarded while the answer was on its way; the name is then left
        // empty.
        ui->labelActImageName->setText(shown_item ? shown_item->text() : QString());
    }
    // The picture and the description may come in either order. Whichever is second ends the loan,
    // frees the parked items and starts the waiting choice; on_get_description_image does the same
    // from its side.
    if (!description_request) {
        release_lent_shown();
        release_parked_items();
        if (wanted_picture_set) {
            // Lowered before show_item sends new requests, as the handlers would otherwise hold
            // back those answers too.
            wanted_picture_set = false;
            show_item(wanted_picture);
        }
    }
}

void add_act::on_get_description_image(bool result, QString description, database::TargetName target)
{
    if (target != database::act_image_description)
        return;
    description_request = nullptr;
    if (!wanted_picture_set) {
        // A failed request and an empty description are treated alike: the pane slides shut.
        if (result && !description.isEmpty()) {
            ui->editDescriptionActImage->setText(description);
            show_description_pane();
        } else {
            hide_description_pane();
        }
    }
    if (!picture_request) {
        release_lent_shown();
        release_parked_items();
        if (wanted_picture_set) {
            wanted_picture_set = false;
            show_item(wanted_picture);
        }
    }
}

void add_act::show_shown_image()
{
    if (picture_request)
        return; // the data layer is filling the buffer
    // Scaled afresh from the full shown_image each time, so repeated resizing does not wear the
    // picture down.
    const QSize size = ui->labelActImage->size();
    ui->labelActImage->setPixmap(
        QPixmap::fromImage(shown_image.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void add_act::show_description_pane()
{
    QTextEdit *pane = ui->editDescriptionActImage;
    // preview_aspect_ratio stops when the height is at 0 or 80. Starting at 1 keeps its first
    // call, which may come before the animation has moved, from ending the loop at once.
    if (pane->maximumHeight() == 0)
        pane->setMaximumHeight(1);
    pane->show();
    animate(description_animation, pane, "maximumHeight", pane->maximumHeight(), 80, this);
    schedule_aspect_ratio();
}

void add_act::hide_description_pane()
{
    QTextEdit *pane = ui->editDescriptionActImage;
    pane->clear();
    // The same step off the limit for closing: 79 is neither 0 nor 80, so the loop keeps running.
    if (pane->maximumHeight() == 80)
        pane->setMaximumHeight(79);
    // The pane is hidden only when the animation has run to its end, so it is seen sliding shut.
    animate(description_animation, pane, "maximumHeight", pane->maximumHeight(), 0, this, [this] { on_hideDescription_finished(); });
    schedule_aspect_ratio();
}

void add_act::on_hideDescription_finished()
{
    if (ui->editDescriptionActImage->maximumHeight() == 0)
        ui->editDescriptionActImage->hide();
}

void add_act::schedule_aspect_ratio()
{
    QTimer::singleShot(1, this, &add_act::preview_aspect_ratio);
}

// Refits the picture while a panel moves, calling itself again through a 1 ms timer. With the
// gallery at 137 it goes on; with the gallery at 200 and the description at 0 it stops.
void add_act::preview_aspect_ratio()
{
    // Without a picture in the label, or with the buffer being filled, there is nothing to refit,
    // but the loop still follows the panels.
    if (!ui->labelActImage->pixmap(Qt::ReturnByValue).isNull() && !picture_request) {
        ui->labelActImage->clear();
        show_shown_image();
    }
    // The animated maxima end exactly at their limits, whether or not the
    // window is laid out; the loop runs only while one of them moves.
    const int gallery = ui->widgetGalleryImages->maximumWidth();
    const int description = ui->editDescriptionActImage->maximumHeight();
    if ((gallery == 0 || gallery == 200) && (description == 0 || description == 80))
        return;
    schedule_aspect_ratio();
}

// ---- the gallery panel -------------------------------------------------------------------

void add_act::on_action_addImageFromGallery_triggered()
{
    if (gallery_shown)
        return;
    gallery_shown = true;
    QWidget *panel = ui->widgetGalleryImages;
    panel->show();
    ui->treeGalleryMedia->show();
    ui->labelMessage->hide();
    // Moved off the limit of 0, as in show_description_pane, so that the refit loop does not end
    // on its first call.
    if (panel->maximumWidth() == 0)
        panel->setMaximumWidth(1);
    animate(gallery_animation, panel, "maximumWidth", panel->maximumWidth(), 200, this);
    // An empty gallery still slides open, with a message in place of the tree.
    if (!recent_model || gallery_proxy->rowCount() == 0) {
        ui->treeGalleryMedia->hide();
        ui->labelMessage->setText(tr("Изображения в галерее отсутствуют"));
        ui->labelMessage->show();
    }
    schedule_aspect_ratio();
}

void add_act::on_buttonHideGalleryImages_clicked()
{
    if (!gallery_shown)
        return;
    gallery_shown = false;
    QWidget *panel = ui->widgetGalleryImages;
    // 200 is the other limit at which the refit loop stops.
    if (panel->maximumWidth() == 200)
        panel->setMaximumWidth(199);
    animate(gallery_animation, panel, "maximumWidth", panel->maximumWidth(), 0, this, [this] { on_hideGalleryImageAnimation_finished(); });
    const int last = gallery_proxy->rowCount() - 1;
    if (last >= 0)
        ui->treeGalleryMedia->setCurrentIndex(gallery_proxy->index(last, 0));
    // Puts back the tree and drops the message, whichever of the two was showing.
    ui->treeGalleryMedia->show();
    ui->labelMessage->clear();
    ui->labelMessage->hide();
    schedule_aspect_ratio();
}

void add_act::on_hideGalleryImageAnimation_finished()
{
    if (ui->widgetGalleryImages->maximumWidth() == 0)
        ui->widgetGalleryImages->hide();
}

void add_act::menu_treeGalleryMedia(const QPoint &pos)
{
    if (!ui->treeGalleryMedia->currentIndex().isValid())
        return;
    auto *menu = new QMenu(this);
    // popup returns at once and the menu lives on, so it has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *add = menu->addAction(tr("Добавить в исследование"));
    check_connected(connect(add, &QAction::triggered, this, &add_act::on_action_addImageToAct_triggered),
                    Q_FUNC_INFO);
    menu->setStyleSheet(menu_style_sheet);
    menu->popup(ui->treeGalleryMedia->viewport()->mapToGlobal(pos));
}

// ---- preview and emblem ------------------------------------------------------------------

void add_act::on_buttonActImagePreview_clicked()
{
    const QModelIndex source = act_media_proxy->mapToSource(ui->treeActMedia->currentIndex());
    if (!source.isValid())
        return;
    QStandardItem *item = act_media->itemFromIndex(source);
    // A series is previewed by its first picture. An empty series gives null here and ends at the
    // test below.
    if (item && item->type() == media_serie)
        item = item->child(0);
    DataPreviewItem *picture = media_item(item);
    if (!picture)
        return;
    emit show_preview(picture);
}

void add_act::on_action_setEmblem_triggered()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, tr("Выбор эмблемы"), images_path,
                                                      QStringLiteral("*.png *.jpg *.bmp"));
    if (!path.isEmpty())
        set_emblem_from_file(path);
}

void add_act::set_emblem_from_file(const QString &path)
{
    // Written into the data folder: the program folder is only read.
    const QString target = data_folder_path + QStringLiteral("/emblem.png");
    // The worker gets its own copy of the reader, so replacing read_picture_file later does not
    // affect a job already queued.
    const ThumbnailLoader::Reader read = read_picture_file;
    emblem_files->run(
        this,
        [path, target, read] {
            QString reason;
            const QImage picture = read(path, QSize(), &reason);
            if (picture.isNull())
                return reason;
            // Fitted into 340 by 210 with its proportions kept: a picture of 1700 by 2100 becomes
            // 170 by 210.
            picture.scaled(340, 210, Qt::KeepAspectRatio, Qt::FastTransformation).save(target);
            return QString();
        },
        [this](const QString &reason) {
            // The text is empty unless reading failed, so a picture that was read brings no
            // message.
            if (!reason.isEmpty())
                show_warning(this, tr("Эмблема не установлена"), reason);
        });
}
