// The camera page's video recording: the latest frame handed at a fixed
// rate to a writing thread of its own, which keeps the file's timeline in
// step with the clock, into a temporary file of the data folder; on stop the
// writing thread finishes the file and copies it where the user wants it,
// then the video is filed with a thumbnail in the gallery and the database.
// A recording ended early (a full disk) files what was recorded and says
// why it stopped; one cut off by the program's end is filed at the next
// start. Nothing that would not play is ever filed.

#include "camera_page.h"

#include "data_folder.h"
#include "globals.h"
#include "message_presenter.h"
#include "slider_camera.h"
#include "thumbnails.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

QString CameraPage::video_temp_folder() const
{
    return orvanta::video_folder(data_folder_path);
}

void CameraPage::on_buttonVideoGrab_clicked()
{
    if (settings_display_guard)
        return;
    if (recording)
        stop_recording();
    else
        start_recording();
}

void CameraPage::start_recording()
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
        w.buttonVideoGrab->setChecked(false);
        camera_panel_->get_buttonVideoGrab()->setChecked(false);
        toast(QCoreApplication::translate("MainWindow", "Не удалось начать запись видео"));
        if (!video_recorder.start_failure().isEmpty())
            show_warning(dialog_parent, QCoreApplication::translate("MainWindow", "Запись видео"),
                         video_recorder.start_failure());
        return;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    video_temp_path = video_recorder.file_path();
    // A write that fails while recording (a full disk) ends this recording
    // at once, not at the doctor's stop.
    video_recorder.set_failure_handler([this](const QString &temp, const QString &) {
        if (recording && temp == video_temp_path)
            finish_recording(false);
    });
    // The gallery owns the previous entry; this one is new.
    video_item = new DataPreviewItem(QFileInfo(video_temp_path).fileName(), QDateTime::currentDateTime(), media_video,
                                     true);
    record_clock.start();
    record_timer.setInterval(1000 / fps);
    record_timer.start();
    recording = true;
    camera_panel_->get_buttonVideoGrab()->setChecked(true);
    w.buttonVideoGrab->setChecked(true);
}

void CameraPage::record_cam_frame()
{
    video_recorder.write(latest_cam_frame);
}

void CameraPage::stop_recording()
{
    finish_recording(true);
}

