#include "multi_list_widget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>

MultiListWidget::MultiListWidget(QWidget *parent)
    : NoneAutofocusComboBox(parent)
{
    items = qobject_cast<QStandardItemModel *>(model());
    Q_ASSERT(items);
    connect(items, &QStandardItemModel::rowsInserted, this, &MultiListWidget::slotModelRowsInserted);
    connect(items, &QStandardItemModel::rowsRemoved, this, &MultiListWidget::slotModelRowsRemoved);
    connect_item_changed();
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
    disconnect_item_changed();
    for (const QString &text : texts) {
        for (int row = 0; row < items->rowCount(); ++row) {
            QStandardItem *item = items->item(row);
            if (item && item->data(Qt::DisplayRole).toString() == text) {
                item->setCheckState(Qt::Checked);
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
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    connect_item_changed();
}

void MultiListWidget::slotModelRowsRemoved(const QModelIndex &, int, int)
{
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
    const int available = width() - (text_margins.left() + text_margins.right());
    const QString ellipsis = QStringLiteral("...");
    if (metrics.horizontalAdvance(text) > available) {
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
    option.currentText.clear();
    option.currentIcon = QIcon();
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);

    painter.drawText(rect().marginsRemoved(text_margins), Qt::AlignLeft | Qt::AlignVCenter, display_text);
}
