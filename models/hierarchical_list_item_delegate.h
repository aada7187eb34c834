#pragma once

#include <QSize>
#include <QStyledItemDelegate>

class DataPreviewItem;

// Paints a media row as a thumbnail tile: icon, name (cut short only where
// it is wider than the tile), an optional check box, and a tint under the pointer and when
// selected. It paints only from the item's stored icon and text.
class HierarchicalListItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit HierarchicalListItemDelegate(QObject *parent = nullptr);

    QSize top_margins{15, 15};      // horizontal, vertical
    QSize top_item_size{150, 150};  // icon area of a top-level row
    QSize child_margins{15, 15};
    QSize child_item_size{120, 120}; // icon area of a picture of a series
    bool source_is_flat = false;    // the view's proxy sits on a NonHierarchicalProxyModel
    bool show_check_boxes = false;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    DataPreviewItem *item_for(const QModelIndex &view_index) const;
};
