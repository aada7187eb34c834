// The gallery's models and their data flow: the refill of the recent-media
// model, filing what the worker stored into it (series grouped under their
// roots), the optional copy of a new picture in the images folder and the
// check marks of series.

#include "media_gallery.h"

#include "connection_check.h"
#include "gallery_file_names.h"
#include "globals.h"
#include "jpeg_recompress.h"
#include "non_hierarchical_proxy_model.h"
#include "ordered_worker.h"
#include "serie_collage.h"
#include "thumbnails.h"

#include <QHash>
#include <QSet>

#include <QMetaMethod>
#include <QStandardItemModel>

#include <algorithm>
#include <utility>

MediaGallery::MediaGallery(QObject *parent) : QObject(parent)
{
}

MediaGallery::~MediaGallery()
{
    forget_unstored_pictures();
    delete_models();
}

void MediaGallery::create_models()
{
    recent_media = new QStandardItemModel;
    patient_media = new QStandardItemModel;
    recent_media_flat = new NonHierarchicalProxyModel(this);
    recent_media_flat->setSourceModel(recent_media);
    check_connected(connect(recent_media, &QStandardItemModel::itemChanged, this,
                            &MediaGallery::reset_serie_check_flags),
                    Q_FUNC_INFO);
}

void MediaGallery::delete_models()
{
    // The flat view goes before the model under it.
    delete std::exchange(recent_media_flat, nullptr);
    delete std::exchange(recent_media, nullptr);
    delete std::exchange(patient_media, nullptr);
}

void MediaGallery::connect_database(database *db)
{
    worker = db;
    bool ok = bool(connect(this, &MediaGallery::filling_recent_media_data, db, &database::fill_recent_media_data));
    ok &= bool(connect(db, &database::recent_media_data_filled, this, &MediaGallery::on_recent_media_data_filled));
    // The rows of a refill the server was away for never came: the gallery
    // showed only what the database does not hold since.
    ok &= bool(connect(db, &database::connection_restored, this, [this] {
        if (refill_failed)
            update_media_data();
    }));
    check_connected(ok, Q_FUNC_INFO);
}

// ---- refill ---------------------------------------------------------------------

void MediaGallery::update_media_data()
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
    emit refill_starting();
    current_item = nullptr;
    set_aside_unstored_pictures();
    recent_media->removeRows(0, recent_media->rowCount());
    serie_roots.clear(); // the roots went with the rows
    emit rows_cleared();
    rows_filled_told = false;
    refill_answered = false;
    emit filling_recent_media_data(recent_media, window_pictures, window_videos);
    watch_refill();
    // Shown again at once: they are read from the station's own disk, and a
    // hung server may hold the refill's answer for a minute. Once it is
    // over they go after its rows.
    put_back_unstored_pictures();
}

void MediaGallery::set_window(int pictures, int videos)
{
    window_pictures = qMax(1, pictures);
    window_videos = qMax(1, videos);
}

void MediaGallery::set_aside_unstored_pictures()
{
    // A capture waiting in the outbox is not in the refill's answer: it is
    // taken out of the rows that go and put back after them.
    QList<DataPreviewItem *> aside;
    for (int row = recent_media->rowCount() - 1; row >= 0; --row) {
        auto *top = dynamic_cast<DataPreviewItem *>(recent_media->item(row));
        if (top && top->item_type == media_serie) {
            for (int k = top->rowCount() - 1; k >= 0; --k) {
                auto *child = dynamic_cast<DataPreviewItem *>(top->child(k));
                if (child && is_waiting_capture(child)) {
                    top->takeRow(k);
                    aside.prepend(child);
                }
            }
            if (top->rowCount() == 0) {
                serie_roots.remove(top->serie_id);
                recent_media->removeRow(row);
            }
        } else if (top && is_waiting_capture(top)) {
            recent_media->takeRow(row);
            aside.prepend(top);
        }
    }
    unstored_pictures_aside += aside;
    // Put back with the rest: a refill that fails takes their stored rows.
    unstored_pictures_aside += std::exchange(waiting_twins, {});
}

