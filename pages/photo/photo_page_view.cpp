// The photo page: the gallery tree and what choosing in it shows, its menus,
// full screen and keyboard stepping, the slide show over the checked
// pictures, the area measurement, the videos, the description dialog, the
// enabling of the page's controls and its two configurable shortcuts.

#include "photo_page.h"

#include "add_description.h"
#include "bounded_picture_reader.h"
#include "clicked_graphics_scene.h"
#include "connection_check.h"
#include "data_preview_item.h"
#include "desktop_opener.h"
#include "dialog_frame.h"
#include "elided_label.h"
#include "globals.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "image_viewer_pane.h"
#include "measurement.h"
#include "message_presenter.h"
#include "media_gallery.h"
#include "picture_requests.h"
#include "scene_display.h"
#include "thumbnails.h"

#include <QAbstractProxyModel>
#include <QCursor>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace {

// animateClick() presses the button at once and releases it after this many milliseconds, so an
// action started from the keyboard runs about 0.1 s after the key.
constexpr int key_click_ms = 100;

// The video file of a gallery entry when it is one on this computer; an empty
// QFileInfo otherwise. A stored path never opens anything else through the
// desktop.
QFileInfo local_video_file(const DataPreviewItem *preview)
{
    static const QStringList suffixes = {QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("mkv"),
                                         QStringLiteral("mov"), QStringLiteral("wmv"), QStringLiteral("m4v")};
    // A null entry is accepted here, so callers may pass on what gallery_item_at() returned
    // without testing it first.
    if (!preview || preview->item_type != media_video)
        return {};
    const QFileInfo file(preview->file_path);
    // The suffix is lowered before the comparison, so "CLIP.MP4" passes; isFile() turns away
    // folders and paths that no longer exist.
    if (!file.isFile() || !suffixes.contains(file.suffix().toLower()))
        return {};
    return file;
}

} // namespace

// Unwraps the index proxy by proxy down to the gallery's own model. The result is null for an
// invalid index, for an index of some other model and for an item of another class, so each caller
// has to test it.
DataPreviewItem *PhotoPage::gallery_item_at(const QModelIndex &proxy_index) const
{
    // The index may come from another proxy over the same items.
    QModelIndex source = proxy_index;
    // An invalid index has a null model, for which qobject_cast gives null, so the loop ends by
    // itself and the check below rejects the index.
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
        source = proxy->mapToSource(source);
    if (!source.isValid() || source.model() != gallery.recent_media_model())
        return nullptr;
    return dynamic_cast<DataPreviewItem *>(gallery.recent_media_model()->itemFromIndex(source));
}

// ---- showing the chosen item ----------------------------------------------------

void PhotoPage::take_picture_answers()
{
    // The requests outlive the page: an answer after it is gone ends here.
    const QPointer<PhotoPage> page(this);
    picture_requests.take_answers(database::gallery_view,
                                  [page](bool result, const QImage &picture, DataPreviewItem *item) {
                                      if (!page)
                                          return;
                                      // A failed read leaves its entry here, which is what lets a
                                      // click on the same row ask once more; a successful one
                                      // clears it.
                                      page->gallery_read_failed = result ? nullptr : item;
                                      page->show_fetched_picture(picture, item ? item->text() : QString());
                                  });
    picture_requests.take_answers(database::save_to_disk, [page](bool result, const QImage &, DataPreviewItem *) {
        if (page)
            page->save_fetched_to_chosen_file(result);
    });
    picture_requests.take_answers(database::save_selected_to_folder,
                                  [page](bool result, const QImage &, DataPreviewItem *) {
                                      if (page)
                                          page->save_fetched_to_folder(result);
                                  });
}

