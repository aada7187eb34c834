#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "camera_page.h"
#include "patients_page.h"
#include "photo_page.h"
#include "atlas_page.h"
#include "comparison_page.h"
#include "drive_page.h"
#include "negatoscope_page.h"

#include "connection_check.h"
#include "data_preview_item.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "slider_camera.h"

#include <QPushButton>

// Each page is made from the one form and given what it needs; the window
// joins the pages to the workers and to each other here.

void MainWindow::create_camera_page()
{
    customize_pageCamera();
}



void MainWindow::create_photo_page()
{
    // The photo page's picture is alone on its page: its buttons set no held side.
    const PaneHoldState hold{&hold_timer, &hold_step, &hold_action, nullptr};
    photo_page_ = new PhotoPage(ui, media_gallery_, picture_requests, hold,
                                {filter_dialog, description_dialog_, save_progress, delete_progress}, this);
    gallery_pane = photo_page_->gallery_image_pane();
    photo_page_->choose_open_file = [this](const QString &caption, const QString &dir, const QString &filter) {
        return choose_open_file(caption, dir, filter);
    };
    photo_page_->choose_save_file = [this](const QString &caption, const QString &dir, const QString &filter) {
        return choose_save_file(caption, dir, filter);
    };
    photo_page_->choose_folder = [this](const QString &caption, const QString &dir) {
        return choose_folder(caption, dir);
    };
    photo_page_->is_current_page = [this] { return pages_current_is_photo(); };
    photo_page_->is_gallery_fullscreen = [this] { return is_gallery_fullscreen(); };
    photo_page_->drive_picture_name = [this] { return usb_current_item ? usb_current_item->text() : QString(); };
    photo_page_->drive_measure_button = ui->buttonMeasureUsb;
    photo_page_->connect_database(db_worker);
    photo_page_->register_key_actions(key_dispatch);
    bool ok = bool(connect(photo_page_, &PhotoPage::saving_img_to_db, this, &MainWindow::saving_img_to_db));
    ok &= bool(connect(photo_page_, &PhotoPage::show_description_form, this, &MainWindow::show_description_form));
    ok &= bool(connect(photo_page_, &PhotoPage::gallery_fullscreen_wanted, this,
                       &MainWindow::enter_gallery_fullscreen));
    ok &= bool(connect(photo_page_, &PhotoPage::exit_fullscreen_wanted, this, &MainWindow::exit_fullscreen));
    ok &= bool(connect(photo_page_, &PhotoPage::slideshow_running_changed, this, [this](bool running) {
        if (camera_panel_)
            camera_panel_->get_buttonStartSeries()->setEnabled(!running);
        ui->buttonStartSnapSeries->setEnabled(!running);
    }));
    ok &= bool(connect(photo_page_, &PhotoPage::media_deleted, this, &MainWindow::update_patient_media));
    ok &= bool(connect(photo_page_, &PhotoPage::gallery_emptied, this, &MainWindow::on_actData_update));
    ok &= bool(connect(photo_page_, &PhotoPage::gallery_rows_changed, this, &MainWindow::select_last_list_rows));
    ok &= bool(connect(photo_page_, &PhotoPage::notice, this, &MainWindow::toast));
    check_connected(ok, Q_FUNC_INFO);

    // Recent strip of the camera page: what the camera made since start,
    // newest first.
    camera_media_proxy = new HierarchicalListSortFilterProxyModel;
    camera_media_proxy->setParent(this);
    camera_media_proxy->show_videos = true;
    camera_media_proxy->only_new_items = true;
    camera_media_proxy->setSourceModel(media_gallery_.recent_media_model());
    camera_media_proxy->sort(0, Qt::DescendingOrder);
    ui->treeRecentMedia->setModel(camera_media_proxy);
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
