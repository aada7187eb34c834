// The photo page's picture pane, an ImageViewerPane over the widgets the
// form gives it, and the window's named entries into it that the hot keys,
// the voice commands and the picture loaders call; also the panes' part of
// the press-and-hold repeat, and what the pages with comparison lists are
// given of the gallery and of the chosen patient.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "clicked_graphics_scene.h"
#include "data_preview_item.h"
#include "image_viewer_pane.h"
#include "pane_widgets.h"

PaneHoldState MainWindow::pane_hold(bool *held)
{
    return PaneHoldState{&hold_timer, &hold_step, &hold_action, held};
}

ComparisonSources MainWindow::comparison_sources()
{
    ComparisonSources sources;
    sources.gallery_flat = recent_media_flat_model;
    sources.gallery = recent_media_model;
    sources.patient_flat = patient_media_flat_model;
    sources.patient_media = patient_media_model;
    sources.delegate = strip_item_delegate;
    sources.chosen_patient_name = [this]() -> std::optional<QString> {
        const QModelIndex current = ui->tablePatients->currentIndex();
        if (!patients_table_model || !patients_filter_model || !current.isValid() ||
            ui->tablePatients->isRowHidden(current.row()))
            return std::nullopt;
        return get_patient_full_name(current.row());
    };
    sources.patient_media_pending = [this] { return patient_media_pending(); };
    sources.current_page = [this] { return ui->widgetPages->currentIndex(); };
    sources.fetch_suppressed = [this] { return suppress_gallery_fetch; };
    sources.ask_picture = [this](database::TargetName target, DataPreviewItem *item) {
        current_item = item;
        if (!item->stored_in_db) {
            picture_requests.drop_waiting(target);
            return;
        }
        // The answer (on_get_img_res) shows it with its name and date.
        picture_requests.ask(target, item,
                             item->type() == media_serie ? PictureRequests::serie_collage
                                                         : PictureRequests::single_picture);
    };
    return sources;
}

void MainWindow::create_image_panes()
{
    const PaneHoldState shared{&hold_timer, &hold_step, &hold_action, nullptr};

}

#undef PANE_WIDGETS

void MainWindow::step_held_panes(int page)
{
    switch (page) {
    case 2:
        gallery_pane->step(hold_action, hold_step);
        break;
    case 3:
        atlas_page_->step_held_panes(hold_action, hold_step);
        break;
    case 4:
        comparison_page_->step_held_panes(hold_action, hold_step);
        break;
    case 6:
        // The drive page's picture is alone on its page, like the photo page's.
        if (usb_pane)
            usb_pane->step(hold_action, hold_step);
        break;
    default:
        break;
    }
}

void MainWindow::gallery_image_inbounds()
{
    gallery_pane->fit_window();
}

// galleryImage
void MainWindow::zoom_in_gallery_image() { gallery_pane->key_zoom_in(); }
void MainWindow::zoom_out_gallery_image() { gallery_pane->key_zoom_out(); }
void MainWindow::move_up_gallery_image() { gallery_pane->key_move_up(); }
void MainWindow::move_down_gallery_image() { gallery_pane->key_move_down(); }
void MainWindow::move_left_gallery_image() { gallery_pane->key_move_left(); }
void MainWindow::move_right_gallery_image() { gallery_pane->key_move_right(); }
void MainWindow::green_filter_on_gallery_image() { gallery_pane->key_green_filter(); }
void MainWindow::on_action_galleryImageFitWindow_triggered() { gallery_pane->fit_window(); }
