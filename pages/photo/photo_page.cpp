// The photo page made from the form: its gallery tree over the recent media,
// its picture pane, the wiring of its controls and timers, its requests to
// the worker, and what it shows when the gallery is emptied, refilled or
// given a new picture.

#include "photo_page.h"

#include "clicked_graphics_scene.h"
#include "connection_check.h"
#include "data_preview_item.h"
#include "desktop_opener.h"
#include "dialog_frame.h"
#include "elided_label.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "key_dispatch.h"
#include "media_gallery.h"
#include "message_presenter.h"
#include "picture_requests.h"
#include "save_delete_progress_widget.h"

#include <QAction>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

// Wires the gallery tree, its filtered and sorted view, the picture pane and two timers together,
// and routes buttons, keys and worker answers to the page's slots. The constructor does this in
// one pass and ends with connect_form; connect_database and register_key_actions are separate
// calls that add the worker and the keys. A picture reaches the pane either as a fetched answer or
// straight from show_filed_picture. Code that picks an entry takes the last row of the sorted
// view, so the sort order set here is relied on by the refill, deletion and filing methods alike.
PhotoPage::PhotoPage(const Widgets &widgets, MediaGallery &gallery, PictureRequests &requests, const PaneHoldState &hold,
                     const Dialogs &dialogs, QWidget *window)
    : QObject(window), w(widgets), gallery(gallery), picture_requests(requests), dialogs(dialogs), window(window)
{
    // A default, so that the member can be called before anyone assigns another; the result is
    // openUrl's own report of success.
    open_with_desktop = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    video_opener = new DesktopOpener(this);

    // The picture is alone on its page: its buttons set no held side. Its
    // scene reports clicks for the page's own menus.
    ImageViewerPaneOptions options;
    // The type matters beyond this line: the scene is taken back from the pane further down and
    // cast to clickedGraphicsScene without a check.
    options.scene = new clickedGraphicsScene(this);
    options.move_right_enables_on_click = true;
    gallery_pane = new ImageViewerPane(
        ImageViewerPaneWidgets{w.viewGalleryImage, w.buttonPhotoZoomIn, w.buttonPhotoZoomOut,
                               w.buttonPhotoMoveUp, w.buttonPhotoMoveDown, w.buttonPhotoMoveLeft,
                               w.buttonPhotoMoveRight, w.buttonPhotoFilter_R, w.buttonPhotoFilter_G,
                               w.buttonPhotoFilter_B, w.sliderRedFilterPhoto, w.buttonGalleryImageScale,
                               w.widgetGalleryImageToolbar, w.treeGalleryMultimedia},
        hold, options, this);

    // Gallery of the photo page: every kind of item, oldest first.
    gallery_proxy = new HierarchicalListSortFilterProxyModel;
    // The proxy is made without a parent, and a view does not own its model, so this is what ties
    // its lifetime to the page. The video flag is set before the source model, so the first
    // filtering already uses it.
    gallery_proxy->setParent(this);
    gallery_proxy->show_videos = true;
    gallery_proxy->setSourceModel(gallery.recent_media_model());
    // Oldest first puts the newest entry in the last row, which is why the methods below select
    // rowCount() - 1.
    gallery_proxy->sort(0, Qt::AscendingOrder);
    w.treeGalleryMultimedia->setModel(gallery_proxy);
    // Must follow setModel: the view gets a new selection model with each model, and a connection
    // to an earlier one would hear nothing. Setting another model later would need this connection
    // made again.
    bool ok = connect(w.treeGalleryMultimedia->selectionModel(), &QItemSelectionModel::currentChanged, this,
                      &PhotoPage::on_treeGalleryMultimedia_currentChanged);

    // The view does not take ownership of a delegate, so the page is its parent. The icon size is
    // read once, here.
    gallery_delegate = make_media_tile_delegate(w.treeGalleryMultimedia->iconSize(), true, this);
    w.treeGalleryMultimedia->setItemDelegate(gallery_delegate);

    // The scale menu gets the full-screen entry between its two own.
    gallery_fullscreen_action = new QAction(QStringLiteral("Во весь экран"), this);
    ok &= bool(connect(gallery_fullscreen_action, &QAction::triggered, this,
                       &PhotoPage::on_action_galleryImageFullscreen_triggered));
    gallery_pane->insert_scale_action(gallery_fullscreen_action);

    // A zero offset spreads the blur evenly on all sides of the toolbar. The widget takes
    // ownership of the effect.
    auto *shadow = new QGraphicsDropShadowEffect(w.widgetGalleryToolbar);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 0);
    w.widgetGalleryToolbar->setGraphicsEffect(shadow);

    auto *scene = static_cast<clickedGraphicsScene *>(gallery_pane->scene());
    ok &= bool(connect(scene, &clickedGraphicsScene::graphicsSceneDoubleClickEvent, this,
                       &PhotoPage::on_galleryImageScene_doubleClicked));
    ok &= bool(connect(scene, &clickedGraphicsScene::graphicsSceneContextMenu, this,
                       &PhotoPage::custom_menu_galleryImageScene));
    ok &= bool(connect(w.treeGalleryMultimedia, &QWidget::customContextMenuRequested, this,
                       &PhotoPage::custom_menu_treeGalleryMultimedia));

    // The measurement tick runs from start-up and does nothing while the
    // mode is off.
    measured_pane = gallery_pane;
    set_image_measure_mode(false);
    // At 100 ms the tick comes about ten times a second.
    measure_timer.setInterval(measure_interval_ms);
    ok &= bool(connect(&measure_timer, &QTimer::timeout, this, &PhotoPage::measure_tick));
    measure_timer.start();
    // Only connected here: unlike the measurement timer, this one is not started with the page.
    ok &= bool(connect(&slideshow_timer, &QTimer::timeout, this, &PhotoPage::show_slideshowGalleryImage));

    ok &= bool(connect(&gallery, &MediaGallery::rows_cleared, this, &PhotoPage::on_rows_cleared));
    ok &= bool(connect(&gallery, &MediaGallery::rows_filled, this, &PhotoPage::on_rows_filled));
    // Entries back in view before a refill's answer (captures waiting in
    // the outbox, read from the station's disk) may be deleted at once,
    // whatever the worker waits for.
    ok &= bool(connect(gallery_proxy, &QAbstractItemModel::rowsInserted, this, [this] {
        // The count is the proxy's, so rows hidden by the filter do not enable the buttons.
        if (gallery_proxy->rowCount() > 0) {
            w.buttonDeleteAllGalleryImages->setEnabled(true);
            w.buttonDeleteCheckedGalleryImages->setEnabled(true);
        }
    }));
    // The &= does not short-circuit, so a failed connection does not keep the later ones from
    // being made; one check covers them all.
    check_connected(ok, Q_FUNC_INFO);
    connect_form();
}

