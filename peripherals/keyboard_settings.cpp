/*
 * Shows the commands of one group at a time and lets the user change a command's key sequence and
 * voice phrase. Choosing a category rebuilds the command list from the current table, and choosing
 * a command copies its texts into the edit fields. Both buttons change the table first, then write
 * the changed values to the settings file and emit the table, so a change takes effect even if the
 * file refuses it. List items carry their table row number, which leads from a selected item back
 * to the data.
 */
#include "keyboard_settings.h"
#include "ui_keyboard_settings.h"

#include "frameless_window_manager.h"
#include "globals.h"
#include "key_combination_settings.h"
#include "message_presenter.h"
#include "voice_grammar.h"

#include <QDir>

#include <utility>

namespace {

// The numbers are also the positions in the string list from which fill_commands builds an item,
// so the two orders have to agree.
enum column { name_column = 0, sequence_column = 1, phrase_column = 2 };
const int name_column_width = 250;

// Item data slot that holds the table row number; it is kept on the name column and is not
// displayed.
const int row_role = Qt::UserRole;

} // namespace

keyboard_settings::keyboard_settings(QWidget *parent)
    : QDialog(parent),
      ui(new Ui::keyboard_settings),
      categories(key_combination_categories()),
      default_key_combinations(default_key_combination_table())
{
    // Creates the widgets that all later lines reach through ui and connects the on_... slots by
    // name, so it has to come first.
    ui->setupUi(this);
    frame = new FramelessWindowManager(this);
    frame->setContentWidget(ui->widgetInterface, false, true);
    frame->setCaptionWidget(ui->widgetCaption, 1);
    frame->setWindowTitle(tr("Настройка клавиатуры"));
    ui->treeCommands->setColumnWidth(name_column, name_column_width);
    ui->treeCommands->setColumnWidth(sequence_column, 200);
    for (const QString &category : categories)
        ui->treeCategories->addTopLevelItem(new QTreeWidgetItem(QStringList(category)));

    key_combination_settings::load(menu_settings_file_path(), default_key_combinations.data(),
                                   current_key_combinations.data());
    // The recogniser's word list follows the loaded phrases, written off
    // the window's thread. A list that cannot be written is not reported:
    // the voice server writes its own whenever the table is applied.
    voice_grammar::write_in_turn(voice_grammar::file_path(),
                                 voice_grammar::text(current_key_combinations.data(), key_combinations_count));
}

keyboard_settings::~keyboard_settings()
{
    // Frees just the structure of pointers; the widgets themselves are children of the dialog and
    // go with it.
    delete ui;
}

void keyboard_settings::send_key_combinations()
{
    // Hands out a pointer to the live table, not a copy, so writing through it would change the
    // dialog's own rows.
    emit key_combinations_have_been_updated(current_key_combinations.data());
}

// Rebuilds the list from the current table, so it also serves to show values that have just been
// reset. An empty category matches none of the built-in group names and leaves the list empty.
void keyboard_settings::fill_commands(const QString &category)
{
    ui->treeCommands->clear();
    ui->editCurrentKeyCombination->clear();
    ui->treeCommands->setHeaderHidden(false);
    for (int i = 0; i < key_combinations_count; ++i) {
        const key_combinations &row = current_key_combinations[i];
        if (row.category != category)
            continue;
        auto *item = new QTreeWidgetItem(QStringList{row.command_name, row.sequence, row.voice_command});
        // The list is filtered, so an item's position is not its table row: "Справка" is first in
        // its group but is row 14 of the table.
        item->setData(name_column, row_role, i);
        ui->treeCommands->addTopLevelItem(item);
    }
    // The command column is 250 pixels wide unless a command name needs
    // more: a name is never cut off at the dialog's smallest size.
    ui->treeCommands->resizeColumnToContents(name_column);
    // Fitting to the contents may also narrow the column, hence the lower bound: a fitted width of
    // 180 becomes 250, while 310 stays 310.
    ui->treeCommands->setColumnWidth(name_column, qMax(name_column_width, ui->treeCommands->columnWidth(name_column)));
}

void keyboard_settings::on_treeCategories_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // There is no current item when the selection is lost, and the command list is then emptied.
    if (current)
        fill_commands(current->text(0));
    else
        fill_commands(QString());
}

void keyboard_settings::on_treeCommands_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    ui->editCurrentKeyCombination->clear();
    // Reached without an item when fill_commands clears a list that had a current command.
    if (!current)
        return;
    ui->editCurrentKeyCombination->setText(current->text(sequence_column));
    ui->voiceCommandTextEdit->setText(current->text(phrase_column));
}

