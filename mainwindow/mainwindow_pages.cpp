#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "camera_page.h"
#include "camera.h"
#include "clicked_graphics_view.h"
#include "connection_check.h"
#include "page_manager.h"
#include "slider_camera.h"
#include "patients_page.h"
#include "photo_page.h"
#include "atlas_page.h"
#include "comparison_page.h"
#include "drive_page.h"
#include "negatoscope_page.h"

// Each page is made from the one form and given what it needs; the window
// joins the pages to the workers and to each other here.

void MainWindow::create_camera_page()
{
    camera_page_ =
        new CameraPage(ui, this, snapshot_worker, PaneHoldState{&hold_timer, &hold_step, &hold_action, nullptr});
    CameraPage *page = camera_page_;
    camera_panel_ = page->camera_panel();
    page->set_page_shown([this] { return pages->currentPage() == 0; });
    page->set_patient_monitor(patient_monitor);
    page->set_settings_menu(settings_menu_);
    page->set_series_numbers([this] { return current_serie; }, [this] { ++current_serie; });
    page->set_profile_choosers(
        [this](const QString &caption, const QString &start, const QString &filter) {
            return choose_open_file(caption, start, filter);
        },
        [this](const QString &caption, const QString &start, const QString &filter) {
            return choose_save_file(caption, start, filter);
        });
    page->register_key_actions(key_dispatch);
    bool ok = true;
    ok &= bool(connect(page, &CameraPage::toast_requested, this, [this](const QString &text) { toast(text); }));
    // The slide show waits while a series runs.
    ok &= bool(connect(page, &CameraPage::series_running_changed, this,
                       [this](bool running) { ui->buttonStartSlideshow->setEnabled(!running); }));
    // Snapshots and videos go the window's road to the database and the gallery.
    ok &= bool(connect(page, &CameraPage::saving_img_to_db, this, &MainWindow::saving_img_to_db));
    ok &= bool(connect(page, &CameraPage::saving_video_preview, this, &MainWindow::saving_video_preview));
    ok &= bool(connect(page->camera_view(), &clickedGraphicsView::graphicsViewDoubleClickEvent, this,
                       &MainWindow::change_fullscreen));
    ok &= bool(connect(page->camera_panel()->get_checkBoxVoiceComandsOnOff(), &QCheckBox::stateChanged, this,
                       [this] { on_buttonVoiceControl_clicked(); }));
    ok &= bool(connect(page->camera_panel()->get_buttonScreen(), &QAbstractButton::clicked, this,
                       [this] { on_buttonPatientScreen_clicked(); }));
    check_connected(ok, Q_FUNC_INFO);
    page->attach_camera_worker(first_cam);
}



void MainWindow::create_photo_page()
{
    customize_pagePhoto();
}



void MainWindow::create_patients_page()
{
    customize_pagePatients();
}



void MainWindow::create_atlas_page()
{
    customize_pageAtlas();
}



void MainWindow::create_comparison_page()
{
    customize_pageCompare();
}



void MainWindow::create_drive_page()
{
    customize_pageUsb();
}



void MainWindow::create_negatoscope_page()
{
    customize_pageNegatoscope();
}



void MainWindow::delete_pages()
{
    // Before the workers go: a page may still hold requests of theirs.

    delete negatoscope_page_;
    negatoscope_page_ = nullptr;

    delete drive_page_;
    drive_page_ = nullptr;

    delete comparison_page_;
    comparison_page_ = nullptr;

    delete atlas_page_;
    atlas_page_ = nullptr;

    delete patients_page_;
    patients_page_ = nullptr;

    delete photo_page_;
    photo_page_ = nullptr;

    delete camera_page_;
    camera_page_ = nullptr;
}
