#pragma once

// Types that the picture, media and study requests of the database worker
// pass between threads by pointer. Include this (or database.h) wherever
// such a signal is connected, so every side names the same meta types.

#include "data_preview_item.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QModelIndex>
#include <QVariantList>
#include <QVector>
#include <functional>

class QStandardItemModel;

// The key of one stored entry of the media lists, taken by value so the
// worker never reads an item on screen: a picture (id, src) or a video
// preview (id).
struct media_key
{
    int id = -1;
    int src = -1;
    int type = media_picture;
};
// What one deletion takes, one group per entry counted by the progress
// panel (a series brings all its pictures).
using media_key_groups = QVector<QVector<media_key>>;

Q_DECLARE_METATYPE(QImage *)
Q_DECLARE_METATYPE(media_key)
Q_DECLARE_METATYPE(media_key_groups)
Q_DECLARE_METATYPE(QVector<QImage> *)
Q_DECLARE_METATYPE(QVector<DataPreviewItem *> *)

// Registers the types above with the meta-type system (idempotent); the
// worker calls it on construction, so connecting after that is enough.
void register_media_meta_types();
