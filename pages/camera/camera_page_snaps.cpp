// The camera page's snapshots: the request, the picture's aim mark and date
// stamp, its place in a running series, and its road to the gallery and the
// database; the timed snapshot series; the resolution choices.

#include "camera_page.h"

#include "gallery_file_names.h"
#include "globals.h"
#include "ordered_worker.h"
#include "outbox.h"
#include "page_manager.h"
#include "slider_camera.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QToolButton>

#include <memory>
#include <utility>

namespace {

// How long a series may outlive its last planned request before it is
// ended without the snapshots that never came.
const int series_margin_ms = 3000;

} // namespace

void CameraPage::on_buttonCameraSnap_clicked()
{
    request_snapshot();
}

void CameraPage::request_snapshot()
{
    const QString refusal = snapshot_refusal();
    if (refusal.isEmpty())
        emit send_snap_request();
    else
        toast(refusal);
}

QString CameraPage::snapshot_refusal() const
{
    const auto text = [](const char *source) { return QCoreApplication::translate("MainWindow", source); };
    // Greyed while there is no camera (lost, or being opened again), and
    // during a series, which a snapshot joins as the panel's button does.
    if (!series_running && !w.buttonCameraSnap->isEnabled())
        return text("Снимок не сделан: камера не подключена или переподключается. Повторите снимок, когда "
                    "появится изображение.");
    if (settings_display_guard)
        return text("Снимок не сделан: камера применяет настройки. Повторите снимок.");
    if (!page_shown())
        return text("Снимок не сделан: откройте страницу камеры.");
    return QString();
}

void CameraPage::get_cam_snap(QImage *snap, DataPreviewItem *snap_info, QString camera_info)
{
    if (!snap || !snap_info) {
        delete snap;
        delete snap_info;
        return;
    }
    aim.draw_into(*snap);
    if (embed_date_time_enabled)
        draw_date_stamp(*snap, snap_info->date_time);
    if (series_running) {
        ++series_received;
        camera_panel_->get_progressBarSeries()->setValue(
            int(float(series_received) / float(series_count) * 100.0f));
        snap_info->serie_id = snap_info->item_type == media_video ? -1 : current_serie();
        if (series_received >= series_count)
            end_series();
    }
    store_cam_snap(snap, snap_info, camera_info);
}

void CameraPage::store_cam_snap(QImage *snap, DataPreviewItem *snap_info, const QString &camera_info)
{
    // The capture goes to the station's outbox at once: it is on disk
    // before anything else, whatever the server does. The optional copy in
    // the images folder is written on the picture worker's thread, as its
    // encoding would hold the GUI thread.
    // One picture shared by the outbox, the gallery and the disk copy.
    const shared_picture picture = std::make_shared<const QImage>(std::move(*snap));
    delete snap;
    std::unique_ptr<DataPreviewItem> item(snap_info);
    capture_row row = Outbox::new_row(item->text(), item->date_time, media_picture);
    row.serie_id = item->serie_id;
    row.act_id = item->act_id;
    row.act_src = item->act_src;
    row.description = camera_info;
    emit keeping_picture(row, picture);
    if (!save_to_disk_enabled)
        return;
    const QString folder = images_path;
    const QString name = item->text();
    const QString suffix = picture_suffix(current_image_format);
    snapshot_worker->run(
        this, [picture, folder, name, suffix] { return write_picture_copy(*picture, folder, name, suffix); },
        [this](const QString &copy_fault) {
            // The picture itself is in the outbox: a word is enough.
            if (!copy_fault.isEmpty())
                toast(copy_fault);
        });
}

void CameraPage::on_buttonStartSnapSeries_clicked()
{
    if (settings_display_guard)
        return;
    enable_series_start(false);
    emit series_running_changed(true);
    w.buttonCameraSnap->setEnabled(false);
    const int interval = int(camera_panel_->get_spinBoxInterval()->value() * 1000);
    series_running = true;
    series_step = 0;
    series_received = 0;
    series_count = camera_panel_->get_spinBoxNumPhotos()->value();
    start_next_serie();
    snap_series_timer.setInterval(interval);
    snap_series_timer.start();
    // A snapshot the worker never sends must not hold the series (and its
    // buttons) for ever.
    series_end_timer.setSingleShot(true);
    series_end_timer.start(series_count * interval + series_margin_ms);
    series_step_shot();
}

void CameraPage::snapSeries_make()
{
    if (!settings_display_guard && series_running)
        series_step_shot();
}

void CameraPage::series_step_shot()
{
    if (++series_step > series_count) {
        snap_series_timer.stop();
        return;
    }
    emit send_snap_request();
}

void CameraPage::enable_series_start(bool enabled)
{
    camera_panel_->get_buttonStartSeries()->setEnabled(enabled);
    w.buttonStartSnapSeries->setEnabled(enabled);
}

void CameraPage::end_series()
{
    series_running = false;
    series_received = 0;
    series_count = 0;
    snap_series_timer.stop();
    series_end_timer.stop();
    enable_series_start(true);
    emit series_running_changed(false);
    w.buttonCameraSnap->setEnabled(true);
}

void CameraPage::on_comboBoxVideoRes_currentIndexChanged(int index)
{
    if (settings_display_guard)
        return;
    const camera_type kind = wired_cam_type();
    if (delay_first_video_res && (kind == camera_uvcsam || kind == camera_scmcam)) {
        // The uvcsam cameras take their first resolution only after their
        // stream has settled.
        QTimer::singleShot(1000, this, [this, index] {
            delay_first_video_res = false;
            emit send_frame_resolution_value(index);
        });
        return;
    }
    emit send_frame_resolution_value(index);
}

void CameraPage::on_comboBoxPhotoRes_currentIndexChanged(int index)
{
    if (!settings_display_guard)
        emit send_snap_resolution(index);
}