void CameraPage::finish_recording(bool ask_target)
{
    if (!recording)
        return;
    record_timer.stop();
    recording = false;
    camera_panel_->get_buttonVideoGrab()->setChecked(false);
    w.buttonVideoGrab->setChecked(false);
    DataPreviewItem *entry = video_item;
    video_item = nullptr;
    // The writing thread finishes the file meanwhile.
    if (video_recorder.stop() == 0) {
        // Nothing was written: no video to offer, nothing to file.
        delete entry;
        toast(QCoreApplication::translate("MainWindow", "Видео не записано: от камеры не пришло ни одного кадра"));
        return;
    }

    QString target;
    if (ask_target) {
        const QString start_folder = last_video_folder.isEmpty() ? images_path : last_video_folder;
        const QString start_path = QDir(start_folder).filePath(
            QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss")) + QStringLiteral(".mp4"));
        if (choose_video_target)
            target = choose_video_target(dialog_parent, start_path);
        else
            target = QFileDialog::getSaveFileName(
                dialog_parent, QCoreApplication::translate("MainWindow", "Сохранить как"), start_path,
                QCoreApplication::translate("MainWindow", "Видеофайлы (*.mp4)"));
        if (!target.isEmpty() && QFileInfo(target).absoluteFilePath() != QFileInfo(video_temp_path).absoluteFilePath())
            last_video_folder = QFileInfo(target).absolutePath();
    }
    // The copy runs in the writing thread; the video is filed once it is
    // complete. The dialog has already asked whether to replace a file.
    const QImage thumbnail_frame = latest_cam_frame;
    video_recorder.file(target, [this, entry, thumbnail_frame, target](const VideoRecordingOutcome &outcome) {
        file_recorded_video(outcome, entry, thumbnail_frame);
        if (outcome.copy_failed)
            show_warning(dialog_parent, QCoreApplication::translate("MainWindow", "Не удалось сохранить видео"),
                         QCoreApplication::translate("MainWindow", "Не удалось записать файл: ") + target
                             + QCoreApplication::translate("MainWindow", "\nВидео осталось во временной папке: ")
                             + outcome.temp_path);
    });
}

void CameraPage::file_recorded_video(const VideoRecordingOutcome &outcome, DataPreviewItem *entry, const QImage &frame)
{
    if (!outcome.whole && outcome.kept_in_pieces) {
        // Filed by the next start, which joins the pieces.
        delete entry;
        show_warning(dialog_parent, QCoreApplication::translate("MainWindow", "Запись видео остановлена"),
                     outcome.failure);
        return;
    }
    if (!outcome.whole) {
        // Nothing that plays could be kept: nothing to file.
        delete entry;
        show_warning(dialog_parent, QCoreApplication::translate("MainWindow", "Видео не сохранено"),
                     outcome.failure
                         + QCoreApplication::translate(
                             "MainWindow",
                             "\nВидео не сохранено: его нельзя было бы воспроизвести. Освободите место на диске и "
                             "начните запись снова."));
        return;
    }
    entry->setText(QFileInfo(outcome.file).fileName());
    entry->file_path = outcome.file;
    save_video_preview(entry, frame);
    // Ended early (a full disk): what was recorded is filed, and the doctor
    // learns why the recording stopped.
    if (!outcome.failure.isEmpty())
        show_warning(dialog_parent, QCoreApplication::translate("MainWindow", "Запись видео остановлена"),
                     outcome.failure
                         + QCoreApplication::translate("MainWindow", "\nЗаписанное до остановки видео сохранено: ")
                         + outcome.file);
}

void CameraPage::recover_cut_off_recordings()
{
    video_recorder.recover(video_temp_folder(), [this](const QList<VideoRecordingOutcome> &videos) {
        QStringList cut_off_files;
        QStringList full_disk_files;
        for (const VideoRecordingOutcome &video : videos) {
            const QString name = QFileInfo(video.file).fileName();
            // "video_<dd_MM_yyyy_HH_mm_ss>_<unique>.mp4": when it was started.
            QDateTime started = QDateTime::fromString(name.mid(6, 19), QStringLiteral("dd_MM_yyyy_HH_mm_ss"));
            if (!started.isValid())
                started = QFileInfo(video.file).lastModified();
            auto *entry = new DataPreviewItem(name, started, media_video, true);
            entry->file_path = video.file;
            save_video_preview(entry, video.last_frame);
            (video.stopped_by_full_disk ? full_disk_files : cut_off_files) << video.file;
        }
        // The program was not interrupted when a full disk stopped the
        // recording: each video is told with what really ended it.
        QStringList told;
        if (!cut_off_files.isEmpty())
            told << QCoreApplication::translate("MainWindow",
                                                "Программа была прервана во время записи видео. Видео, записанное "
                                                "до сбоя, восстановлено и добавлено в список записей:\n")
                        + cut_off_files.join(QLatin1Char('\n'));
        if (!full_disk_files.isEmpty())
            told << QCoreApplication::translate("MainWindow",
                                                "Запись видео была остановлена: на диске не хватило места. Видео, "
                                                "записанное до остановки, собрано и добавлено в список записей:\n")
                        + full_disk_files.join(QLatin1Char('\n'));
        show_information(dialog_parent, QCoreApplication::translate("MainWindow", "Запись видео"),
                         told.join(QStringLiteral("\n\n")));
    });
}

void CameraPage::finish_recording_before_exit()
{
    finish_recording(false);
    video_recorder.wait_until_done();
}

void CameraPage::save_video_preview(DataPreviewItem *entry, const QImage &frame)
{
    QImage thumb = frame.scaled(150, 150, Qt::KeepAspectRatio, Qt::FastTransformation)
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
    entry->setData(icon, Qt::DecorationRole);
    // The data layer owns the entry from here on.
    emit saving_video_preview(entry);
}
