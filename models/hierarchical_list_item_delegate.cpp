/*
 * Draws entries as tiles: an icon, a one-line name beneath it and, when switched on, a small check
 * box at the left. sizeHint() and paint() both find the item through item_for() and pick child or
 * top-level sizes by whether it has a parent, so the two must stay in step. The hover tint goes
 * under the icon and name, the selection tint over them, which is why both are translucent.
 */
#include "hierarchical_list_item_delegate.h"

#include "data_preview_item.h"
#include "media_item_lookup.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextOption>

namespace {

const QColor hover_tint(80, 108, 255, 60);
const QColor selection_tint(80, 108, 255, 90);
// Kept free of the name at either side of the tile.
constexpr int name_padding = 2;

} // namespace

HierarchicalListItemDelegate::HierarchicalListItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

DataPreviewItem *HierarchicalListItemDelegate::item_for(const QModelIndex &view_index) const
{
    QModelIndex index = view_index;
    // One proxy layer is undone here; with a second between view and items, the index would still
    // belong to a proxy.
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        index = proxy->mapToSource(index);
    return media_item_lookup::item_at(index, source_is_flat);
}

QSize HierarchicalListItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const DataPreviewItem *item = item_for(index);
    // This is Qt's invalid size, meaning no hint.
    if (!item)
        return QSize(-1, -1);
    // Null for a top-level item. The margins count twice, once for either side.
    if (item->QStandardItem::parent())
        return child_item_size + 2 * child_margins;
    return top_item_size + 2 * top_margins;
}

void HierarchicalListItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const DataPreviewItem *item = item_for(index);
    if (!item || !painter)
        return;
    const bool child = item->QStandardItem::parent() != nullptr;
    const QSize icon_size = child ? child_item_size : top_item_size;
    const QSize margins = child ? child_margins : top_margins;
    const int iw = icon_size.width();
    const int ih = icon_size.height();

    const QRect &r = option.rect;
    const int x1 = r.left();
    const int y1 = r.top();
    // right() is left + width - 1, so the 1 is added back: left 10 and width 100 give right 109
    // and w 100.
    const int w = r.right() - x1 + 1;
    const int h = r.bottom() - y1 + 1;
    const int cx = x1 + w / 2;
    const int cy = y1 + h / 2;

    // The whole name where the tile is wide enough, else cut at the right
    // (the entry's tooltip gives it whole): copies filed in one study differ
    // in the seconds after the date, which the icon's width alone cut off.
    const QFontMetrics metrics(option.font);
    // In a tile 120 wide with an icon of 96 the limit is max(96, 116) = 116; in one narrower than
    // the icon, the icon's width still holds.
    const QString text = metrics.elidedText(item->text(), Qt::ElideRight, qMax(iw, w - 2 * name_padding));
    const int tw = metrics.horizontalAdvance(text);
    const int th = metrics.height();

    const int left = cx - iw / 2;
    const QRect icon_rect(left, y1 + 2, iw, ih);
    // Both corners are inclusive: the tint reaches 2 pixels past the icon on either side for a
    // child, 3 for a top-level item.
    const QRect tint = child ? QRect(QPoint(left - 2, y1), QPoint(left + iw + 1, y1 + ih + th - 1))
                             : QRect(QPoint(left - 3, y1), QPoint(left + iw + 2, y1 + ih + th - 1));

    painter->save();
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(tint, hover_tint);

    if (show_check_boxes) {
        QStyleOptionButton box;
        // Inclusive corners again, so the box is 6 by 6 pixels: with x1 at 0 and margins 20 wide
        // it spans 7 to 12.
        box.rect = QRect(QPoint(x1 + margins.width() / 2 - 3, cy - 3), QPoint(x1 + margins.width() / 2 + 2, cy + 2));
        box.state = QStyle::State_Enabled;
        bool is_number = false;
        // An item with no check state fails the conversion and is drawn unchecked; 2 is checked, 1
        // partly checked.
        const int check = item->data(Qt::CheckStateRole).toInt(&is_number);
        if (is_number && check == 2)
            box.state |= QStyle::State_On;
        else if (is_number && check != 0)
            box.state |= QStyle::State_NoChange;
        else
            box.state |= QStyle::State_Off;
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter, nullptr);
    }

    qvariant_cast<QIcon>(item->data(Qt::DecorationRole)).paint(painter, icon_rect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    painter->setFont(option.font);
    // One line: the rectangle is just the text's width, and a wrapping
    // layout broke names at their first blank ("2024-05-02 14-03-07").
    QTextOption one_line;
    one_line.setWrapMode(QTextOption::NoWrap);
    painter->drawText(QRectF(cx - tw / 2, y1 + ih + 2, tw, th), text, one_line);

    if (option.state & QStyle::State_Selected)
        painter->fillRect(tint, selection_tint);
    painter->restore();
}
