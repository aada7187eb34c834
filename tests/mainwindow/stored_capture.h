#pragma once

// Files an entry in the window's gallery as the outbox does for a capture
// whose row is committed: filed and shown as the newest, then stored under
// the item's key. Takes both.

#include "capture_keeper.h"
#include "mainwindow.h"
#include "media_gallery.h"
#include "outbox.h"

#include <QUuid>

inline capture_row capture_row_of(const DataPreviewItem &item)
{
    capture_row row = Outbox::new_row(item.text(), item.date_time, item.item_type);
    row.serie_id = item.serie_id;
    row.act_id = item.act_id;
    row.act_src = item.act_src;
    row.file_path = item.file_path;
    return row;
}

inline void file_stored_capture(MainWindow &w, DataPreviewItem *item, QImage *picture)
{
    const capture_row row = capture_row_of(*item);
    // Filed as this station's: the item's station stands for it.
    const int station = w.media_gallery().station();
    w.media_gallery().set_station_src(item->src);
    w.media_gallery().file_capture(row, capture_keeper::icon_of(*picture), std::make_shared<const QImage>(*picture));
    w.media_gallery().on_capture_stored(row, item->id, item->src);
    w.media_gallery().set_station_src(station);
    delete item;
    delete picture;
}

// Files an entry as the outbox does for a capture still waiting to be
// stored, its picture in a file of its own; returns the gallery's entry.
inline DataPreviewItem *file_waiting_capture(MainWindow &w, DataPreviewItem *item, QImage *picture,
                                             const QString &folder)
{
    capture_row row = capture_row_of(*item);
    row.file_path = folder + QLatin1Char('/') + row.capture_id + QStringLiteral(".png");
    picture->save(row.file_path);
    w.media_gallery().file_capture(row, capture_keeper::icon_of(*picture), std::make_shared<const QImage>(*picture));
    delete item;
    delete picture;
    const QList<DataPreviewItem *> entries = w.media_gallery().entries_of_capture(row.capture_id);
    return entries.isEmpty() ? nullptr : entries.first();
}
