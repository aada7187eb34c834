#pragma once

#include "database.h"
#include "image_viewer_pane.h"
#include "key_combinations.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class DataPreviewItem;
class DesktopOpener;
class ElidedLabel;
class HierarchicalListItemDelegate;
class HierarchicalListSortFilterProxyModel;
class KeyDispatch;
class MediaGallery;
class PictureRequests;
class QAbstractButton;
class QAction;
class QDoubleSpinBox;
class QFrame;
class QGraphicsView;
class QGraphicsSceneContextMenuEvent;
class QGraphicsSceneMouseEvent;
class QModelIndex;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QShortcut;
class QSlider;
class QToolButton;
class QTreeView;
class QWidget;
class SaveDeleteProgressWidget;
class add_description;
class filter_photo;


// The photo page: the gallery of pictures and videos, the picture shown, slide show and measurement.
class PhotoPage : public QObject
{
    Q_OBJECT

public:
    // The form's widgets of the photo page's own page.
    struct Widgets
    {
        QWidget *widgetGalleryToolbar = nullptr;
        QToolButton *buttonAddNewGalleryImage = nullptr;
        QToolButton *buttonRefreshGalleryImages = nullptr;
        QToolButton *buttonDeleteCheckedGalleryImages = nullptr;
        QToolButton *buttonDeleteAllGalleryImages = nullptr;
        QTreeView *treeGalleryMultimedia = nullptr;
        ElidedLabel *labelGalleryImageName = nullptr;
        QFrame *widgetGalleryImage = nullptr;
        QGraphicsView *viewGalleryImage = nullptr;
        QWidget *widgetGalleryImageToolbar = nullptr;
        QToolButton *buttonPhotoZoomIn = nullptr;
        QToolButton *buttonPhotoZoomOut = nullptr;
        QToolButton *buttonPhotoMoveUp = nullptr;
        QToolButton *buttonPhotoMoveDown = nullptr;
        QToolButton *buttonPhotoMoveLeft = nullptr;
        QToolButton *buttonPhotoMoveRight = nullptr;
        QToolButton *buttonPhotoFilter_R = nullptr;
        QToolButton *buttonPhotoFilter_G = nullptr;
        QToolButton *buttonPhotoFilter_B = nullptr;
        QSlider *sliderRedFilterPhoto = nullptr;
        QToolButton *buttonGalleryImageScale = nullptr;
        QToolButton *buttonEditGalleryImage = nullptr;
        QToolButton *buttonImageMeasure = nullptr;
        QDoubleSpinBox *spinBoxSlideshowInterval = nullptr;
        QPushButton *buttonStartSlideshow = nullptr;
        QProgressBar *progressBarSlideshow = nullptr;
    };
    // The dialogs and progress panels of the window the page opens.
    struct Dialogs
    {
        filter_photo *image_editor = nullptr;
        add_description *description = nullptr;
        SaveDeleteProgressWidget *save_progress = nullptr;
        SaveDeleteProgressWidget *delete_progress = nullptr;
    };

    // `window` parents the page's menus, messages and shortcuts.
    PhotoPage(const Widgets &widgets, MediaGallery &gallery, PictureRequests &requests, const PaneHoldState &hold,
              const Dialogs &dialogs, QWidget *window);

    // Requests to the database worker that the page sends itself.
    void connect_database(database *db);
    // The page's keys (add, delete, update, the series steps, the picture pane).
    void register_key_actions(KeyDispatch &keys);

    // The page's state, for the program's checks.
    HierarchicalListSortFilterProxyModel *gallery_filter() const { return gallery_proxy; }
    ImageViewerPane *gallery_image_pane() const { return gallery_pane; }
    bool is_slideshow_running() const { return slideshow_running; }
    const QList<QPointF> &measured_points() const { return measure_points; }
    bool get_image_measure_state() const { return measure_mode; }
    QTimer *slideshow_step_timer() { return &slideshow_timer; }
    QTimer *measure_step_timer() { return &measure_timer; }
    // The picture view made ready to fill the screen, for the window to place;
    // and put back on its page, fitted again once it has its size back.
    QWidget *picture_view_for_full_screen();
    void put_picture_view_back();
    // Seconds each picture of the slide show stays, as the page's spin box shows them.
    double slideshow_interval() const;
    void set_slideshow_interval(double seconds);
    // Pictures of the folder save still to be fetched, last one first.
    int pending_folder_saves() const { return pending_save_items.size(); }

