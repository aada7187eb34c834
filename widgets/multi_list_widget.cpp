/*
 * Gives the rows of a combo box check boxes and mirrors the ticks in a list and in the text
 * painted on the closed face. A click, setCheckedItems() or a removed row changes the model first;
 * refresh() then scans all rows, rebuilds checked_texts, shortens the face text and repaints. Bulk
 * changes made here drop the itemChanged connection for their duration, so refresh() does not run
 * for each item.
 */
#include "multi_list_widget.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>

MultiListWidget::MultiListWidget(QWidget *parent)
    : NoneAutofocusComboBox(parent)
{
    // QComboBox creates a QStandardItemModel by default. Its pointer and connections are taken
    // once, as is the event filter on the view, so neither model nor view may be replaced later.
    items = qobject_cast<QStandardItemModel *>(model());
    Q_ASSERT(items);
    connect(items, &QStandardItemModel::rowsInserted, this, &MultiListWidget::slotModelRowsInserted);
    connect(items, &QStandardItemModel::rowsRemoved, this, &MultiListWidget::slotModelRowsRemoved);
    connect_item_changed();
    // The rows are not selectable: with a plain item delegate in the pop-up
    // (as the study window gives it) only the small box took a click.
    view()->viewport()->installEventFilter(this);
}

bool MultiListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view()->viewport() || event->type() != QEvent::MouseButtonRelease)
        return NoneAutofocusComboBox::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return NoneAutofocusComboBox::eventFilter(watched, event);
    // Below the last row the index is invalid and the item null, so the event takes its usual way.
    QStandardItem *item = items->itemFromIndex(view()->indexAt(mouse->pos()));
    if (!item || !(item->flags() & Qt::ItemIsEnabled) || !item->isCheckable())
        return NoneAutofocusComboBox::eventFilter(watched, event);
    // Taken here for the box too, so one click never toggles twice and the
    // list does not close.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    return true;
}

void MultiListWidget::connect_item_changed()
{
    item_changed = connect(items, &QStandardItemModel::itemChanged, this, &MultiListWidget::slotModelItemChanged);
}

void MultiListWidget::disconnect_item_changed()
{
    disconnect(item_changed);
}

QStringList MultiListWidget::checkedItems() const
{
    return checked_texts;
}

void MultiListWidget::setCheckedItems(const QStringList &texts)
{
    // Otherwise ticking three rows would run refresh() three times before the one below.
    disconnect_item_changed();
    for (const QString &text : texts) {
        for (int row = 0; row < items->rowCount(); ++row) {
            QStandardItem *item = items->item(row);
            if (item && item->data(Qt::DisplayRole).toString() == text) {
                item->setCheckState(Qt::Checked);
                // Of several rows with the same text only the first is ticked; a text without a
                // row is ignored.
                break;
            }
        }
    }
    connect_item_changed();
    refresh();
}

void MultiListWidget::slotModelRowsInserted(const QModelIndex &, int start, int end)
{
    disconnect_item_changed();
    for (int row = start; row <= end; ++row) {
        QStandardItem *item = items->item(row);
        if (!item)
            continue;
        // These flags replace the defaults, which leaves the row neither selectable nor editable.
        // Because a new row starts unticked, even if its item came ticked, checked_texts stays
        // right without a refresh().
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    connect_item_changed();
}

void MultiListWidget::slotModelRowsRemoved(const QModelIndex &, int, int)
{
    // The signal comes after the rows have gone, so the scan sees just the remaining ones.
    refresh();
}

void MultiListWidget::slotModelItemChanged(QStandardItem *)
{
    refresh();
}

void MultiListWidget::refresh()
{
    checked_texts.clear();
    for (int row = 0; row < items->rowCount(); ++row) {
        QStandardItem *item = items->item(row);
        if (item && item->checkState() == Qt::Checked)
            checked_texts.append(item->data(Qt::DisplayRole).toString());
    }
    update_display_text();
    repaint();
}

void MultiListWidget::update_display_text()
{
    QString text = checked_texts.join(QStringLiteral(", "));
    const QFontMetrics metrics(font());
    // At a width of 200 this leaves 200 - (4 + 22) = 174 pixels.
    const int available = width() - (text_margins.left() + text_margins.right());
    const QString ellipsis = QStringLiteral("...");
    if (metrics.horizontalAdvance(text) > available) {
        // The dots are measured with the text, so both fit together. In a very narrow box the text
        // runs empty and the dots alone remain.
        while (!text.isEmpty() && metrics.horizontalAdvance(text + ellipsis) > available)
            text.chop(1);
        text += ellipsis;
    }
    display_text = text;
}

void MultiListWidget::resizeEvent(QResizeEvent *)
{
    update_display_text();
}

void MultiListWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));

    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws just the frame and arrow; the current item's text must not appear beside the
    // checked texts.
    option.currentText.clear();
    option.currentIcon = QIcon();
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);

    painter.drawText(rect().marginsRemoved(text_margins), Qt::AlignLeft | Qt::AlignVCenter, display_text);
}
