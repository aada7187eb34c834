// The panes' part of the press-and-hold repeat, and what the pages with
// comparison lists are given of the gallery and of the chosen patient.

#include "mainwindow.h"
#include "atlas_page.h"
#include "comparison_list.h"
#include "comparison_page.h"
#include "patients_page.h"
#include "ui_mainwindow.h"

#include "clicked_graphics_scene.h"
#include "data_preview_item.h"
#include "drive_page.h"
#include "image_viewer_pane.h"
#include "pane_widgets.h"
#include "photo_page.h"

ComparisonSources MainWindow::comparison_sources()
{
    ComparisonSources sources;
    sources.gallery_flat = media_gallery_.recent_media_flat_model();
    sources.gallery = media_gallery_.recent_media_model();
    sources.patient_flat = patients_page_->patient_media_flat();
    sources.patient_media = media_gallery_.patient_media_model();
    sources.delegate = patients_page_->strip_delegate();
    sources.chosen_patient_name = [this]() -> std::optional<QString> {
        const auto patient = patients_page_ ? patients_page_->shown_patient() : std::nullopt;
        if (!patient)
            return std::nullopt;
        session.list_patient(patient->key);
        return patient->full_name;
    };
    sources.patient_media_pending = [this] { return patients_page_->patient_media_pending(); };
    sources.current_page = [this] { return ui->widgetPages->currentIndex(); };
    sources.fetch_suppressed = [this] { return media_gallery_.suppress_gallery_fetch; };
    sources.ask_picture = [this](database::TargetName target, DataPreviewItem *item) {
        // Not the photo page's current item: a patient's entry may be gone
        // with the next patient, and the photo page names its measurements
        // after its own picture.
        if (!item->stored_in_db) {
            picture_requests.drop_waiting(target);
            return;
        }
        // The answer goes to the list (take_answers below), which shows it
        // with its name and date.
        picture_requests.ask(target, item,
                             item->type() == media_serie ? PictureRequests::serie_collage
                                                         : PictureRequests::single_picture);
    };
    sources.take_answers = [this](database::TargetName target, PictureRequests::Answer taker) {
        picture_requests.take_answers(target, std::move(taker));
    };
    return sources;
}

void MainWindow::step_held_panes(int page)
{
    switch (page) {
    case 2:
        photo_page_->gallery_image_pane()->step(hold_repeat_.action(), hold_repeat_.step());
        break;
    case 3:
        atlas_page_->step_held_panes(hold_repeat_.action(), hold_repeat_.step());
        break;
    case 4:
        comparison_page_->step_held_panes(hold_repeat_.action(), hold_repeat_.step());
        break;
    case 6:
        // The drive page's picture is alone on its page, like the photo page's.
        if (drive_page_)
            drive_page_->usb_image_pane()->step(hold_repeat_.action(), hold_repeat_.step());
        break;
    default:
        break;
    }
}