void PhotoPage::on_treeGalleryMultimedia_currentChanged(const QModelIndex &current, const QModelIndex &)
{
    // While this flag is set, a change of the current row neither asks for a picture nor moves
    // gallery.current_item.
    if (gallery.suppress_gallery_fetch)
        return;
    DataPreviewItem *item = gallery_item_at(current);
    if (!item)
        return;
    // Set before the kinds are told apart, so the current item follows the tree for videos too,
    // although nothing is shown for them.
    gallery.current_item = item;
    if (item->item_type == media_video)
        return; // videos play outside
    if (item->item_type == media_picture && item->stored_in_db) {
        picture_requests.ask(database::gallery_view, item);
        return;
    }
    // A series without children does not ask for a collage; it goes on to the code below, which
    // shows its file if it has a path and the substitute picture otherwise.
    if (item->item_type == media_serie && item->hasChildren()) {
        picture_requests.ask(database::gallery_view, item, PictureRequests::serie_collage);
        return;
    }
    // A backup file, or a picture kept in memory because no file could be
    // written; what was asked before is no longer wanted.
    picture_requests.drop_waiting(database::gallery_view);
    // The picture in memory is used only when there is no path. In the second branch the file is
    // read inside the condition itself, so that an empty path and an unreadable file both end in
    // the substitute picture.
    QImage picture;
    if (item->image && item->file_path.isEmpty() && item->item_type == media_picture)
        picture = *item->image;
    else if (item->file_path.isEmpty() || (picture = read_outside_picture(item->file_path)).isNull())
        picture = no_image_picture();
    show_gallery_picture(picture, item->text());
}

void PhotoPage::on_treeGalleryMultimedia_clicked(const QModelIndex &index)
{
    // Clicking the current entry changes nothing in the list, so nothing
    // else asks again; its picture is read once more only when the last read
    // failed and no read is out.
    if (!gallery_read_failed || index != w.treeGalleryMultimedia->currentIndex())
        return;
    if (gallery_item_at(index) != gallery_read_failed || picture_requests.in_flight(database::gallery_view))
        return;
    // Cleared before asking, so further clicks do not repeat the request unless its answer reports
    // a failure again. The handler is called directly because the current row has not changed.
    gallery_read_failed = nullptr;
    on_treeGalleryMultimedia_currentChanged(index, index);
}

void PhotoPage::on_treeGalleryMultimedia_doubleClicked(const QModelIndex &index)
{
    DataPreviewItem *item = gallery_item_at(index);
    if (!item)
        return;
    if (item->item_type == media_video)
        open_video_file(item);
    else if (item->item_type == media_picture)
        on_buttonEditGalleryImage_clicked();
}

// ---- menus ----------------------------------------------------------------------

void PhotoPage::custom_menu_treeGalleryMultimedia(QPoint pos)
{
    // Below the last row indexAt() gives an invalid index, the item is null and no menu appears.
    DataPreviewItem *item = gallery_item_at(w.treeGalleryMultimedia->indexAt(pos));
    if (!item)
        return;
    auto *menu = new QMenu(window);
    // popup() returns immediately, so the menu cannot live on the stack; it is created on the heap
    // and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menu_style_sheet);
    // The entry under the pointer only decides which actions are offered. The handlers for videos
    // and for the description look up the tree's current row when they are triggered.
    if (item->item_type == media_video) {
        connect(menu->addAction(tr("Открыть видео")), &QAction::triggered, this,
                &PhotoPage::on_action_openVideoPreview_triggered);
        connect(menu->addAction(tr("Открыть папку")), &QAction::triggered, this,
                &PhotoPage::on_action_openVideoFolder_triggered);
    } else {
        connect(menu->addAction(tr("Сохранить на диск")), &QAction::triggered, this,
                &PhotoPage::on_action_saveGalleryImageToDisk_triggered);
        connect(menu->addAction(tr("Сохранить выделенные на диск")), &QAction::triggered, this,
                &PhotoPage::on_action_saveSelectedGalleryImagesToDisk_triggered);
        if (item->item_type == media_picture && item->stored_in_db)
            connect(menu->addAction(tr("Добавить описание")), &QAction::triggered, this,
                    &PhotoPage::on_action_addDescription_triggered);
    }
    menu->popup(w.treeGalleryMultimedia->viewport()->mapToGlobal(pos));
}

void PhotoPage::on_galleryImageScene_doubleClicked(QGraphicsSceneMouseEvent *event)
{
    // Clicks during a measurement belong to the ruler, so the editor must not open and full screen
    // must not end because of them.
    if (measure_mode)
        return;
    if (is_gallery_fullscreen()) {
        emit exit_fullscreen_wanted();
        return;
    }
    // itemAt() finds nothing on the empty margin around the picture, so only a double click on
    // something in the scene starts editing.
    if ((event->buttons() & Qt::LeftButton) && gallery_pane->scene()->itemAt(event->scenePos(), QTransform()))
        on_buttonEditGalleryImage_clicked();
}