void MediaGallery::put_back_unstored_pictures()
{
    const QList<DataPreviewItem *> aside = std::exchange(unstored_pictures_aside, {});
    for (DataPreviewItem *item : aside) {
        // Stored meanwhile, and brought by the refill: shown once.
        const QList<DataPreviewItem *> shown = entries_of_capture(item->capture_id);
        if (shown.isEmpty())
            add_item_to_media_model(item);
        else
            set_aside_or_delete(item, shown.first());
    }
}

void MediaGallery::set_aside_or_delete(DataPreviewItem *extra, const DataPreviewItem *shown)
{
    // A capture whose store committed while the outbox has not heard so (an
    // answer lost, a damaged journal's files taken in again) is shown by
    // its stored row; its waiting entry is kept out of view, for a refill
    // that fails takes the row away while the capture still waits on the
    // station's disk.
    if (!extra)
        return;
    if (is_waiting_capture(extra) && !is_waiting_capture(shown))
        waiting_twins << extra;
    else
        delete extra;
}

void MediaGallery::forget_unstored_pictures()
{
    qDeleteAll(std::exchange(unstored_pictures_aside, {}));
    qDeleteAll(std::exchange(waiting_twins, {}));
}

void MediaGallery::drop_waiting_twins(const QString &capture_id)
{
    for (auto twin = waiting_twins.begin(); twin != waiting_twins.end();) {
        if ((*twin)->capture_id == capture_id) {
            delete *twin;
            twin = waiting_twins.erase(twin);
        } else {
            ++twin;
        }
    }
}

bool MediaGallery::holds(const DataPreviewItem *entry) const
{
    return entry && ((recent_media && entry->model() == recent_media) ||
                     unstored_pictures_aside.contains(const_cast<DataPreviewItem *>(entry)));
}

DataPreviewItem *MediaGallery::take_entry(DataPreviewItem *entry)
{
    if (!entry)
        return nullptr;
    if (unstored_pictures_aside.removeOne(entry))
        return entry;
    if (entry->model() != recent_media)
        return nullptr;
    QStandardItem *parent = entry->QStandardItem::parent();
    if (!parent) {
        recent_media->takeRow(entry->row());
        return entry;
    }
    parent->takeRow(entry->row());
    auto *root = dynamic_cast<DataPreviewItem *>(parent);
    if (root && root->rowCount() == 0) {
        serie_roots.remove(root->serie_id);
        recent_media->removeRow(root->row());
    } else if (root) {
        make_serie_icon(root, 150, 150);
    }
    return entry;
}

