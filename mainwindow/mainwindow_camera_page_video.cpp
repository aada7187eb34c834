// The camera page's video recording: the latest frame written at a fixed
// rate, by a thread of its own, into a temporary file of the data folder,
// then, on stop, copied where the user wants it and filed with a thumbnail
// in the gallery and the database.

#include "mainwindow.h"

#include "globals.h"
#include "message_presenter.h"
#include "slider_camera.h"
#include "thumbnails.h"
#include "ui_mainwindow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

QString MainWindow::video_temp_folder() const
{
    return QDir(data_folder_path).filePath(QStringLiteral("video_tmp"));
}

void MainWindow::on_buttonVideoGrab_clicked()
{
    if (settings_display_guard)
        return;
    if (recording)
        stop_recording();
    else
        start_recording();
}

void MainWindow::start_recording()
{
    const int fps = wired_cam_type() == camera_hdmi ? 30 : 20;
    // The writer takes the size of the frames really shown; the size the
    // worker reported stands in only before the first frame.
    QImage first = latest_cam_frame;
    if (first.isNull() && video_width > 0 && video_height > 0) {
        first = QImage(video_width, video_height, QImage::Format_RGB888);
        first.fill(Qt::black);
    }
    const QString folder = video_temp_folder();
    if (!video_recorder.start(folder, fps, first)) {
        ui->buttonVideoGrab->setChecked(false);
        camera_panel_->get_buttonVideoGrab()->setChecked(false);
        toast(tr("Не удалось начать запись видео"));
        return;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    video_temp_path = video_recorder.file_path();
    // The gallery owns the previous entry; this one is new.
    video_item = new DataPreviewItem(QFileInfo(video_temp_path).fileName(), QDateTime::currentDateTime(), media_video,
                                     true);
    record_clock.start();
    record_timer.setInterval(1000 / fps);
    record_timer.start();
    recording = true;
    camera_panel_->get_buttonVideoGrab()->setChecked(true);
    ui->buttonVideoGrab->setChecked(true);
}

void MainWindow::record_cam_frame()
{
    video_recorder.write(latest_cam_frame);
}

void MainWindow::stop_recording()
{
    record_timer.stop();
    const int frames = video_recorder.finish();
    recording = false;
    camera_panel_->get_buttonVideoGrab()->setChecked(false);
    ui->buttonVideoGrab->setChecked(false);
    if (frames == 0) {
        // Nothing was written: no video to offer, nothing to file.
        QFile::remove(video_temp_path);
        delete video_item;
        video_item = nullptr;
        toast(tr("Видео не записано: от камеры не пришло ни одного кадра"));
        return;
    }

    const QString start_folder = last_video_folder.isEmpty() ? images_path : last_video_folder;
    const QString start_path = QDir(start_folder).filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss")) + QStringLiteral(".mp4"));
    QString target;
    if (choose_video_target)
        target = choose_video_target(this, start_path);
    else
        target = QFileDialog::getSaveFileName(this, tr("Сохранить как"), start_path, tr("Видеофайлы (*.mp4)"));

    bool copied = false;
    if (target.isEmpty() || QFileInfo(target).absoluteFilePath() == QFileInfo(video_temp_path).absoluteFilePath()) {
        target = video_temp_path;
    } else {
        last_video_folder = QFileInfo(target).absolutePath();
        // The dialog has already asked whether to replace an existing file.
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        copied = QFile::copy(video_temp_path, partial);
        if (copied) {
            QFile::remove(target);
            copied = QFile::rename(partial, target);
        }
        if (!copied) {
            QFile::remove(partial);
            show_warning(this, tr("Не удалось сохранить видео"),
                         tr("Не удалось записать файл: ") + target + tr("\nВидео осталось во временной папке: ")
                             + video_temp_path);
            target = video_temp_path;
        }
    }
    video_item->setText(QFileInfo(target).fileName());
    video_item->file_path = target;
    save_video_preview();
    if (copied)
        QFile::remove(video_temp_path);
}

void MainWindow::save_video_preview()
{
    QImage thumb = latest_cam_frame.scaled(150, 150, Qt::KeepAspectRatio, Qt::FastTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    QImage canvas(150, 150, QImage::Format_RGB32);
    canvas.fill(QColor(QStringLiteral("#ffffff")));
    {
        QPainter painter(&canvas);
        painter.drawImage((150 - thumb.width()) / 2, (150 - thumb.height()) / 2, thumb);
        painter.drawImage(50, 50, video_icon);
    }
    QIcon icon;
    image_to_icon(&canvas, &icon, 150, 150);
    video_item->setData(icon, Qt::DecorationRole);
    DataPreviewItem *entry = video_item;
    video_item = nullptr;
    // The data layer owns the entry from here on.
    emit saving_video_preview(entry);
}