int keyboard_settings::row_of(const QTreeWidgetItem *item) const
{
    bool ok = false;
    const int row = item->data(name_column, row_role).toInt(&ok);
    // A missing or non-numeric value converts to 0, which is a valid row; ok tells the two apart.
    // The range check keeps callers from indexing outside the table.
    return ok && row >= 0 && row < key_combinations_count ? row : -1;
}

// Searches the whole table, not just the group on display, since a sequence may belong to one
// command across all groups. The row given as except is skipped so that a command can be given its
// own sequence again.
int keyboard_settings::row_with_sequence(const QString &sequence, int except) const
{
    for (int i = 0; i < key_combinations_count; ++i) {
        if (i != except && key_combination_settings::same_keys(current_key_combinations[i].sequence, sequence))
            return i;
    }
    return -1;
}

void keyboard_settings::on_buttonToSet_clicked()
{
    QTreeWidgetItem *item = ui->treeCommands->currentItem();
    if (!ui->treeCategories->currentItem() || !item)
        return;
    const int row = row_of(item);
    if (row < 0)
        return;
    key_combinations &command = current_key_combinations[row];

    // The phrase is taken on every press, also when the combination is then
    // refused.
    command.voice_command = ui->voiceCommandTextEdit->text();
    tell_unsaved(key_combination_settings::store_voice_command(menu_settings_file_path(), command));
    item->setText(phrase_column, command.voice_command);
    // Published here because assign_sequence may return before its own emission. A press with an
    // accepted sequence therefore emits twice, first with the new phrase and then with the new
    // keys too.
    send_key_combinations();

    assign_sequence(row, item);
}

// Refuses an empty or already taken sequence before anything is changed, so after a warning the
// old sequence is still in the table, the list and the file.
void keyboard_settings::assign_sequence(int row, QTreeWidgetItem *item)
{
    key_combinations &command = current_key_combinations[row];
    const QString sequence = key_combination_settings::portable_key_text(ui->editNewKeyCombination->text());
    if (sequence.isEmpty()) {
        show_warning(nullptr, tr("Не удалось изменить сочетание клавиш"),
                     tr("Укажите новое сочетание клавиш для команды\"") + item->text(name_column) +
                         QLatin1Char('"'));
        return;
    }
    // With the built-in table, giving "Ctrl+Z" to row 0 finds row 1 and is refused, while giving
    // row 0 its own "Z" finds nothing and passes.
    const int taken = row_with_sequence(sequence, row);
    if (taken >= 0) {
        show_warning(nullptr, tr("Не удалось изменить комбинацию клавиш"),
                     tr("Данная комбинация клавиш уже установлена для команды \"") +
                         current_key_combinations[taken].command_name + QLatin1Char('"'));
        return;
    }

    command.sequence = sequence;
    item->setText(sequence_column, sequence);
    ui->editCurrentKeyCombination->setText(sequence);
    ui->voiceCommandTextEdit->setText(command.voice_command);
    ui->editNewKeyCombination->clear();
    tell_unsaved(key_combination_settings::store_sequence(menu_settings_file_path(), command));
    send_key_combinations();
}

void keyboard_settings::tell_unsaved(const QString &refusal)
{
    // The order of the tests matters: an empty refusal ends the test before std::exchange runs, so
    // a successful write does not use up the one warning. The first real refusal sets the flag and
    // is shown; later ones return here.
    if (refusal.isEmpty() || std::exchange(unsaved_told, true))
        return;
    show_warning(nullptr, tr("Настройки клавиатуры не сохранены"),
                 tr("Файл настроек %1 не записан: %2. Изменения действуют до закрытия программы.")
                     .arg(QDir::toNativeSeparators(menu_settings_file_path()), refusal));
}

void keyboard_settings::on_buttonByDefault_clicked()
{
    QTreeWidgetItem *category = ui->treeCategories->currentItem();
    if (!category)
        return;
    const QString chosen = category->text(0);
    const QString path = menu_settings_file_path();
    // Both tables share one row order, so index i names the same command in each. Rows of other
    // groups keep their values.
    for (int i = 0; i < key_combinations_count; ++i) {
        key_combinations &row = current_key_combinations[i];
        if (row.category != chosen)
            continue;
        row.sequence = default_key_combinations[i].sequence;
        row.voice_command = default_key_combinations[i].voice_command;
        tell_unsaved(key_combination_settings::store_sequence(path, row));
        tell_unsaved(key_combination_settings::store_voice_command(path, row));
    }
    // The items still show the old texts, so the list is rebuilt; receivers are told once for the
    // whole group, not per row.
    fill_commands(chosen);
    send_key_combinations();
}
