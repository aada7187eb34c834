#include "camera.h"
#include "camera_info.h"

#include <QCoreApplication>
#include <QDateTime>

DataPreviewItem *camera::new_snapshot_item()
{
    const QDateTime now = QDateTime::currentDateTime();
    auto *item = new DataPreviewItem(now.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss_zzz")), now, media_picture, true);
    // The item is for the camera page and the gallery: it belongs to the GUI thread.
    if (QCoreApplication::instance())
        item->moveToThread(QCoreApplication::instance()->thread());
    return item;
}

QString camera_info_text(camera_type kind, const touptek_settings_struct &s)
{
    QString text;
    switch (kind) {
    case camera_toupcam:
        text = QStringLiteral("Камера: ToupTek\n");
        break;
    case camera_zenit:
        return QStringLiteral("Камера: Zenit\n");
    case camera_wireless_dm:
        return QStringLiteral("Камера: Wireless Digital Microscope\n");
    case camera_dm:
        return QStringLiteral("Камера: Digital Microscope\n");
    case camera_otoscope:
        return QStringLiteral("Камера: Otoscope\n");
    case camera_uvcsam:
        text = QStringLiteral("Камера: UVCSAM\n");
        break;
    case camera_hdmi:
        return QStringLiteral("Камера: HDMI\n");
    case camera_sg:
        return QStringLiteral("Камера: Zoom Camera\n");
    default:
        return {};
    }
    text += QStringLiteral("Время выдержки: %1\n").arg(s.expo_time / 1000);
    text += QStringLiteral("Усиление: %1\n").arg(s.gain / 100);
    if (kind == camera_toupcam) {
        if (s.rgb_gain_mode) {
            text += QStringLiteral("Уровень красного: R = %1; G = %2; B = %3\n").arg(s.gain_r).arg(s.gain_g).arg(s.gain_b);
        } else {
            text += QStringLiteral("Цв. температура: %1\n").arg(s.wb_temp);
            text += QStringLiteral("Оттенок белого: %1\n").arg(s.wb_tint);
        }
    }
    text += QStringLiteral("Яркость: %1\n").arg(s.brightness);
    text += QStringLiteral("Контраст: %1\n").arg(s.contrast);
    text += QStringLiteral("Гамма коррекция: %1\n").arg(s.gamma);
    text += QStringLiteral("Цв. насыщенность: %1\n").arg(s.saturation);
    text += QStringLiteral("Цветовой тон: %1").arg(s.hue);
    return text;
}

QString camera::camera_info_text() const
{
    return ::camera_info_text(cam_type.load(), touptek_settings);
}

void camera::emit_snapshot(const QImage &image)
{
    // A deep copy on the heap: the receiver owns it and the item.
    emit send_snap(new QImage(image.copy()), new_snapshot_item(), camera_info_text());
}

void camera::make_snap()
{
    switch (cam_type.load()) {
    case camera_toupcam: {
        const HToupcam h = toupcam_handle.load();
        if (!h)
            return;
        QImage frame;
        {
            std::lock_guard<std::mutex> lock(frame_lock);
            frame = last_frame;
        }
        if (snap_res != frame_res || frame.isNull()) {
            // The still image comes later with its own event.
            set_cam_ROI();
            Toupcam_Snap(h, unsigned(snap_res));
            return;
        }
        emit_snapshot(frame);
        return;
    }
    case camera_uvcsam:
    case camera_scmcam: {
        if (snap_res != frame_res)
            return;
        QImage frame;
        {
            std::lock_guard<std::mutex> lock(frame_lock);
            frame = last_frame;
        }
        if (!frame.isNull())
            emit_snapshot(frame);
        return;
    }
    case camera_none:
        return;
    default:
        make_opencv_snap();
        return;
    }
}

void camera::take_touptek_still()
{
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return;
    DataPreviewItem *item = new_snapshot_item();
    unsigned width = 0;
    unsigned height = 0;
    if (FAILED(Toupcam_PullStillImage(h, nullptr, 32, &width, &height)) || width == 0 || height == 0) {
        delete item;
        return;
    }
    auto *snapshot = new QImage(int(width), int(height), QImage::Format_RGB32);
    if (snapshot->isNull() || FAILED(Toupcam_PullStillImage(h, snapshot->bits(), 32, nullptr, nullptr))) {
        delete snapshot;
        delete item;
        return;
    }
    process_colours(*snapshot);
    emit send_snap(snapshot, item, camera_info_text());
}
