// The camera page's video recording: the latest frame handed at a fixed
// rate to a writing thread of its own, which keeps the file's timeline in
// step with the clock, into a temporary file of the data folder; on stop the
// writing thread finishes the file and copies it where the user wants it,
// then the video goes to the station's outbox, which files it in the gallery
// and stores it. The outbox's journal knows each recording from its start,
// so one cut off by a kill, left in pieces by a full disk or stopped by the
// window's close (when nothing can be said or asked) is filed at the next
// start and told with what really ended it. Nothing that would not play
// is ever filed.

#include "camera_page.h"

#include "data_folder.h"
#include "globals.h"
#include "message_presenter.h"
#include "next_start_notes.h"
#include "capture_journal.h"
#include "outbox.h"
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
    // In the journal from its first frame: a kill leaves a recording the
    // next start finds and tells as such.
    capture_row row = Outbox::new_row(QFileInfo(video_temp_path).fileName(), QDateTime::currentDateTime(), media_video);
    row.file_path = video_temp_path;
    video_capture_id = row.capture_id;
    emit recording_begun(row);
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
    const QString capture_id = std::exchange(video_capture_id, QString());
    // The writing thread finishes the file meanwhile.
    if (video_recorder.stop() == 0) {
        // Nothing was written: no video to offer, nothing to file.
        emit recording_dropped(capture_id);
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
    video_recorder.file(target, [this, capture_id, thumbnail_frame, target](const VideoRecordingOutcome &outcome) {
        file_recorded_video(outcome, capture_id, thumbnail_frame);
        if (outcome.copy_failed && !closing)
            show_warning(dialog_parent, QCoreApplication::translate("MainWindow", "Не удалось сохранить видео"),
                         QCoreApplication::translate("MainWindow", "Не удалось записать файл: ") + target
                             + QCoreApplication::translate("MainWindow", "\nВидео осталось во временной папке: ")
                             + outcome.temp_path);
    });
}

void CameraPage::file_recorded_video(const VideoRecordingOutcome &outcome, const QString &capture_id,
                                     const QImage &frame)
{
    // A box now, or, while the window closes, a note for the next start.
    const auto tell = [this](const QString &title, const QString &text) {
        if (closing)
            next_start_notes::keep(title, text);
        else
            show_warning(dialog_parent, title, text);
    };
    const QString ended_by = outcome.failure.isEmpty() ? QString::fromLatin1(CaptureJournal::ended_finished)
                                                       : QString::fromLatin1(CaptureJournal::ended_disk_full);
    if (!outcome.whole && outcome.kept_in_pieces) {
        // Filed by the next start, which joins the pieces and says why the
        // recording stopped.
        emit recording_kept_in_pieces(capture_id, QString::fromLatin1(CaptureJournal::ended_disk_full));
        if (!closing)
            show_warning(dialog_parent, QCoreApplication::translate("MainWindow", "Запись видео остановлена"),
                         outcome.failure);
        return;
    }
    if (!outcome.whole) {
        // Nothing that plays could be kept: nothing to file.
        emit recording_dropped(capture_id);
        tell(QCoreApplication::translate("MainWindow", "Видео не сохранено"),
             outcome.failure
                 + QCoreApplication::translate(
                     "MainWindow",
                     "\nВидео не сохранено: его нельзя было бы воспроизвести. Освободите место на диске и "
                     "начните запись снова."));
        return;
    }
    if (closing && outcome.failure.isEmpty()) {
        // Nothing can be said or asked while the window closes: the next
        // start files it and tells the doctor where it is.
        emit recording_left(capture_id, outcome.file, video_icon_of(frame), QString::fromLatin1(Outbox::ended_by_close));
        return;
    }
    emit recording_filed(capture_id, outcome.file, video_icon_of(frame), ended_by);
    // Ended early (a full disk): what was recorded is filed, and the doctor
    // learns why the recording stopped.
    if (!outcome.failure.isEmpty())
        tell(QCoreApplication::translate("MainWindow", "Запись видео остановлена"),
             outcome.failure + QCoreApplication::translate("MainWindow", "\nЗаписанное до остановки видео сохранено: ")
                 + outcome.file);
}

