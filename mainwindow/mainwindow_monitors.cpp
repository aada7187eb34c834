#include "mainwindow.h"

#include "camera_page.h"

#include "message_presenter.h"
#include "negatoscope_page.h"

#include <QCoreApplication>

int MainWindow::set_monitor_brightness(int value)
{
    if (!platform.brightness)
        return -1;
    const std::optional<int> before = platform.brightness->exchange_brightness(value);
    return before ? *before : -1;
}

void MainWindow::connect_volume_watcher()
{
    if (!platform.volume_watcher)
        return;
    connect(platform.volume_watcher.get(), &VolumeWatcher::volume_mounted, this, &MainWindow::usbDrivePlugUnplug);
    connect(platform.volume_watcher.get(), &VolumeWatcher::volume_removed, this, &MainWindow::usbDrivePlugUnplug);
}

void MainWindow::systemShutDown()
{
    // Nothing is lost: a running recording is filed, the settings are
    // written and every queued database write is done before the system is
    // asked, in the orderly way, to power off. The program ends in any case.
    if (negatoscope_page_)
        negatoscope_page_->restore_negatoscope_brightness();
    if (camera_page_)
        camera_page_->finish_recording_before_exit();
    if (fully_built)
        save_menu_settings();
    stop_worker_threads();
    if (!platform.power || !platform.power->power_off())
        show_warning(nullptr, tr("Выключение"), tr("Система не приняла запрос на выключение компьютера"));
    QCoreApplication::quit();
}

void MainWindow::on_buttonPatientScreen_clicked()
{
    patient_screen_on = !patient_screen_on;
    change_other_screen_state(patient_screen_on);
    // The button stays usable for the way back; the camera panel shows the
    // state as its checked state.
}

void MainWindow::change_other_screen_state(bool turning_on)
{
    if (platform.patient_screen)
        platform.patient_screen->set_enabled(turning_on);
}
