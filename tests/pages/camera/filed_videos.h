#pragma once

// What the camera page files as a recording ends: its file and its icon, as
// an entry named after the file it is filed with (the gallery's own entry
// and the stored row are named by the outbox: ask the gallery for those).
// The entries belong to the context.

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

// The gallery's top-level entry of the file (a recording), or null.
inline const DataPreviewItem *gallery_entry_of_file(const MediaGallery &gallery, const QString &path)
{
    const QStandardItemModel *recent = gallery.recent_media_model();
    for (int row = 0; row < recent->rowCount(); ++row) {
        const auto *item = dynamic_cast<const DataPreviewItem *>(recent->item(row));
        if (item && item->file_path == path)
            return item;
    }
    return nullptr;
}

inline bool gallery_has_file(const MediaGallery &gallery, const QString &path)
{
    return gallery_entry_of_file(gallery, path) != nullptr;
}
