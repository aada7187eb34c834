#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "camera.h"
#include "frameless_window_manager.h"
#include "globals.h"

#include <QMetaObject>
#include <QPushButton>
#include <QTimer>

void MainWindow::load_menu_settings()
{
    // The camera page starts without a camera.
    for (QWidget *button : {static_cast<QWidget *>(ui->buttonCameraFreeze), static_cast<QWidget *>(ui->buttonCameraSnap),
                            static_cast<QWidget *>(ui->buttonStartSnapSeries), static_cast<QWidget *>(ui->buttonVideoGrab),
                            static_cast<QWidget *>(ui->buttonCameraFilter_R), static_cast<QWidget *>(ui->buttonCameraFilter_G),
                            static_cast<QWidget *>(ui->buttonCameraFilter_B), static_cast<QWidget *>(ui->buttonCameraZoomIn),
                            static_cast<QWidget *>(ui->buttonCameraZoomOut), static_cast<QWidget *>(ui->buttonCameraMoveUp),
                            static_cast<QWidget *>(ui->buttonCameraMoveDown), static_cast<QWidget *>(ui->buttonCameraMoveRight),
                            static_cast<QWidget *>(ui->buttonCameraMoveLeft)})
        button->setEnabled(false);
    ui->buttonVoiceControl->setEnabled(true);
    ui->widgetNormalScreen->hide();
    ui->widgetCameraMessage->show();

    settings = read_menu_settings(menu_settings_file_path());
    save_to_disk_enabled = settings.save_to_disk;
    embed_date_time_enabled = settings.embed_date_time;
    update_enabled = settings.update_enabled;
    auto_login = settings.auto_login;

    if (settings.full_screen_mode)
        frameless->showMaximized();

    ui->spinBoxSlideshowInterval->setValue(double(settings.slideshow_interval));
    microphone_number = settings.microphone_number;

    current_compression_level = settings.compression_level;
    current_image_format = settings.format_images;

    // The saved camera kind is reopened once the event loop runs.
    if (settings.type_camera >= camera_toupcam && settings.type_camera <= camera_sg) {
        const camera_type kind = static_cast<camera_type>(settings.type_camera);
        QTimer::singleShot(20, this, [this, kind] {
            camera *cam = first_cam;
            if (cam && cam->camType() != kind)
                QMetaObject::invokeMethod(cam, [cam, kind] { cam->set_cam_type_value(kind); }, Qt::QueuedConnection);
        });
    }
}

void MainWindow::save_menu_settings()
{
    menu_settings_values values = settings;
    values.slideshow_interval = float(ui->spinBoxSlideshowInterval->value());
    values.microphone_number = microphone_number;
    values.full_screen_mode = frameless ? frameless->isMaximized() || (fullscreen && was_maximized) : settings.full_screen_mode;
    values.width_screen = normal_width;
    values.height_screen = normal_height;
    // No camera entry of the settings menu is checked before that menu
    // exists: the stored kind stays.
    values.type_camera = -1;
    values.format_images = current_image_format;
    values.save_to_disk = save_to_disk_enabled;
    values.embed_date_time = embed_date_time_enabled;
    values.compression_level = current_compression_level;
    values.update_enabled = update_enabled;
    values.auto_login = auto_login;
    write_menu_settings(menu_settings_file_path(), values);
}
