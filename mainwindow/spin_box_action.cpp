/*
 * Builds the row of label and number box that the menu shows.
 */
#include "spin_box_action.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

SpinBoxAction::SpinBoxAction(const QString &title, QObject *parent) : QWidgetAction(parent)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    label_ = new QLabel(title, row);
    spin_box_ = new QDoubleSpinBox(row);
    layout->addWidget(label_);
    layout->addWidget(spin_box_);
    // The action takes ownership of the row, and with it the label and box.
    setDefaultWidget(row);
}
