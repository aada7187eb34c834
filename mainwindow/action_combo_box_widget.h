#pragma once

#include <QWidgetAction>

class QCheckBox;
class QComboBox;
class QLabel;

// Menu entry with a port choice: "Порт", the ports in a combo box and a
// read-only check box that shows whether the head is connected on it.
class ActionComboBoxWidget : public QWidgetAction
{
    Q_OBJECT

public:
    explicit ActionComboBoxWidget(QObject *parent = nullptr);

    QLabel *label() const { return label_; }
    QComboBox *comboBox() const { return combo_box_; }
    QCheckBox *checkBox() const { return check_box_; }

signals:
    void comboBoxTextChanged(QString newText);

public slots:
    void connected();
    void disconnected();

private:
    QLabel *label_;
    QComboBox *combo_box_;
    QCheckBox *check_box_;
};