void MediaGallery::watch_refill()
{
    if (!worker || !isSignalConnected(QMetaMethod::fromSignal(&MediaGallery::filling_recent_media_data)))
        return; // nobody fills: nothing to wait for
    // The worker answers only a fill that worked. What is queued behind the
    // request runs when it is over either way, and its notice reaches this
    // thread after the fill's answer.
    refill_in_flight = true;
    QMetaObject::invokeMethod(
        worker, [this] { QMetaObject::invokeMethod(this, [this] { on_refill_settled(); }, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

void MediaGallery::on_refill_settled()
{
    refill_in_flight = false;
    refill_failed = !refill_answered;
    const bool views_told = std::exchange(rows_filled_told, false);
    // The captures kept in view go after the refill's rows, where new
    // ones go.
    set_aside_unstored_pictures();
    put_back_unstored_pictures();
    drop_duplicate_captures();
    drop_discarded_captures();
    if (std::exchange(refill_again, false)) {
        update_media_data();
        return;
    }
    // A fill that failed (the server away) or brought no rows told the views
    // nothing, and they keep their controls off; the pictures put back are
    // rows all the same, which the doctor opens and deletes.
    if (!views_told && recent_media->rowCount() > 0)
        emit rows_filled();
}

void MediaGallery::on_recent_media_data_filled()
{
    refill_answered = true;
    drop_discarded_captures();
    // A refill asked for meanwhile replaces these rows at once.
    if (refill_again || recent_media->rowCount() == 0)
        return;
    rows_filled_told = true;
    emit rows_filled();
}

// ---- new pictures ---------------------------------------------------------------

void MediaGallery::save_img_to_disk(DataPreviewItem *img_info, QImage *img)
{
    if (!save_to_disk_enabled || !img_info || !img)
        return;
    // The picture still goes to the database: a word is enough.
    const QString fault =
        write_picture_copy(*img, images_path, img_info->text(), picture_suffix(current_image_format));
    if (!fault.isEmpty())
        emit notice(fault);
}

void MediaGallery::add_item_to_media_model(DataPreviewItem *item)
{
    if (item->item_type == media_video || (item->item_type == media_picture && item->serie_id == -1)) {
        recent_media->appendRow(item);
        keep_within_window(item->item_type, item);
        return;
    }
    if (item->item_type != media_picture) {
        delete item;
        return;
    }
    DataPreviewItem *root = serie_root_of(item);
    if (!root) {
        root = new DataPreviewItem(QStringLiteral("serie_") + item->text(), item->date_time, media_serie, true);
        root->id = item->id;
        root->src = item->src;
        root->serie_id = item->serie_id;
        root->act_id = item->act_id;
        root->act_src = item->act_src;
        root->stored_in_db = item->stored_in_db;
        recent_media->appendRow(root);
        serie_roots.insert(item->serie_id, root);
    }
    root->appendRow(item);
    make_serie_icon(root, 150, 150);
    keep_within_window(media_picture, item);
}

DataPreviewItem *MediaGallery::serie_root_of(const DataPreviewItem *picture)
{
    // Rows go without the gallery's word (the worker's answer to a refill,
    // a deletion): a remembered root counts only while it is still a row of
    // the recent media, of the picture's station.
    const auto is_root_of_picture = [this, picture](const DataPreviewItem *top) {
        return top && top->model() == recent_media && !top->QStandardItem::parent() &&
               top->item_type == media_serie && top->serie_id == picture->serie_id && top->src == picture->src;
    };
    DataPreviewItem *root = serie_roots.value(picture->serie_id).data();
    if (is_root_of_picture(root))
        return root;
    root = nullptr;
    // A series taken before the last refill has its root from the worker:
    // look it up by series and station, so it never splits.
    for (int row = 0; row < recent_media->rowCount() && !root; ++row) {
        auto *top = dynamic_cast<DataPreviewItem *>(recent_media->item(row));
        if (is_root_of_picture(top))
            root = top;
    }
    if (root)
        serie_roots.insert(picture->serie_id, root);
    else
        serie_roots.remove(picture->serie_id);
    return root;
}

void MediaGallery::keep_within_window(int type, const DataPreviewItem *filed)
{
    // Only stored entries count and leave, as a refill brings the newest
    // stored rows; backups on disk, pictures kept in memory and saves not
    // yet answered stay until they are stored. Entries lent to dialogs and
    // requests are copies, which outlive the gallery's own.
    if (refill_in_flight || (type == media_picture && !filed->stored_in_db))
        return;
    const int window = type == media_video ? window_videos : window_pictures;
    QVector<DataPreviewItem *> stored;
    for (int row = 0; row < recent_media->rowCount(); ++row) {
        auto *top = dynamic_cast<DataPreviewItem *>(recent_media->item(row));
        if (!top)
            continue;
        if (type == media_video && top->item_type == media_video && top->id >= 0)
            stored << top;
        if (type == media_picture && top->item_type == media_picture && top->stored_in_db)
            stored << top;
        if (type == media_picture && top->item_type == media_serie) {
            for (int k = 0; k < top->rowCount(); ++k) {
                auto *child = dynamic_cast<DataPreviewItem *>(top->child(k));
                if (child && child->item_type == media_picture && child->stored_in_db)
                    stored << child;
            }
        }
    }
    int excess = stored.size() - window;
    if (excess <= 0)
        return;
    // The refill's order: the highest keys are the newest.
    std::sort(stored.begin(), stored.end(), [](const DataPreviewItem *a, const DataPreviewItem *b) {
        return std::make_pair(a->src, a->id) < std::make_pair(b->src, b->id);
    });
    for (DataPreviewItem *entry : qAsConst(stored)) {
        if (excess == 0)
            break;
        if (!may_leave_window(entry, filed))
            continue;
        delete take_entry(entry);
        --excess;
    }
}

bool MediaGallery::may_leave_window(const DataPreviewItem *entry, const DataPreviewItem *filed) const
{
    // What a view shows stays, series and all, until the doctor moves on.
    if (entry == filed || entry == current_item.data())
        return false;
    const QStandardItem *parent = entry->QStandardItem::parent();
    return !parent || parent != static_cast<const QStandardItem *>(current_item.data());
}

// ---- series check marks ---------------------------------------------------------

void MediaGallery::reset_serie_check_flags(QStandardItem *item)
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

// ---- new pictures ---------------------------------------------------------------

bool MediaGallery::is_waiting_capture(const DataPreviewItem *item)
{
    if (!item || item->capture_id.isEmpty())
        return false;
    return item->item_type == media_picture ? !item->stored_in_db : item->item_type == media_video && item->id < 0;
}

QList<DataPreviewItem *> MediaGallery::entries_of_capture(const QString &capture_id) const
{
    QList<DataPreviewItem *> found;
    if (capture_id.isEmpty())
        return found;
    for (DataPreviewItem *item : unstored_pictures_aside) {
        if (item->capture_id == capture_id)
            found << item;
    }
    for (int row = 0; recent_media && row < recent_media->rowCount(); ++row) {
        auto *top = dynamic_cast<DataPreviewItem *>(recent_media->item(row));
        if (!top)
            continue;
        if (top->capture_id == capture_id)
            found << top;
        for (int k = 0; k < top->rowCount(); ++k) {
            auto *child = dynamic_cast<DataPreviewItem *>(top->child(k));
            if (child && child->capture_id == capture_id)
                found << child;
        }
    }
    return found;
}

void MediaGallery::file_capture(const capture_row &row, const QImage &icon, const shared_picture &picture)
{
    // Shown once: a refill may have brought its row already.
    if (!entries_of_capture(row.capture_id).isEmpty())
        return;
    auto *item = new DataPreviewItem(row.name, row.date_time, row.kind, true);
    item->capture_id = row.capture_id;
    item->file_path = row.file_path;
    item->serie_id = row.kind == media_video ? -1 : row.serie_id;
    item->act_id = row.act_id;
    item->act_src = row.act_src;
    item->src = row.kind == media_video ? -1 : station_src;
    item->stored_in_db = false;
    if (row.kind != media_video && item->serie_id != -1)
        item->setImage(icon); // series collage icons are drawn from it
    QImage icon_copy = icon;
    QIcon decoration;
    image_to_icon(&icon_copy, &decoration, 150, 150);
    item->setData(decoration, Qt::DecorationRole);
    add_item_to_media_model(item);
    if (row.kind != media_video && picture && !picture->isNull())
        show_filed(item, picture);
}

void MediaGallery::on_capture_stored(const capture_row &row, int id, int src)
{
    drop_waiting_twins(row.capture_id);
    const QList<DataPreviewItem *> entries = entries_of_capture(row.capture_id);
    const bool row_shown = std::any_of(entries.cbegin(), entries.cend(),
                                       [](const DataPreviewItem *item) { return !is_waiting_capture(item); });
    DataPreviewItem *now_stored = nullptr;
    for (DataPreviewItem *item : entries) {
        if (!is_waiting_capture(item))
            continue;
        if (row_shown || now_stored) {
            delete take_entry(item);
            continue;
        }
        now_stored = item;
        item->id = id;
        item->src = row.kind == media_video ? -1 : src;
        if (row.kind == media_video)
            continue; // a video's entry keeps its file: the preview row points at it
        item->stored_in_db = true;
        item->file_path.clear();
    }
    // A stored entry counts toward the gallery's window now.
    if (now_stored && holds(now_stored) && !unstored_pictures_aside.contains(now_stored))
        keep_within_window(row.kind == media_video ? media_video : media_picture, now_stored);
}

void MediaGallery::on_capture_discarded(const QString &capture_id)
{
    if (capture_id.isEmpty())
        return;
    discarded_captures.insert(capture_id);
    drop_waiting_twins(capture_id);
    for (DataPreviewItem *item : entries_of_capture(capture_id))
        delete take_entry(item);
}

void MediaGallery::drop_discarded_captures()
{
    if (discarded_captures.isEmpty())
        return;
    QList<DataPreviewItem *> gone;
    for (int row = 0; row < recent_media->rowCount(); ++row) {
        auto *top = dynamic_cast<DataPreviewItem *>(recent_media->item(row));
        if (!top)
            continue;
        if (discarded_captures.contains(top->capture_id)) {
            gone << top;
            continue;
        }
        for (int k = 0; k < top->rowCount(); ++k) {
            auto *child = dynamic_cast<DataPreviewItem *>(top->child(k));
            if (child && discarded_captures.contains(child->capture_id))
                gone << child;
        }
    }
    for (DataPreviewItem *entry : qAsConst(gone))
        delete take_entry(entry);
}

void MediaGallery::drop_duplicate_captures()
{
    // A capture stored while the refill ran is its entry and the refill's
    // row: the stored one that came last (the refill's) stays.
    QHash<QString, DataPreviewItem *> kept;
    QList<QPair<DataPreviewItem *, DataPreviewItem *>> extra; // and the entry that stays
    for (int row = 0; row < recent_media->rowCount(); ++row) {
        auto *top = dynamic_cast<DataPreviewItem *>(recent_media->item(row));
        if (!top)
            continue;
        QList<DataPreviewItem *> entries{top};
        for (int k = 0; k < top->rowCount(); ++k)
            entries << dynamic_cast<DataPreviewItem *>(top->child(k));
        for (DataPreviewItem *entry : qAsConst(entries)) {
            if (!entry || entry->capture_id.isEmpty())
                continue;
            DataPreviewItem *&shown = kept[entry->capture_id];
            if (!shown) {
                shown = entry;
            } else if (is_waiting_capture(entry) && !is_waiting_capture(shown)) {
                extra << qMakePair(entry, shown);
            } else {
                extra << qMakePair(std::exchange(shown, entry), entry);
            }
        }
    }
    for (const auto &duplicate : qAsConst(extra))
        set_aside_or_delete(take_entry(duplicate.first), duplicate.second);
}

void MediaGallery::show_filed(DataPreviewItem *item, const shared_picture &picture)
{
    // The picture is shown as the database will keep it: encoding and
    // decoding it again at full size is done on the picture worker's
    // thread. Of several filed quickly only the newest is shown, and
    // nothing for an entry a refill has taken meanwhile.
    ++gallery_shows_pending;
    const QPointer<DataPreviewItem> entry(item);
    picture_worker->run(
        this,
        [picture] {
            QImage in = *picture;
            QImage shown;
            jpeg_recompress(&shown, &in);
            return shown;
        },
        [this, entry](const QImage &shown) {
            if (--gallery_shows_pending > 0 || !entry)
                return;
            emit filed_picture_ready(entry, shown);
        });
}