void PhotoPage::custom_menu_galleryImageScene(QGraphicsSceneContextMenuEvent *event)
{
    if (measure_mode || is_gallery_fullscreen())
        return;
    if (!gallery_pane->scene()->itemAt(event->scenePos(), QTransform()))
        return;
    auto *menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menu_style_sheet);
    connect(menu->addAction(tr("Сохранить на диск")), &QAction::triggered, this,
            &PhotoPage::on_action_saveGalleryImageToDisk_triggered);
    menu->popup(event->screenPos());
}

// ---- full screen and stepping ---------------------------------------------------

void PhotoPage::on_action_galleryImageFullscreen_triggered()
{
    gallery_pane->fit_window();
    emit gallery_fullscreen_wanted();
}

void PhotoPage::step_gallery(bool forwards)
{
    // Moves among siblings and leaves a series at its ends. In a series at top row 4 with three
    // pictures, forward from row 2 finds no row 3 and goes to top row 5; back from row 0 goes to
    // top row 3. At the ends of the top level no index is valid and the current row stays.
    const QModelIndex current = w.treeGalleryMultimedia->currentIndex();
    if (!current.isValid())
        return;
    const int step = forwards ? 1 : -1;
    const QModelIndex parent = current.parent();
    QModelIndex next = gallery_proxy->index(current.row() + step, 0, parent);
    // Past either end of a series: the row beside its root.
    if (!next.isValid() && parent.isValid())
        next = gallery_proxy->index(parent.row() + step, 0, parent.parent());
    if (next.isValid())
        w.treeGalleryMultimedia->setCurrentIndex(next);
}

void PhotoPage::fullscreen_galleryImage_next()
{
    if (is_gallery_fullscreen())
        step_gallery(true);
}

void PhotoPage::fullscreen_galleryImage_previous()
{
    if (is_gallery_fullscreen())
        step_gallery(false);
}

void PhotoPage::move_to_next_serie_img()
{
    step_within_serie(1);
}

void PhotoPage::move_to_prev_serie_img()
{
    step_within_serie(-1);
}

void PhotoPage::step_within_serie(int step)
{
    if (!is_current_page())
        return;
    const QModelIndex current = w.treeGalleryMultimedia->currentIndex();
    DataPreviewItem *item = gallery_item_at(current);
    if (!item)
        return;
    if (item->item_type == media_serie) {
        // From the series itself the step goes in: forward to its first
        // picture, back to its last.
        const int count = gallery_proxy->rowCount(current);
        if (count > 0)
            w.treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(step > 0 ? 0 : count - 1, 0, current));
    } else if (item->item_type == media_picture && item->serie_id != -1 && current.parent().isValid()) {
        // Within a series it goes round.
        const int count = gallery_proxy->rowCount(current.parent());
        // Adding count keeps the dividend from going negative, since -1 % 5 is -1 in C++. With
        // five pictures, forward from row 4 gives (4 + 1 + 5) % 5 = 0, and back from row 0 gives
        // (0 - 1 + 5) % 5 = 4.
        w.treeGalleryMultimedia->setCurrentIndex(
            gallery_proxy->index((current.row() + step + count) % count, 0, current.parent()));
    }
}

// ---- slide show -----------------------------------------------------------------

void PhotoPage::collect_slideshow_items()
{
    slideshow_items.clear();
    // With all set every picture of the series is taken, otherwise only the checked ones: an
    // unchecked series with rows 0 and 2 checked adds two pictures.
    const auto add_checked_children = [this](const QModelIndex &root, bool all) {
        for (int k = 0; k < gallery_proxy->rowCount(root); ++k) {
            DataPreviewItem *child = gallery_item_at(gallery_proxy->index(k, 0, root));
            if (child && child->item_type == media_picture && (all || child->checkState() == Qt::Checked))
                slideshow_items << child;
        }
    };
    // The rows are walked through the proxy, so the show has the order of the tree and leaves out
    // what the filter hides.
    for (int row = 0; row < gallery_proxy->rowCount(); ++row) {
        const QModelIndex index = gallery_proxy->index(row, 0);
        DataPreviewItem *item = gallery_item_at(index);
        if (!item || item->item_type == media_video)
            continue;
        if (item->item_type == media_serie)
            add_checked_children(index, item->checkState() == Qt::Checked);
        else if (item->checkState() == Qt::Checked)
            slideshow_items << item;
    }
}