// Called once, from the constructor. A second call would double each connection, and one click
// would then run its slot twice.
void PhotoPage::connect_form()
{
    // The form's by-name wiring finds only the window's slots.
    bool ok = bool(connect(w.buttonStartSlideshow, &QAbstractButton::clicked, this,
                           &PhotoPage::on_buttonStartSlideshow_clicked));
    // Listens to toggled and not clicked, so the slot also runs when code changes the button's
    // checked state.
    ok &= bool(connect(w.buttonImageMeasure, &QAbstractButton::toggled, this,
                       &PhotoPage::on_buttonImageMeasure_toggled));
    ok &= bool(connect(w.treeGalleryMultimedia, &QAbstractItemView::doubleClicked, this,
                       &PhotoPage::on_treeGalleryMultimedia_doubleClicked));
    // Needed beside currentChanged, which stays silent when the entry clicked is already current.
    // The first click of a double click arrives here too, before doubleClicked.
    ok &= bool(connect(w.treeGalleryMultimedia, &QAbstractItemView::clicked, this,
                       &PhotoPage::on_treeGalleryMultimedia_clicked));
    ok &= bool(connect(w.buttonAddNewGalleryImage, &QAbstractButton::clicked, this,
                       &PhotoPage::on_buttonAddNewGalleryImage_clicked));
    ok &= bool(connect(w.buttonEditGalleryImage, &QAbstractButton::clicked, this,
                       &PhotoPage::on_buttonEditGalleryImage_clicked));
    ok &= bool(connect(w.buttonRefreshGalleryImages, &QAbstractButton::clicked, this,
                       &PhotoPage::on_buttonRefreshGalleryImages_clicked));
    ok &= bool(connect(w.buttonDeleteAllGalleryImages, &QAbstractButton::clicked, this,
                       &PhotoPage::on_buttonDeleteAllGalleryImages_clicked));
    ok &= bool(connect(w.buttonDeleteCheckedGalleryImages, &QAbstractButton::clicked, this,
                       &PhotoPage::on_buttonDeleteCheckedGalleryImages_clicked));
    check_connected(ok, Q_FUNC_INFO);
}

