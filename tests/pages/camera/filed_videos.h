#pragma once

// What the camera page files as a recording ends, as the entries the
// gallery makes of it: its file, its name and its icon. The entries belong
// to the context.

#include "camera_page.h"
#include "media_gallery.h"
#include "thumbnails.h"

#include <QFileInfo>
#include <QIcon>
#include <QStandardItemModel>
#include <functional>

inline QMetaObject::Connection on_filed_video(CameraPage *page, QObject *context,
                                              const std::function<void(DataPreviewItem *)> &filed,
                                              Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        page, &CameraPage::recording_filed, context,
        [context, filed](const QString &capture_id, const QString &file, const QImage &icon, const QString &) {
            auto *item = new DataPreviewItem(QFileInfo(file).fileName(), QDateTime(), media_video, true);
            item->setParent(context);
            item->capture_id = capture_id;
            item->file_path = file;
            QImage shown = icon;
            QIcon decoration;
            image_to_icon(&shown, &decoration, 150, 150);
            item->setData(decoration, Qt::DecorationRole);
            filed(item);
        },
        type);
}

// Whether the gallery shows a top-level entry of the file (a recording).
inline bool gallery_has_file(const MediaGallery &gallery, const QString &path)
{
    const QStandardItemModel *recent = gallery.recent_media_model();
    for (int row = 0; row < recent->rowCount(); ++row) {
        const auto *item = dynamic_cast<const DataPreviewItem *>(recent->item(row));
        if (item && item->file_path == path)
            return true;
    }
    return false;
}