void PhotoPage::on_buttonStartSlideshow_clicked()
{
    // The list is built anew at each start, and an empty one returns before any state, signal or
    // button has changed.
    collect_slideshow_items();
    if (slideshow_items.isEmpty())
        return;
    emit slideshow_running_changed(true);
    w.buttonStartSlideshow->setEnabled(false);
    // Must be set before show_slideshowGalleryImage() is called below, which returns at once while
    // it is false.
    slideshow_running = true;
    slideshow_position = 0;
    // The box holds seconds and the timer takes milliseconds: 2.5 becomes 2500. The value is read
    // only here, so changing the box does not alter a show that is already running.
    slideshow_timer.setInterval(int(w.spinBoxSlideshowInterval->value() * 1000));
    slideshow_timer.start();
    show_slideshowGalleryImage();
}

void PhotoPage::show_slideshowGalleryImage()
{
    if (!slideshow_running)
        return;
    const int count = slideshow_items.size();
    DataPreviewItem *item = slideshow_items.value(slideshow_position);
    // Advanced before the progress is computed and whether or not the entry still exists, so with
    // four entries the bar goes 25, 50, 75, 100 even if one of them was passed over.
    ++slideshow_position;
    // A picture deleted or refilled away meanwhile is passed over.
    if (item) {
        gallery.current_item = item;
        picture_requests.ask(database::gallery_view, item);
    }
    w.progressBarSlideshow->setValue(int(float(slideshow_position) / float(count) * 100.0f));
    // The show ends as soon as its last picture has been asked for, not one interval later, and
    // that picture stays as the current one.
    if (slideshow_position >= count) {
        slideshow_timer.stop();
        slideshow_running = false;
        emit slideshow_running_changed(false);
        w.buttonStartSlideshow->setEnabled(true);
    }
}

// Gives out the page's own view, not a copy, so the page has no picture area of its own until
// put_picture_view_back() is called.
QWidget *PhotoPage::picture_view_for_full_screen()
{
    w.viewGalleryImage->setStyleSheet(QStringLiteral("background-color: black;"));
    w.viewGalleryImage->setFrameShape(QFrame::NoFrame);
    return w.viewGalleryImage;
}

void PhotoPage::put_picture_view_back()
{
    // Adding the view to the layout also makes widgetGalleryImage its parent again, which takes it
    // out of the full screen window.
    w.widgetGalleryImage->layout()->addWidget(w.viewGalleryImage);
    w.viewGalleryImage->setStyleSheet(QString());
    // Fitted again once the view has its normal size back.
    QTimer::singleShot(10, this, [this] { gallery_pane->fit_window(); });
}

double PhotoPage::slideshow_interval() const
{
    return w.spinBoxSlideshowInterval->value();
}

void PhotoPage::set_slideshow_interval(double seconds)
{
    w.spinBoxSlideshowInterval->setValue(seconds);
}

void PhotoPage::hold_slideshow(bool held)
{
    w.buttonStartSlideshow->setEnabled(!held);
}

// ---- measurement ----------------------------------------------------------------

void PhotoPage::on_buttonImageMeasure_toggled(bool checked)
{
    measure_on_pane(gallery_pane, checked);
}

void PhotoPage::measure_on_pane(ImageViewerPane *pane, bool on)
{
    // One measurement at a time: the other measure button lets go first,
    // finishing its own polygon.
    if (on && pane == gallery_pane)
        emit gallery_measure_started();
    else if (on && w.buttonImageMeasure->isChecked())
        w.buttonImageMeasure->setChecked(false);
    // Switching off counts only for the pane being measured; a late release of the other button
    // must not end the measurement that has replaced it.
    if (on || measured_pane == pane) {
        // Changed only after the other button has let go above: its release finishes the polygon
        // on the pane that measured_pane still names at that moment.
        measured_pane = pane;
        set_image_measure_mode(on);
    }
}