    // What the window provides. Opens a video's folder with the desktop's
    // own program; tests put a recorder in its place.
    std::function<bool(const QUrl &)> open_with_desktop;
    // The file choosers: caption, starting place, filter.
    std::function<QString(const QString &, const QString &, const QString &)> choose_open_file;
    std::function<QString(const QString &, const QString &, const QString &)> choose_save_file;
    std::function<QString(const QString &, const QString &)> choose_folder;
    // The page is the current one; its picture fills the screen.
    std::function<bool()> is_current_page;
    std::function<bool()> is_gallery_fullscreen;
    // Whether the deletion of a stored capture's row would hold (the outbox
    // can note it); unset, every one would.
    std::function<bool(const QString &)> deletion_can_be_noted;
    // The name of the drive page's picture, for its measurement.
    std::function<QString()> drive_picture_name;

    // The page takes the answers of its own requests (the gallery picture
    // and the two save roads) from the window's requests.
    void take_picture_answers();
    void show_fetched_picture(const QImage &picture, const QString &name);
    void save_fetched_to_chosen_file(bool result);
    void save_fetched_to_folder(bool result);
    // A new picture shown at once as filed, before its stored copy is asked.
    void show_filed_picture(DataPreviewItem *preview, const QImage &shown);
    void on_enable_pagePhoto_controls();
    // Mouse presses no widget took that reach the window: corners of the
    // measurement, which may be placed from anywhere in it.
    void take_measure_presses_of(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A picture chosen from a file: the window files it as any picture from
    // outside; both belong to the receiver from here on.
    void importing_picture(DataPreviewItem *img_info, QImage *img);
    // The doctor deleted a capture the outbox still holds: it is never stored.
    void discarding_capture(QString capture_id, int kind);
    // Requests to the database worker.
    // The keys of the entries to delete, collected in this thread: the
    // worker never reads the models on screen.
    void deleting_selected_media_data(media_key_groups keys);
    void deleting_media_data(media_key_groups keys);
    // Opening the description dialog for an item.
    void show_description_form(DataPreviewItem *info);
    // The picture is to fill the screen, or the screen to be left.
    void gallery_fullscreen_wanted();
    void exit_fullscreen_wanted();
    // The slide show holds the camera's series buttons while it runs.
    void slideshow_running_changed(bool running);
    // Entries were deleted from the database.
    void media_deleted();
    // The gallery is empty after a deletion; its rows changed.
    void gallery_emptied();
    void gallery_rows_changed();
    // A short result for the user.
    void notice(const QString &text);
    // Measuring starts on the page's own picture: one on another page's
    // picture lets go first.
    void gallery_measure_started();

public slots:
    // Shows the item that became current in the gallery or in another list
    // of the same items (the camera's full-screen side list).
    void on_treeGalleryMultimedia_currentChanged(const QModelIndex &current, const QModelIndex &previous);
    void fullscreen_galleryImage_next();
    void fullscreen_galleryImage_previous();
    void move_to_next_serie_img();
    void move_to_prev_serie_img();
    void show_slideshowGalleryImage();
    void check_photo_hotkeys(key_combinations combination);
    void custom_menu_treeGalleryMultimedia(QPoint pos);
    void open_video_file(DataPreviewItem *preview);
    void open_video_folder(DataPreviewItem *preview);
    void add_image_to_gallery();
    void delete_from_gallery();
    void update_media_gallery();
    void set_image_measure_mode(bool on);
    void add_measure_point(QPointF point);
    // Starts or ends the area measurement on the photo page's or the drive
    // page's picture.
    void measure_on_pane(ImageViewerPane *pane, bool on);
    // A camera series runs: the slide show waits for its end.
    void hold_slideshow(bool held);
    void update_media_views();
    // the page's picture pane, as the hot keys and the voice commands reach it
    void zoom_in_gallery_image();
    void zoom_out_gallery_image();
    void move_up_gallery_image();
    void move_down_gallery_image();
    void move_left_gallery_image();
    void move_right_gallery_image();
    void green_filter_on_gallery_image();
    void gallery_image_inbounds();
    // the page's form widgets, connected explicitly
    void on_buttonStartSlideshow_clicked();
    void on_buttonImageMeasure_toggled(bool checked);
    void on_treeGalleryMultimedia_doubleClicked(const QModelIndex &index);
    // A click on the current entry: its picture is asked again when its
    // last read failed.
    void on_treeGalleryMultimedia_clicked(const QModelIndex &index);
    void on_buttonAddNewGalleryImage_clicked();
    void on_buttonEditGalleryImage_clicked();
    void on_buttonRefreshGalleryImages_clicked();
    void on_buttonDeleteAllGalleryImages_clicked();
    void on_buttonDeleteCheckedGalleryImages_clicked();
    // gallery file operations (photo_page_files.cpp)
    void save_img_to_disk_selected(DataPreviewItem *img_info);
    void save_imgs_to_selected_folder(DataPreviewItem *img_info);
    void on_action_saveSelectedGalleryImagesToDisk_triggered();
    // The worker's answers to the two deletions: whether they succeeded,
    // and the rows asked for that the user may not change (they stay).
    void on_selected_media_data_deleted(bool is_succeed, const QVector<media_key> &kept);
    void on_media_data_deleted(bool is_succeed, const QVector<media_key> &kept);
    // The outbox has a deleted capture's mark on its disk: its entries
    // leave the view now, as they came into it once the capture was kept.
    void on_discard_noted(const QString &capture_id);
    // The outbox's disk could not take the mark yet: the doctor hears once
    // per deletion that it waits for room.
    void on_discard_delayed(const QString &capture_id, const QString &fault);

private:
    void take_measure_press(QMouseEvent *event);
    // Takes up the picture the measured pane now shows when it is not the
    // one the corners were placed on; true when it changed.
    bool follow_measured_picture();
    static constexpr int measure_interval_ms = 100;

    void connect_form();
    void on_rows_cleared();
    void on_rows_filled();
    void on_galleryImageScene_doubleClicked(QGraphicsSceneMouseEvent *event);
    void custom_menu_galleryImageScene(QGraphicsSceneContextMenuEvent *event);
    void on_action_galleryImageFullscreen_triggered();
    void on_action_addDescription_triggered();
    void on_action_openVideoPreview_triggered();
    void on_action_openVideoFolder_triggered();
    void on_disable_pagePhoto_controls();
    void measure_tick();
    void on_action_saveGalleryImageToDisk_triggered();
    // Writes the one-picture save's file and says how it went.
    void write_chosen_file(const QImage &picture);
    // Writes one picture of the folder save; false (told, panel closed)
    // when it could not.
    bool write_into_folder(const QString &name, const QImage &picture);
    // Saves the folder save's next pictures: those on the station's disk
    // at once, the next stored one once the worker has fetched it.
    void save_next_into_folder();
    // "Не выбрано ни одного изображения!"
    void warn_nothing_ticked();

    // A stored entry of a deletion that came from a capture of the outbox.
    struct stored_capture
    {
        media_key key;
        QString capture_id;
    };
    // What one deletion takes, as it stands when the doctor confirms it.
    struct deletion
    {
        // The stored rows, one group per entry the progress panel counts.
        media_key_groups keys;
        // The entries that leave the view once the worker confirms.
        QList<QPersistentModelIndex> rows;
        // Captures waiting in the outbox: never stored, decided at once.
        QList<QPair<QString, int>> waiting_captures;
        QVector<stored_capture> stored_captures;
        // Stored entries whose deletion the outbox could not note now.
        QStringList unnoted_names;
    };
    deletion collect_deletion(bool checked_only) const;
    // Tells the doctor, and is true, when the deletion takes a stored
    // capture whose deletion would not hold: nothing of it is deleted.
    bool refuse_unnoted(const deletion &what);
    // Sends the deletion on its way (the worker's part, the outbox's part).
    void start_deletion(const deletion &what, bool whole_gallery);
    // Takes the rows the worker has deleted out of the gallery.
    void remove_deleted_rows(bool is_succeed, const QVector<media_key> &kept);
    // A confirmed deletion until the worker has answered for its stored
    // rows and the outbox has noted each capture of it that waited.
    struct deletion_under_way
    {
        QSet<QString> awaiting_marks;
        bool answered = false;
        bool succeeded = false;
        bool delay_told = false;
    };
    // The capture was deleted and its mark is not on the disk yet.
    bool awaits_mark(const QString &capture_id) const;
    // Says "deleted" for each deletion wholly done, and forgets it.
    void finish_deletions();
    static bool no_stored_rows(const media_key_groups &keys);
    void show_gallery_picture(const QImage &picture, const QString &name);
    void step_gallery(bool forwards);
    // Moves within the selected series by one picture (+1 or -1).
    void step_within_serie(int step);
    void collect_slideshow_items();
    QPointF cursor_in_gallery_scene() const;
    QString measured_picture_name() const;
    void show_measured_area(double area, bool finished);
    DataPreviewItem *gallery_item_at(const QModelIndex &proxy_index) const;
    // The deletion question with "Да" and "Нет"; true on "Да".
    bool confirm_deletion(const QString &question);

    Widgets w;
    MediaGallery &gallery;
    PictureRequests &picture_requests;
    Dialogs dialogs;
    QWidget *window;
    HierarchicalListSortFilterProxyModel *gallery_proxy = nullptr;
    HierarchicalListItemDelegate *gallery_delegate = nullptr;
    ImageViewerPane *gallery_pane = nullptr;
    // Slide show.
    QTimer slideshow_timer;
    bool slideshow_running = false;
    QList<QPointer<DataPreviewItem>> slideshow_items;
    int slideshow_position = 0;
    // Area measurement on the photo page.
    QTimer measure_timer;
    bool measure_mode = false;
    QList<QPointF> measure_points;
    QImage measure_base_image;
    // The pane the measurement draws on: the photo page's or the drive page's.
    ImageViewerPane *measured_pane = nullptr;
    // The photo page's two configurable shortcuts, made on first use.
    QShortcut *add_commentary_shortcut = nullptr;
    QShortcut *start_slideshow_shortcut = nullptr;
    QAction *gallery_fullscreen_action = nullptr;
    // Plays videos with the desktop's program and says when there is none.
    DesktopOpener *video_opener = nullptr;
    // Saving: the one-picture file and the folder save's queue.
    QString save_file_path;
    QString save_file_format;
    QString save_folder;
    QList<QPointer<DataPreviewItem>> pending_save_items;
    // Pictures of the folder save that could not be read: none of them is
    // written, and they are named once the rest are saved.
    QStringList folder_unsaved_names;
    // Rows the worker is deleting; they go when its answer comes.
    QList<QPersistentModelIndex> deleting_rows;
    // Stored captures of that deletion: the outbox learns they are
    // deleted once their rows are, so a store of theirs whose answer was
    // lost deletes its row again instead of bringing it back.
    QVector<stored_capture> deleting_stored_captures;
    // Confirmed deletions, oldest first; only the newest may still wait
    // for the worker.
    QList<deletion_under_way> deletions_under_way;
    // The entry whose picture the worker last failed to read (the server
    // away); null once it is asked again or another answer came.
    QPointer<DataPreviewItem> gallery_read_failed;
    QObject *measure_press_source = nullptr;
};
