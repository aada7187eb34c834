#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "camera_page.h"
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
    customize_pageCamera();
}



void MainWindow::create_photo_page()
{
    customize_pagePhoto();
}



void MainWindow::create_patients_page()
{
    PatientsPage::Services services;
    services.db_worker = db_worker;
    services.patient_media_model = patient_media_model;
    services.patient_dialog = patient_dialog;
    services.act_dialog = act_dialog;
    services.preview_dialog = preview_dialog_;
    services.current_serie = [this] { return current_serie; };
    services.mail_client = [this] { return mail_client_; };
    patients_page_ = new PatientsPage(ui, std::move(services), this);
    patients_page_->connect_database(db_worker);
    patients_page_->register_key_actions(key_dispatch);
    PatientsPage *page = patients_page_;
    bool ok = true;
    ok &= bool(connect(page, &PatientsPage::patient_changed, this, [this] { reload_patient_lists(); }));
    ok &= bool(connect(page, &PatientsPage::patient_pictures_arrived, this,
                       &MainWindow::show_patient_pictures_in_lists));
    ok &= bool(connect(page, &PatientsPage::media_data_outdated, this, &MainWindow::update_media_data));
    ok &= bool(connect(page, &PatientsPage::saving_strip_picture, this, &MainWindow::save_img_to_disk_selected));
    ok &= bool(connect(page, &PatientsPage::toast_requested, this, &MainWindow::toast));
    ok &= bool(connect(page, &PatientsPage::mail_service_failed, this, [this] { replace_mail_client(nullptr); }));
    check_connected(ok, Q_FUNC_INFO);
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