QString PhotoPage::measured_picture_name() const
{
    if (measured_pane != gallery_pane)
        return drive_picture_name ? drive_picture_name() : QString();
    return gallery.current_item ? gallery.current_item->text() : w.labelGalleryImageName->text();
}

// A negative area means there is none to show, and the text is then the bare name. The finished
// flag matters only for the drive pane, where it turns the last area into a notice.
void PhotoPage::show_measured_area(double area, bool finished)
{
    const QString name = measured_picture_name();
    const QString text = area < 0 ? name : name + tr(", площадь %1").arg(measured_area_text(area));
    if (measured_pane == gallery_pane) {
        w.labelGalleryImageName->setText(text);
        return;
    }
    // The drive page has no name line: the running area is the view's tip,
    // the final one a notice.
    measured_pane->view()->setToolTip(area < 0 ? QString() : text);
    if (finished && area >= 0)
        emit notice(text);
}

void PhotoPage::set_image_measure_mode(bool on)
{
    measure_mode = on;
    if (on) {
        measure_points.clear();
        measure_timer.start(measure_interval_ms);
        return;
    }
    measure_timer.stop();
    // Catches a picture that arrived after the last tick. The corners are then dropped, and the
    // code below ends without a polygon instead of measuring the old corners on the new picture.
    if (measured_pane)
        follow_measured_picture();
    if (measure_points.size() <= 2) {
        // No polygon: the name line shows no area.
        if (measured_pane == gallery_pane && gallery.current_item)
            w.labelGalleryImageName->setText(gallery.current_item->text());
        else if (measured_pane && measured_pane != gallery_pane)
            show_measured_area(-1, true);
        return;
    }
    // The first corner is repeated to close the outline: A, B, C becomes A, B, C, A.
    measure_points.append(measure_points.first());
    // A QImage copy shares its pixels until one side is written to, so the outline drawn into this
    // copy leaves measure_base_image unmarked.
    QImage drawn = measure_base_image;
    const double area = measure_area(&drawn, &measure_points);
    show_measured_area(area, true);
    show_image_in_scene(&drawn, measured_pane->scene(), measured_pane->view());
    add_measure_overlay(measured_pane->scene(), measure_points, true);
}

void PhotoPage::add_measure_point(QPointF point)
{
    measure_points.append(point);
}

QPointF PhotoPage::cursor_in_gallery_scene() const
{
    // Without a measured pane the gallery view is used. The cursor goes from the screen to the
    // viewport and then to the scene, because mapToScene() expects viewport coordinates, not those
    // of the view's frame.
    QGraphicsView *view = measured_pane ? measured_pane->view() : w.viewGalleryImage;
    const QPoint in_view = view->viewport()->mapFromGlobal(QCursor::pos());
    return view->mapToScene(in_view);
}

void PhotoPage::take_measure_presses_of(QWidget *window)
{
    measure_press_source = window;
    window->installEventFilter(this);
}

bool PhotoPage::eventFilter(QObject *watched, QEvent *event)
{
    // The press is only observed: the base class returns false, so the event still reaches the
    // widget it was meant for.
    if (watched == measure_press_source && event->type() == QEvent::MouseButtonPress)
        take_measure_press(static_cast<QMouseEvent *>(event));
    return QObject::eventFilter(watched, event);
}

void PhotoPage::take_measure_press(QMouseEvent *event)
{
    // The middle button takes away two corners and, while measuring, the code below adds the
    // pressed point. From A, B, C a press at P leaves A, P: one corner fewer, with the last one
    // under the cursor. With A alone it leaves just P.
    if (event->button() == Qt::MiddleButton && !measure_points.isEmpty()) {
        measure_points.removeLast();
        if (!measure_points.isEmpty())
            measure_points.removeLast();
    }
    // Every button but the left one places a corner, the middle one included.
    if (measure_mode && measured_pane && event->button() != Qt::LeftButton) {
        // Has to come before the point is added: if the picture has changed, this clears the
        // corners and would take the new one with them.
        follow_measured_picture();
        QGraphicsView *view = measured_pane->view();
        const QPoint in_view = view->viewport()->mapFromGlobal(event->globalPos());
        add_measure_point(view->mapToScene(in_view));
        show_image_in_scene(&measure_base_image, measured_pane->scene(), view);
    }
}

