#pragma once

#include "key_combination_table.h"
#include "key_combinations.h"

#include <QDialog>
#include <QStringList>

namespace Ui {
class keyboard_settings;
}
class FramelessWindowManager;
class QTreeWidgetItem;

// The shortcut dialog. It owns the one table of key combinations: built-in
// rows replaced by what menu_settings.ini holds, changed only by its two
// buttons. It binds no shortcut itself; every change is published by
// key_combinations_have_been_updated, whose receivers read the table during
// the emission and copy what they keep.
class keyboard_settings : public QDialog
{
    Q_OBJECT

public:
    explicit keyboard_settings(QWidget *parent = nullptr);
    ~keyboard_settings() override;

    // Publishes the current table once, for the receivers' first binding.
    void send_key_combinations();

    // The first of key_combinations_count rows; lives as long as the dialog.
    const key_combinations *table() const { return current_key_combinations.data(); }

signals:
    void key_combinations_have_been_updated(key_combinations *new_key_combinations);

public slots:
    // Connected by the form's object names.
    void on_treeCategories_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_treeCommands_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_buttonToSet_clicked();
    void on_buttonByDefault_clicked();

private:
    void fill_commands(const QString &category);
    // Row of the table shown by a command item, or -1.
    int row_of(const QTreeWidgetItem *item) const;
    // Index of another row already bound to sequence, or -1.
    int row_with_sequence(const QString &sequence, int except) const;
    void assign_sequence(int row, QTreeWidgetItem *item);
    // Says once while the dialog is open that the settings file was refused
    // unopened (`refusal` empty: it was taken, nothing to say).
    void tell_unsaved(const QString &refusal);

    Ui::keyboard_settings *ui;
    FramelessWindowManager *frame = nullptr;
    QStringList categories;
    key_combination_table default_key_combinations;
    key_combination_table current_key_combinations;
    bool unsaved_told = false;
};
