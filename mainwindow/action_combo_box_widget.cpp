/*
 * Builds a menu row of label, combo box and check box, passes the combo box's text changes on as
 * its own signal, and lets two slots set the check mark.
 */
#include "action_combo_box_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

ActionComboBoxWidget::ActionComboBoxWidget(QObject *parent) : QWidgetAction(parent)
{
    // The action owns its default widget and deletes it with itself.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    label_ = new QLabel(tr("Порт"), row);
    combo_box_ = new QComboBox(row);
    check_box_ = new QCheckBox(row);
    // Disabled for the user only: setChecked in the two slots below still works.
    check_box_->setEnabled(false);
    layout->addWidget(label_);
    layout->addWidget(combo_box_);
    layout->addWidget(check_box_);
    setDefaultWidget(row);

    connect(combo_box_, &QComboBox::currentTextChanged, this, &ActionComboBoxWidget::comboBoxTextChanged);
}

void ActionComboBoxWidget::connected()
{
    check_box_->setChecked(true);
}

void ActionComboBoxWidget::disconnected()
{
    check_box_->setChecked(false);
}