bool PhotoPage::follow_measured_picture()
{
    // A picture that arrives while the ruler is on (a read that was still
    // out when it was switched on) replaces the one shown: corners placed on
    // the earlier picture mark nothing on it, so they go, and the ruler
    // draws on what the doctor now sees.
    const QImage &shown = measured_pane->picture();
    // Copies of a QImage share one cache key and a modified image gets another, so this detects a
    // new picture without comparing pixels. Callers make sure measured_pane is set, and the result
    // is true only when the picture was replaced.
    if (shown.cacheKey() == measure_base_image.cacheKey())
        return false;
    measure_base_image = shown;
    measure_points.clear();
    return true;
}

void PhotoPage::measure_tick()
{
    if (!measure_mode || !measured_pane)
        return;
    // Noted beforehand because following a new picture empties the list; only if there were
    // corners can a running area be on display that has to be removed.
    const bool had_corners = !measure_points.isEmpty();
    if (follow_measured_picture()) {
        if (had_corners)
            show_measured_area(-1, false);
        return;
    }
    if (measure_points.isEmpty())
        return;
    QImage drawn = measure_base_image;
    // The cursor stands in as the last corner for this tick, so with A and B placed the area shown
    // is that of the triangle A, B, cursor.
    measure_points.append(cursor_in_gallery_scene());
    const double area = measure_area(&drawn, &measure_points);
    // Below three corners there is no area to show yet.
    show_measured_area(area, false);
    // The picture stays as shown; only the outline follows the cursor, in
    // screen pixels. The outline traced into the picture's own pixels comes
    // with the final area: redrawn at every step it showed the picture's
    // coarse pixels on a small picture, and left what the last step drew.
    QGraphicsScene *scene = measured_pane->scene();
    // items() returns a list of its own, so deleting from the scene inside the loop does not
    // disturb it. The tag limits the deletion to the earlier outline.
    for (QGraphicsItem *item : scene->items()) {
        if (item->data(0).toString() == QLatin1String("measureOverlay"))
            delete item;
    }
    add_measure_overlay(scene, measure_points, measure_points.size() > 2);
    // The cursor is never left behind as a corner of its own.
    measure_points.removeLast();
}

// ---- videos and description -----------------------------------------------------

void PhotoPage::open_video_file(DataPreviewItem *preview)
{
    const QFileInfo file = local_video_file(preview);
    if (file.filePath().isEmpty())
        return;
    // Without a player the desktop only says so on the terminal.
    const QString name = file.fileName();
    const QString path = file.absoluteFilePath();
    // The callback holds copies of the two strings and not the entry, which may have left the
    // gallery by the time the callback runs.
    video_opener->open(path, [name, path] {
        show_warning(nullptr, PhotoPage::tr("Внимание"),
                     PhotoPage::tr("Не найдена программа для просмотра видео «%1». Установите видеопроигрыватель "
                                   "или откройте файл в другой программе: %2")
                         .arg(name, QDir::toNativeSeparators(path)));
    });
}

void PhotoPage::open_video_folder(DataPreviewItem *preview)
{
    // Goes through the same test as playing, so a missing file or one with another suffix does not
    // open its folder either.
    const QFileInfo file = local_video_file(preview);
    if (!file.filePath().isEmpty())
        open_with_desktop(QUrl::fromLocalFile(file.absolutePath()));
}

void PhotoPage::on_action_openVideoPreview_triggered()
{
    open_video_file(gallery_item_at(w.treeGalleryMultimedia->currentIndex()));
}

void PhotoPage::on_action_openVideoFolder_triggered()
{
    open_video_folder(gallery_item_at(w.treeGalleryMultimedia->currentIndex()));
}

