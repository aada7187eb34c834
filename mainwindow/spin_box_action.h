#pragma once

#include <QWidgetAction>

class QDoubleSpinBox;
class QLabel;

// Menu entry with a number: a label and a spin box in one row. The owner
// connects to the spin box's own change signal.
class SpinBoxAction : public QWidgetAction
{
public:
    SpinBoxAction(const QString &title, QObject *parent = nullptr);

    QLabel *label() const { return label_; }
    QDoubleSpinBox *spinBox() const { return spin_box_; }

private:
    QLabel *label_;
    QDoubleSpinBox *spin_box_;
};