// Passing db as the context makes the lambdas run in the worker's thread when it differs from the
// page's, and drops them when db is destroyed. Call it once per worker: a repeated call would send
// each deletion twice. The two requests differ in the flag given to delete_media_keys, and each
// has its own answer slot.
void PhotoPage::connect_database(database *db)
{
    bool ok = true;
    ok &= bool(connect(this, &PhotoPage::deleting_selected_media_data, db,
                       [db](media_key_groups keys) { db->delete_media_keys(keys, false); }));
    ok &= bool(connect(db, &database::selected_media_data_deleted, this, &PhotoPage::on_selected_media_data_deleted));
    ok &= bool(connect(this, &PhotoPage::deleting_media_data, db,
                       [db](media_key_groups keys) { db->delete_media_keys(keys, true); }));
    ok &= bool(connect(db, &database::media_data_deleted, this, &PhotoPage::on_media_data_deleted));
    check_connected(ok, Q_FUNC_INFO);
}

// The lambdas hold a bare pointer to the page, so it must live for as long as the dispatcher can
// call them.
void PhotoPage::register_key_actions(KeyDispatch &keys)
{
    using A = KeyDispatch::Action;
    keys.set_action(A::add_image_to_gallery, [this] { add_image_to_gallery(); });
    keys.set_action(A::delete_from_gallery, [this] { delete_from_gallery(); });
    keys.set_action(A::update_media_gallery, [this] { update_media_gallery(); });
    keys.set_action(A::move_to_next_serie_img, [this] { move_to_next_serie_img(); });
    keys.set_action(A::move_to_prev_serie_img, [this] { move_to_prev_serie_img(); });
    keys.set_action(A::zoom_in_gallery_image, [this] { zoom_in_gallery_image(); });
    keys.set_action(A::zoom_out_gallery_image, [this] { zoom_out_gallery_image(); });
    keys.set_action(A::move_up_gallery_image, [this] { move_up_gallery_image(); });
    keys.set_action(A::move_down_gallery_image, [this] { move_down_gallery_image(); });
    keys.set_action(A::move_left_gallery_image, [this] { move_left_gallery_image(); });
    keys.set_action(A::move_right_gallery_image, [this] { move_right_gallery_image(); });
    keys.set_action(A::green_filter_on_gallery_image, [this] { green_filter_on_gallery_image(); });
    keys.set_action(A::gallery_image_inbounds, [this] { gallery_image_inbounds(); });
}

void PhotoPage::zoom_in_gallery_image() { gallery_pane->key_zoom_in(); }
void PhotoPage::zoom_out_gallery_image() { gallery_pane->key_zoom_out(); }
void PhotoPage::move_up_gallery_image() { gallery_pane->key_move_up(); }
void PhotoPage::move_down_gallery_image() { gallery_pane->key_move_down(); }
void PhotoPage::move_left_gallery_image() { gallery_pane->key_move_left(); }
void PhotoPage::move_right_gallery_image() { gallery_pane->key_move_right(); }
void PhotoPage::green_filter_on_gallery_image() { gallery_pane->key_green_filter(); }
// The same fit that on_rows_filled asks for after a refill.
void PhotoPage::gallery_image_inbounds() { gallery_pane->fit_window(); }

// ---- the gallery emptied, refilled or changed -------------------------------------