void PhotoPage::on_action_addDescription_triggered()
{
    DataPreviewItem *item = gallery_item_at(w.treeGalleryMultimedia->currentIndex());
    // Checked again because the shortcut from check_photo_hotkeys() comes here directly, without
    // the menu's conditions.
    if (!item || item->item_type != media_picture)
        return;
    // exec() does not return until the dialog closes, so the item has to be announced before it.
    emit show_description_form(item);
    dialogs.description->exec();
}

// ---- controls and keys ----------------------------------------------------------

void PhotoPage::on_enable_pagePhoto_controls()
{
    for (QWidget *control : std::initializer_list<QWidget *>{w.buttonImageMeasure, w.buttonDeleteAllGalleryImages,
                                                             w.buttonDeleteCheckedGalleryImages})
        control->setEnabled(true);
    // The measuring and deleting buttons are enabled even for an empty gallery; the ones below
    // need at least one visible row.
    if (gallery_proxy->rowCount() == 0)
        return;
    for (QWidget *control : std::initializer_list<QWidget *>{
             w.buttonGalleryImageScale, w.buttonEditGalleryImage, w.spinBoxSlideshowInterval,
             w.buttonStartSlideshow, w.buttonPhotoFilter_R, w.buttonPhotoFilter_G, w.buttonPhotoFilter_B,
             w.buttonPhotoZoomIn})
        control->setEnabled(true);
}

void PhotoPage::on_disable_pagePhoto_controls()
{
    // The two delete buttons stay usable while any row is left, even though the viewing controls
    // are switched off.
    if (gallery_proxy->rowCount() == 0) {
        w.buttonDeleteAllGalleryImages->setEnabled(false);
        w.buttonDeleteCheckedGalleryImages->setEnabled(false);
    }
    // The zoom-out and move buttons appear only in this list; on_enable_pagePhoto_controls() does
    // not turn them on.
    for (QWidget *control : std::initializer_list<QWidget *>{
             w.buttonGalleryImageScale, w.buttonEditGalleryImage, w.spinBoxSlideshowInterval,
             w.buttonStartSlideshow, w.buttonPhotoFilter_R, w.buttonPhotoFilter_G, w.buttonPhotoFilter_B,
             w.buttonPhotoZoomIn, w.buttonPhotoZoomOut, w.buttonPhotoMoveUp, w.buttonPhotoMoveDown,
             w.buttonPhotoMoveLeft, w.buttonPhotoMoveRight})
        control->setEnabled(false);
}

void PhotoPage::check_photo_hotkeys(key_combinations combination)
{
    // Points at the member that holds the shortcut, so one piece of code below can both change an
    // existing shortcut and store a new one. An unknown ini_key is ignored.
    QShortcut **shortcut = nullptr;
    void (PhotoPage::*target)() = nullptr;
    if (combination.ini_key == QLatin1String("photo_add_commentary_kc")) {
        shortcut = &add_commentary_shortcut;
        target = &PhotoPage::on_action_addDescription_triggered;
    } else if (combination.ini_key == QLatin1String("photo_start_slideshow_kc")) {
        shortcut = &start_slideshow_shortcut;
        target = &PhotoPage::on_buttonStartSlideshow_clicked;
    } else {
        return;
    }
    const QKeySequence keys(combination.sequence, QKeySequence::PortableText);
    // The existing shortcut gets the new keys instead of a second one being made: two shortcuts
    // with the same keys in one window are ambiguous to Qt, and neither would emit activated().
    if (*shortcut) {
        (*shortcut)->setKey(keys);
        return;
    }
    *shortcut = new QShortcut(keys, window);
    (*shortcut)->setContext(Qt::WindowShortcut);
    check_connected(connect(*shortcut, &QShortcut::activated, this, target), Q_FUNC_INFO);
}

void PhotoPage::add_image_to_gallery()
{
    // Goes through the button instead of calling its handler, so the key does what a mouse click
    // does and respects the disabled state.
    if (w.buttonAddNewGalleryImage->isEnabled())
        w.buttonAddNewGalleryImage->animateClick(key_click_ms);
}

void PhotoPage::delete_from_gallery()
{
    if (gallery_proxy->rowCount() > 0)
        w.buttonDeleteCheckedGalleryImages->animateClick(key_click_ms);
}

void PhotoPage::update_media_gallery()
{
    w.buttonRefreshGalleryImages->animateClick(key_click_ms);
}
