#include "mainwindow.h"
#include "patients_page.h"

#include "camera_page.h"
#include "comparison_list.h"
#include "image_viewer_pane.h"
#include "photo_page.h"
#include "ui_mainwindow.h"

#include "authorization.h"
#include "clicked_graphics_view.h"
#include "com_thread.h"
#include "common_helpers.h"
#include "custom_device.h"
#include "frameless_window_manager.h"
#include "message_presenter.h"
#include "negatoscope_page.h"
#include "page_manager.h"
#include "patient_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLayout>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>

namespace {

// How long a closing window waits at most for the lights-off commands to go
// out, and how often it looks.
constexpr qint64 lights_off_wait_ms = 1000;
constexpr int lights_off_poll_ms = 20;

} // namespace

void MainWindow::page_changed(int index)
{
    route_arrow_shortcuts(index);
    if (index == 0)
        return;
    if (index == 3 || index == 4) {
        if (session.list_patient(patients_page_ ? patients_page_->chosen_patient() : qMakePair(-1, -1))) {
            for (ComparisonList *list : comparison_lists())
                list->reload_patient();
        }
    }
    // The picture panes of the page refit themselves as they are shown.
}

void MainWindow::exit_fullscreen()
{
    if (pages && pages->currentPage() == 5) {
        pages->setCurrentPage(0);
        negatoscope_page_->restore_negatoscope_brightness();
        negatoscope_page_->return_negatoscope_view();
        clear_layout(ui->widgetFullscreen->layout(), true);
        pages->setCurrentPage(0);
        put_camera_view_back();
        restore_bars_and_window(was_maximized);
        return;
    }
    if (!fullscreen)
        return;
    fullscreen = false;
    if (pages && pages->currentPage() == 0)
        put_camera_view_back();
    if (pages && pages->currentPage() == 2)
        photo_page_->put_picture_view_back();
    restore_bars_and_window(was_maximized);
}

void MainWindow::restore_bars_and_window(bool maximised)
{
    if (maximised)
        frameless->showMaximized();
    else
        frameless->showNormal();
    ui->widgetFullscreen->hide();
    ui->widgetPages->show();
    ui->widgetTabbar->show();
    ui->widgetSettings->show();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QTimer::singleShot(20, this, &MainWindow::remember_normal_size);
}

void MainWindow::remember_normal_size()
{
    if (fullscreen || !frameless || frameless->isMaximized() || frameless->isFullScreen())
        return;
    normal_width = width();
    normal_height = height();
    if (pages && pages->currentPage() == 1 && patients_page_)
        patients_page_->on_tablePatients_resize();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // From here on nothing opens a dialog: the window is going.
    begin_close();
    // A running recording is filed as at its stop, before the program ends.
    camera_page_->finish_recording_before_exit();
    camera_page_->light_panel().main_lights_off();
    event->ignore();
    // The screen goes back to its own brightness whatever page was shown.
    if (negatoscope_page_)
        negatoscope_page_->restore_negatoscope_brightness();
    if (patient_monitor && patient_monitor->isVisible()) {
        patient_monitor->clear_screen();
        patient_monitor->close();
    }
    // The window goes at once. The program ends as soon as the light
    // controller has sent the lights-off commands (its port thread drops
    // what is still queued when it stops), at most a second later; the
    // teardown then waits only for the worker threads.
    hide();
    auto *sending = new QTimer(this);
    QElapsedTimer since;
    since.start();
    CustomDevice &lights = camera_page_->light_panel().device();
    connect(sending, &QTimer::timeout, this, [sending, since, &lights] {
        if (lights.portThread().pendingRequests() > 0 && since.elapsed() < lights_off_wait_ms)
            return;
        sending->stop();
        QCoreApplication::quit();
    });
    sending->start(lights_off_poll_ms);
}

void MainWindow::update_content()
{
    // Known since the start-up, which answered before the login.
    media_gallery_.set_station_src(db_worker->node_number());
    media_gallery_.update_media_data();
    patients_page_->update_tablePatients();
    forget_chosen_patient();
    patients_page_->update_tableActs();
    // Every list that showed the patient's pictures asks for a patient now.
    for (ComparisonList *list : comparison_lists())
        list->reload_patient();
}

void MainWindow::forget_chosen_patient()
{
    // Another user signed in: nothing of the patient chosen before stays on
    // show, nor is he chosen again when the table comes back.
    patients_page_->forget_chosen_patient();
    session.forget_listed_patient();
}

void MainWindow::check_updates()
{
    emit getting_update_version();
}

void MainWindow::show_error_message(QString error_header, QString error_text)
{
    database_reports_.tell(QMessageBox::Critical, error_header, error_text);
}

void MainWindow::show_warning_message(QString error_header, QString error_text)
{
    database_reports_.tell(QMessageBox::Warning, error_header, error_text);
}

void MainWindow::show_progress(QString caption, int value, int max_value)
{
    Q_UNUSED(caption)
    if (!progress_running) {
        auth_dialog->reset_progress(max_value);
        progress_running = true;
    }
    if (value < 0)
        progress_running = false;
    else
        auth_dialog->set_progress_value(value);
    // The login dialog repaints while the worker prepares the databases.
    QCoreApplication::processEvents();
}
