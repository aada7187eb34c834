// What the window does for the gallery: the picture requests of every page
// (whose answers go to the page or list that asked), the comparison lists'
// part of a refill, the immediate display of a new picture, the gallery
// picture full screen and the desktop's file dialogs.

#include "mainwindow.h"
#include "camera_page.h"
#include "ui_mainwindow.h"

#include "date_text.h"
#include "elided_label.h"
#include "frameless_window_manager.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "image_viewer_pane.h"
#include "message_presenter.h"
#include "page_manager.h"
#include "atlas_page.h"
#include "comparison_list.h"
#include "comparison_page.h"
#include "photo_page.h"

#include <QFileDialog>
#include <QGraphicsScene>
#include <QLayout>
#include <QListView>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

// ---- requests and panes ---------------------------------------------------------

void MainWindow::send_picture_request(PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer,
                                      database::TargetName target)
{
    // picture_route is used without a null test, so it has to be set before the first request.
    picture_route->send(kind, item, buffer, target);
}

bool MainWindow::pages_current_is_photo() const
{
    // The photo page has index 2. Before pages exists the answer is simply false.
    return pages && pages->currentPage() == 2;
}

QGraphicsScene *MainWindow::pane_scene(database::TargetName target) const
{
    // The comparison targets are listed one by one because comparison_list_of turns an unknown
    // target into the second list. A target without a case here gives nullptr, which callers must
    // expect.
    switch (target) {
    case database::gallery_view:
        return photo_page_->gallery_image_pane()->scene();
    case database::atlas_page:
    case database::compare_first:
    case database::compare_second:
        return comparison_list_of(target)->pane()->scene();
    default:
        return nullptr;
    }
}

QList<ComparisonList *> MainWindow::comparison_lists() const
{
    // Until both pages exist the list is empty, so the loops over it in this file do nothing.
    if (!atlas_page_ || !comparison_page_)
        return {};
    return {atlas_page_->comparison_list(), comparison_page_->first_list(), comparison_page_->second_list()};
}

ComparisonList *MainWindow::comparison_list_of(database::TargetName target) const
{
    switch (target) {
    case database::atlas_page:
        return atlas_page_->comparison_list();
    case database::compare_first:
        return comparison_page_->first_list();
    // Serves compare_second but also catches anything else: gallery_view, for example, would get
    // the second list.
    default:
        return comparison_page_->second_list();
    }
}

// ---- refill ---------------------------------------------------------------------

void MainWindow::reset_list_panes()
{
    for (ComparisonList *list : comparison_lists())
        list->reset_list_pane();
}

void MainWindow::on_gallery_rows_filled()
{
    // The camera page must exist by now. The atlas page is the timer's context object, so
    // destroying it within the 20 ms cancels the fit.
    camera_page_->refresh_recent_media();
    select_last_list_rows();
    // Fitted once the views have their final size.
    QTimer::singleShot(20, atlas_page_, &AtlasPage::on_atlasImages_fitWindow);
}

void MainWindow::select_last_list_rows()
{
    for (ComparisonList *list : comparison_lists())
        list->select_last_list_row();
}

// ---- new pictures ---------------------------------------------------------------

void MainWindow::add_img_to_bands(DataPreviewItem *preview, const QImage &shown)
{
    const QString moment_text = date_text::shown_moment(preview->date_time);

    // Stays raised while rows are selected for a picture already in hand. An early return before
    // the reset at the end would leave it raised.
    media_gallery_.suppress_gallery_fetch = true;
    photo_page_->show_filed_picture(preview, shown);

    for (ComparisonList *list : comparison_lists()) {
        // A list showing another source keeps its own selection and picture.
        if (list->source() != ComparisonList::gallery_source)
            continue;
        // Selected before show_picture, so that the new picture is the last thing put in the pane.
        list->select_last_list_row();
        list->show_picture(shown, preview->text(), moment_text);
    }
    photo_page_->on_enable_pagePhoto_controls();
    media_gallery_.suppress_gallery_fetch = false;
}

// ---- the gallery picture full screen ----------------------------------------------

void MainWindow::enter_gallery_fullscreen()
{
    // Set first, so handlers run by the hiding and showing below already see the new state.
    fullscreen = true;
    ui->widgetPages->hide();
    ui->widgetTabbar->hide();
    ui->widgetSettings->hide();
    // addWidget reparents the view, taking it out of the photo page until something puts it back.
    ui->widgetFullscreen->layout()->addWidget(photo_page_->picture_view_for_full_screen());
    ui->widgetFullscreen->show();
    // Has to be read before showFullScreen changes the window's state.
    was_maximized = frameless->isMaximized();
    frameless->showFullScreen();
}

// ---- file dialogs ---------------------------------------------------------------

void MainWindow::use_desktop_file_dialogs()
{
    // A cancelled dialog returns an empty string, here as in the two choosers below.
    choose_open_file = [](const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getOpenFileName(nullptr, caption, dir, filter);
    };
    choose_save_file = [](const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getSaveFileName(nullptr, caption, dir, filter);
    };
    choose_folder = [this](const QString &caption, const QString &dir) {
        // DontResolveSymlinks keeps a chosen link's own path instead of its target's.
        return QFileDialog::getExistingDirectory(this, caption, dir,
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    };
}
