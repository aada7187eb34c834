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
#include "frameless_window_manager.h"
#include "page_manager.h"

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
    drive_page_ = new DrivePage(ui, {{&hold_timer, &hold_step, &hold_action, nullptr}, filter_dialog,
                                     description_dialog_, this});
    usb_pane = drive_page_->usb_image_pane();
    bool ok = bool(connect(this, &MainWindow::usbDrivePlugUnplug, drive_page_, &DrivePage::updateUsbDrives));
    ok &= bool(connect(drive_page_, &DrivePage::measure_toggled, this,
                       [this](bool on) { measure_on_pane(drive_page_->usb_image_pane(), on); }));
    ok &= bool(connect(drive_page_, &DrivePage::show_description_form, this, &MainWindow::show_description_form));
    ok &= bool(connect(drive_page_, &DrivePage::saving_img_to_disk, this, &MainWindow::save_img_to_disk));
    ok &= bool(connect(drive_page_, &DrivePage::saving_img_to_db, this, &MainWindow::saving_img_to_db));
    check_connected(ok, Q_FUNC_INFO);
}

MainWindow::drive_current_item::operator DataPreviewItem *() const
{
    return window->drive_page_ ? window->drive_page_->current_item() : nullptr;
}



void MainWindow::create_negatoscope_page()
{
    NegatoscopePage::Window window;
    window.host = this;
    window.set_monitor_brightness = [this](int value) { return set_monitor_brightness(value); };
    window.show_full_screen = [this] {
        was_maximized = frameless->isMaximized();
        frameless->showFullScreen();
    };
    window.show_camera_page = [this] { pages->setCurrentPage(0); };
    window.restore_window = [this] {
        put_camera_view_back();
        restore_bars_and_window(was_maximized);
    };
    negatoscope_page_ = new NegatoscopePage(ui, std::move(window));
}



void MainWindow::delete_pages()
{
    // Before the workers go: a page may still hold requests of theirs.

    delete negatoscope_page_;
    negatoscope_page_ = nullptr;

    delete drive_page_;
    drive_page_ = nullptr;
    usb_pane = nullptr;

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