void PhotoPage::on_rows_cleared()
{
    gallery_pane->clear();
    w.labelGalleryImageName->setText(QString());
    // on_rows_filled turns the controls on again; the two delete buttons can come back sooner,
    // through the proxy's rowsInserted.
    on_disable_pagePhoto_controls();
}

void PhotoPage::on_rows_filled()
{
    // Filters and sorts again before the last row is looked up, so that the row chosen is the
    // newest one in view.
    gallery_proxy->invalidate();
    // Five rows give 4; an empty gallery gives -1, and then no entry is made current.
    const int last = gallery_proxy->rowCount() - 1;
    if (last >= 0)
        w.treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(last, 0));
    on_enable_pagePhoto_controls();
    // Fitted once the view has its final size.
    QTimer::singleShot(20, this, [this] { gallery_pane->fit_window(); });
}

void PhotoPage::update_media_views()
{
    if (gallery_proxy->rowCount() == 0) {
        gallery_pane->clear();
        w.labelGalleryImageName->setText(QString());
        on_disable_pagePhoto_controls();
        // Sent before gallery_rows_changed, so a receiver of both learns first that nothing is
        // left.
        emit gallery_emptied();
    } else {
        // Clearing the selection leaves the current index as it is, so currentChanged fires below
        // only if the last row was not already current.
        w.treeGalleryMultimedia->selectionModel()->clearSelection();
        w.treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(gallery_proxy->rowCount() - 1, 0));
    }
    // The comparison lists follow.
    emit gallery_rows_changed();
}

void PhotoPage::show_filed_picture(DataPreviewItem *preview, const QImage &shown)
{
    // Set before the tree's index moves, because that can run the currentChanged slot at once. The
    // item must not be null: its text is read next.
    gallery.current_item = preview;
    w.labelGalleryImageName->setText(preview->text());
    // The row is chosen by position, not by looking the item up: with the oldest first, a new
    // picture is expected at the end.
    const int last = gallery_proxy->rowCount() - 1;
    if (last >= 0)
        w.treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(last, 0));
    // Comes last, so the given image replaces whatever the change of the current entry put in the
    // pane.
    gallery_pane->show_picture(shown);
}

// ---- fetched pictures -----------------------------------------------------------

void PhotoPage::show_gallery_picture(const QImage &picture, const QString &name)
{
    gallery_pane->show_picture(picture);
    w.labelGalleryImageName->setText(name);
}

void PhotoPage::show_fetched_picture(const QImage &picture, const QString &name)
{
    // The answer comes some time after the request, and the gallery may have been emptied
    // meanwhile; without this test an old picture would fill the cleared pane. Only the presence
    // of a current entry is tested, not whether the picture belongs to it.
    if (!w.treeGalleryMultimedia->currentIndex().isValid())
        return; // the gallery moved on
    show_gallery_picture(picture, name);
}

// Handles one worker answer for the folder save. The queue is used from its back: with A, B and C
// waiting, the first answer is taken as C's, the next as B's.
void PhotoPage::save_fetched_to_folder(bool result)
{
    // An answer with nothing queued has no item to belong to and is dropped.
    if (pending_save_items.isEmpty())
        return;
    if (result) {
        // The item leaves the queue before the call, so whatever the save does next finds only the
        // pictures still to come.
        save_imgs_to_selected_folder(pending_save_items.takeLast());
        return;
    }
    // A picture that could not be read is not written (the "no image"
    // picture in its place would pass for it); the others are still saved.
    const QPointer<DataPreviewItem> unread = pending_save_items.takeLast();
    // The guarded pointer is null if the item was destroyed while its picture was being fetched; a
    // fixed label then stands in, so each failure still adds one name.
    folder_unsaved_names << (unread ? unread->text() : tr("удалённый снимок"));
    // A failed picture counts as a step as well: with the panel at 2, it moves to 3 although
    // nothing was written.
    dialogs.save_progress->setProgressValue(dialogs.save_progress->getProgressValue() + 1);
    // Keeps the queue moving after a failure; without this call the pictures still waiting would
    // stay unsaved.
    save_next_into_folder();
}
