#pragma once

#include "none_autofocus_combo_box.h"

#include <QStringList>

class QStandardItem;
class QStandardItemModel;

// A combo box whose list items carry check boxes; its closed face shows the
// checked texts joined by ", ", cut with "..." when they do not fit. The face
// text is computed on model changes and resizes only, never while painting.
class MultiListWidget : public NoneAutofocusComboBox
{
    Q_OBJECT

public:
    explicit MultiListWidget(QWidget *parent = nullptr);

    QStringList checkedItems() const;
    // Checks each item whose display text equals one of the texts exactly;
    // never unchecks an item.
    void setCheckedItems(const QStringList &texts);

    QString displayText() const { return display_text; }

protected:
    // A click anywhere on a row of the open list ticks or unticks it, and
    // the list stays open for the next choice.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void slotModelRowsInserted(const QModelIndex &parent, int start, int end);
    void slotModelRowsRemoved(const QModelIndex &parent, int start, int end);
    void slotModelItemChanged(QStandardItem *item);

private:
    void connect_item_changed();
    void disconnect_item_changed();
    void refresh();
    void update_display_text();

    QStandardItemModel *items = nullptr;
    QMetaObject::Connection item_changed;
    QStringList checked_texts;
    QString display_text;
    // Room kept free around the face text: left, top, right (the arrow), bottom.
    const QMargins text_margins{4, 1, 22, 0};
};
