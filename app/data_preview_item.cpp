#include "data_preview_item.h"

DataPreviewItem::DataPreviewItem(const QString &name, const QDateTime &dateTime, int type, bool is_new)
    : QObject(nullptr), QStandardItem(), item_type(type), date_time(dateTime), is_new(is_new)
{
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setData(Qt::Unchecked, Qt::CheckStateRole);
    setText(name);
}

// QStandardItem's copy constructor takes the role data and flags but neither
// children nor model, which is what a copy taken into another list needs.
DataPreviewItem::DataPreviewItem(const DataPreviewItem &other)
    : QObject(nullptr),
      QStandardItem(other),
      item_type(other.item_type),
      date_time(other.date_time),
      image(other.image ? new QImage(*other.image) : nullptr),
      id(other.id),
      src(other.src),
      act_id(other.act_id),
      act_src(other.act_src),
      serie_id(other.serie_id),
      stored_size(other.stored_size),
      stored_in_db(other.stored_in_db),
      is_new(other.is_new),
      is_removed(other.is_removed),
      file_path(other.file_path),
      capture_id(other.capture_id)
{
}

DataPreviewItem::~DataPreviewItem()
{
    delete image;
}

int DataPreviewItem::type() const
{
    return item_type;
}

void DataPreviewItem::setImage(const QImage &picture)
{
    QImage *replacement = new QImage(picture);
    delete image;
    image = replacement;
}
