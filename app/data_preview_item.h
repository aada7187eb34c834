#pragma once

#include <QDateTime>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QStandardItem>
#include <QString>

// Kinds of the entries of every media list.
enum media_item_type {
    media_picture = QStandardItem::UserType + 1, // 1001
    media_serie = QStandardItem::UserType + 2,   // 1002, text begins with "serie_"
    media_video = QStandardItem::UserType + 3,   // 1003
};

// One entry of a media tree or strip: a picture, the root of a series or a
// video. A standard item so models and views can hold it, and an object so a
// pointer to it can travel in queued signals between threads. Once in a
// model, the model owns it (and with it the picture).
class DataPreviewItem : public QObject, public QStandardItem
{
    Q_OBJECT

public:
    DataPreviewItem(const QString &name, const QDateTime &dateTime, int type, bool is_new);
    // A parentless copy without children or model; the picture is copied too.
    DataPreviewItem(const DataPreviewItem &other);
    DataPreviewItem &operator=(const DataPreviewItem &) = delete;
    ~DataPreviewItem() override;

    int type() const override;

    // Replaces the item's picture with a copy of this one.
    void setImage(const QImage &image);

    int item_type;
    QDateTime date_time;
    QImage *image = nullptr; // owned; null until a picture is loaded
    int id = -1;
    int src = -1;
    int act_id = -1;
    int act_src = -1;
    int serie_id = -1;        // -1 for a single picture
    int stored_size = -1;     // bytes of the stored picture data
    bool stored_in_db = false;
    bool is_new;
    bool is_removed = false;
    QString file_path;
    // The capture the entry shows, as the station's outbox and the stored
    // row name it; empty for rows stored before captures had ids.
    QString capture_id;
};

Q_DECLARE_METATYPE(DataPreviewItem *)
