#pragma once

#include "data_preview_item.h"
#include "capture_row.h"
#include "outbox_core.h"
#include "database.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

class NonHierarchicalProxyModel;
class OrderedWorker;
class QImage;
class QStandardItem;
class QStandardItemModel;

// The gallery's models, which several pages show: the recent media (what the
// camera and the gallery filed, series grouped under their roots) and the
// chosen patient's media. It refills the recent media from the worker, one
// refill at a time, keeping the pictures the database does not hold, and
// files new entries into it.
class MediaGallery : public QObject
{
    Q_OBJECT

public:
    explicit MediaGallery(QObject *parent = nullptr);
    ~MediaGallery() override;

    // Made once the window's dialogs are up; freed after the views' proxies.
    void create_models();
    void delete_models();
    QStandardItemModel *recent_media_model() const { return recent_media; }
    QStandardItemModel *patient_media_model() const { return patient_media; }
    // The recent media as one flat list, which the comparison lists show.
    NonHierarchicalProxyModel *recent_media_flat_model() const { return recent_media_flat; }

    // The worker the refills go to; nothing is waited for without one.
    void connect_database(database *db);
    // Where the stored look of a new picture is made, off the GUI thread.
    void set_picture_worker(OrderedWorker *worker) { picture_worker = worker; }

    // Files an entry: a series picture under its series' root (made when
    // the series has none yet), anything else as a row of its own. The
    // model owns the entry from here on.
    void add_item_to_media_model(DataPreviewItem *item);
    // Writes the optional copy of a new picture in the images folder.
    void save_img_to_disk(DataPreviewItem *img_info, QImage *img);
    // A capture the station's outbox holds: filed as an entry that reads its
    // picture from its outbox file until its row is stored. `picture` (when
    // given) is shown as the newest picture.
    void file_capture(const capture_row &row, const QImage &icon, const shared_picture &picture = shared_picture());
    // This station's node number: its captures join the series roots the
    // refills bring, which are named by series and station.
    void set_station_src(int src) { station_src = src; }
    int station() const { return station_src; }
    // The capture's row is committed: its entry becomes the stored one (or
    // goes, when a refill brought the row meanwhile).
    void on_capture_stored(const capture_row &row, int id, int src);
    // Deleted for good: any entry of it goes (a refill may have shown its
    // row while its deletion waited), and no refill shows it again (its row
    // may stay in the database a while, until the outbox deletes it).
    void on_capture_discarded(const QString &capture_id);
    // The entries showing the capture, stored or waiting.
    QList<DataPreviewItem *> entries_of_capture(const QString &capture_id) const;
    // The entry's capture waits in the outbox: it has no row yet.
    static bool is_waiting_capture(const DataPreviewItem *item);
    // Empties the recent media and asks the worker to fill them again.
    void update_media_data();
    // How many stored pictures and videos the recent media hold: a refill
    // brings that many, and filing a new one lets the oldest go, so the
    // gallery does not grow over a long day. Small in tests.
    void set_window(int pictures, int videos);
    int picture_window() const { return window_pictures; }
    int video_window() const { return window_videos; }
    // A gallery refill is with the worker.
    bool is_refilling() const { return refill_in_flight; }
    // Roots of series filed since the last refill, by series number. A root
    // that went (a refill, a deletion) reads as null here.
    const QMap<int, QPointer<DataPreviewItem>> &series_roots() const { return serie_roots; }
    QMap<int, QPointer<DataPreviewItem>> &series_roots() { return serie_roots; }
    // Keeps a series' check mark and its pictures' in step.
    void reset_serie_check_flags(QStandardItem *item);
    // Frees the pictures set aside for a refill that will not end.
    void forget_unstored_pictures();
    // The entry is in the rows or set aside by a refill (not handed to the worker).
    bool holds(const DataPreviewItem *entry) const;
    // Takes an entry out of the rows (its series root goes when it was the
    // last picture) or out of what a refill set aside; the caller owns it.
    DataPreviewItem *take_entry(DataPreviewItem *entry);

    // The item whose picture was last asked for or shown on the photo page
    // or a comparison list.
    QPointer<DataPreviewItem> current_item;
    // Raised while a view's current row is set by the program: its
    // picture is shown already, nothing is fetched.
    bool suppress_gallery_fetch = false;

signals:
    // A refill begins: what is still fetched for the rows is not wanted.
    void refill_starting();
    // The rows are gone; the views show nothing until the worker answers.
    void rows_cleared();
    // The worker filled the rows of a refill, or a refill that brought none
    // left the pictures the database does not hold in the rows.
    void rows_filled();
    // A short result for the user.
    void notice(const QString &text);
    // A new picture was filed and its stored look made: the views that show
    // the gallery show it (only the newest of several stored quickly).
    void filed_picture_ready(DataPreviewItem *item, const QImage &shown);
    // Requests to the database worker.
    void filling_recent_media_data(QStandardItemModel *model, int img_previews_count, int video_previews_count);

public slots:
    void on_recent_media_data_filled();


private:
    // Notes the refill just asked for as running until the worker is past it.
    void watch_refill();
    void on_refill_settled();
    void set_aside_unstored_pictures();
    void put_back_unstored_pictures();
    // Each capture is shown once: an entry whose capture a refill brought
    // as a stored row meanwhile goes.
    void drop_duplicate_captures();
    // An entry of a capture another entry shows: a waiting one whose stored
    // row is shown goes out of view, any other is freed.
    void set_aside_or_delete(DataPreviewItem *extra, const DataPreviewItem *shown);
    void drop_waiting_twins(const QString &capture_id);
    // The rows of captures deleted for good a refill brought go.
    void drop_discarded_captures();
    // Shows a new picture as the newest, off the GUI thread.
    void show_filed(DataPreviewItem *item, const shared_picture &picture);
    // Lets the oldest stored entries of the kind go past the window.
    void keep_within_window(int type, const DataPreviewItem *filed);
    bool may_leave_window(const DataPreviewItem *entry, const DataPreviewItem *filed) const;

    QStandardItemModel *recent_media = nullptr;
    QStandardItemModel *patient_media = nullptr;
    NonHierarchicalProxyModel *recent_media_flat = nullptr;
    QObject *worker = nullptr;
    OrderedWorker *picture_worker = nullptr;
    // New pictures whose stored look is still being made.
    int gallery_shows_pending = 0;
    // The root a series' next picture joins: it is looked up by series and
    // station among the rows, the one remembered first when it still is one.
    DataPreviewItem *serie_root_of(const DataPreviewItem *picture);
    QMap<int, QPointer<DataPreviewItem>> serie_roots;
    int station_src = -1;
    int window_pictures = 500;
    int window_videos = 250;
    // A refill is with the worker; another was asked for meanwhile.
    bool refill_in_flight = false;
    bool refill_again = false;
    // The running refill's rows were announced (rows_filled).
    bool rows_filled_told = false;
    // The worker answered the running refill; the last one got no answer
    // (the server away) and is asked again once the connection is back.
    bool refill_answered = false;
    bool refill_failed = false;
    bool serie_check_sync_active = false;
    // Pictures the database does not hold, kept through a gallery refill.
    QList<DataPreviewItem *> unstored_pictures_aside;
    // Waiting entries, out of view, of captures whose stored row is shown.
    QList<DataPreviewItem *> waiting_twins;
    // Captures deleted for good in this session (their ids are never
    // reused).
    QSet<QString> discarded_captures;
};