void CameraPage::recover_recordings(const QList<held_capture> &unfinished)
{
    QStringList journal_leftovers;
    QHash<QString, held_capture> by_file;
    QStringList joined_files;
    QHash<QString, held_capture> joined_by_file;
    for (const held_capture &capture : unfinished) {
        const QString parts = VideoRecorder::pieces_folder(capture.row.file_path);
        if (QFileInfo(parts).isDir()) {
            journal_leftovers << QFileInfo(parts).fileName();
            by_file.insert(QFileInfo(capture.row.file_path).absoluteFilePath(), capture);
        } else if (QFileInfo::exists(capture.row.file_path)) {
            // Joined before the program ended (the window's close finished
            // it), not yet filed: filed once its last frame is read for the
            // thumbnail, as a stopped recording's is made of the last frame
            // shown.
            joined_files << capture.row.file_path;
            joined_by_file.insert(capture.row.file_path, capture);
        } else {
            emit recording_dropped(capture.row.capture_id);
        }
    }
    video_recorder.read_last_frames(joined_files, [this, joined_by_file](const QList<VideoRecordingOutcome> &videos) {
        QStringList closed_files;
        for (const VideoRecordingOutcome &video : videos) {
            const held_capture capture = joined_by_file.value(video.file);
            emit recording_filed(capture.row.capture_id, video.file, video_icon_of(video.last_frame),
                                 capture.ended_by);
            if (capture.ended_by == QLatin1String(Outbox::ended_by_close))
                closed_files << QDir::toNativeSeparators(video.file);
        }
        if (!closed_files.isEmpty() && !closing)
            show_information(dialog_parent, QCoreApplication::translate("MainWindow", "Запись видео"),
                             QCoreApplication::translate(
                                 "MainWindow",
                                 "Запись видео была остановлена закрытием окна программы. Видео сохранено и добавлено в "
                                 "список записей:\n")
                                 + closed_files.join(QLatin1Char('\n')));
    });
    const auto told = [this](const QStringList &cut_off, const QStringList &full_disk) {
        QStringList lines;
        if (!cut_off.isEmpty())
            lines << QCoreApplication::translate("MainWindow",
                                                 "Программа была прервана во время записи видео. Видео, записанное "
                                                 "до сбоя, восстановлено и добавлено в список записей:\n")
                         + cut_off.join(QLatin1Char('\n'));
        if (!full_disk.isEmpty())
            lines << QCoreApplication::translate("MainWindow",
                                                 "Запись видео была остановлена: на диске не хватило места. Видео, "
                                                 "записанное до остановки, собрано и добавлено в список записей:\n")
                         + full_disk.join(QLatin1Char('\n'));
        if (!lines.isEmpty() && !closing)
            show_information(dialog_parent, QCoreApplication::translate("MainWindow", "Запись видео"),
                             lines.join(QStringLiteral("\n\n")));
    };
    QStringList legacy = VideoRecorder::leftovers(video_temp_folder());
    for (const QString &named : qAsConst(journal_leftovers))
        legacy.removeAll(named);
    // Those the journal names: what ended each is known, not guessed.
    if (!journal_leftovers.isEmpty())
        video_recorder.recover(video_temp_folder(), journal_leftovers, [this, by_file, told](const QList<VideoRecordingOutcome> &videos) {
        QStringList cut_off_files;
        QStringList full_disk_files;
        for (const VideoRecordingOutcome &video : videos) {
            const held_capture capture = by_file.value(QFileInfo(video.file).absoluteFilePath());
            if (capture.row.capture_id.isEmpty())
                continue;
            const bool full_disk = capture.ended_by == QLatin1String(CaptureJournal::ended_disk_full);
            emit recording_filed(capture.row.capture_id, video.file, video_icon_of(video.last_frame),
                                 full_disk ? capture.ended_by : QString());
            (full_disk ? full_disk_files : cut_off_files) << video.file;
        }
        told(cut_off_files, full_disk_files);
    });
    if (legacy.isEmpty())
        return;
    // Leftovers of a version before the journal: filed as new captures, told
    // by what their files suggest.
    video_recorder.recover(video_temp_folder(), legacy, [this, told](const QList<VideoRecordingOutcome> &videos) {
        QStringList cut_off_files;
        QStringList full_disk_files;
        for (const VideoRecordingOutcome &video : videos) {
            const QString name = QFileInfo(video.file).fileName();
            // "video_<dd_MM_yyyy_HH_mm_ss>_<unique>.mp4": when it was started.
            QDateTime started = QDateTime::fromString(name.mid(6, 19), QStringLiteral("dd_MM_yyyy_HH_mm_ss"));
            if (!started.isValid())
                started = QFileInfo(video.file).lastModified();
            capture_row row = Outbox::new_row(name, started, media_video);
            row.file_path = video.file;
            emit recording_begun(row);
            emit recording_filed(row.capture_id, video.file, video_icon_of(video.last_frame), QString());
            (video.stopped_by_full_disk ? full_disk_files : cut_off_files) << video.file;
        }
        told(cut_off_files, full_disk_files);
    });
}

void CameraPage::finish_recording_before_exit()
{
    finish_recording(false);
    video_recorder.wait_until_done();
}

QImage CameraPage::video_icon_of(const QImage &frame) const
{
    QImage thumb = frame.scaled(150, 150, Qt::KeepAspectRatio, Qt::FastTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    QImage canvas(150, 150, QImage::Format_RGB32);
    canvas.fill(QColor(QStringLiteral("#ffffff")));
    {
        QPainter painter(&canvas);
        if (!thumb.isNull())
            painter.drawImage((150 - thumb.width()) / 2, (150 - thumb.height()) / 2, thumb);
        painter.drawImage(50, 50, video_icon);
    }
    return canvas;
}
