/*
 * Runs the modal settings dialog for the station and its users. prepare_form empties the table,
 * asks the data layer for a new one and opens the dialog, in server mode only after the connection
 * answer. Work on users is sent out as signals and finished in the matching on_..._result method,
 * so state has to survive between the two: outstanding marks the one write under way, request_list
 * holds the texts it points to, and keys are copied from the chosen row before anything is asked.
 * The view shows a sorting and filtering proxy, so view rows must be mapped before they reach the
 * model.
 */
#include "database_settings.h"
#include "ui_database_settings.h"

#include "connection_check.h"
#include "add_user.h"
#include "dialog_frame.h"
#include "doctor_sort_filter_proxy_model.h"
#include "doctor_sql_table_model.h"
#include "globals.h"
#include "message_presenter.h"

#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QShortcut>
#include <QSqlField>
#include <QTableView>
#include <QVector>

namespace {

// settings.ini [Main] application_mode: "local", "server" or another mode.
QString application_mode()
{
    return settings_value(QStringLiteral("application_mode"), QStringLiteral("local"), QStringLiteral("Main"))
        .toString();
}

// Column widths as fractions of the table's width.
const struct
{
    // Column number in the users table. 7, 8 and 9 are missing here because
    // on_table_doctors_filled hides them; a column newly shown or hidden needs a change in both
    // places.
    int column;
    // The shares add up to 0.95, so a table 1000 pixels wide hands out 950 and the stretched last
    // section takes the rest.
    double share;
} column_shares[] = {{0, 0.03}, {1, 0.03}, {2, 0.12}, {3, 0.12}, {4, 0.15}, {5, 0.12},
                     {6, 0.15}, {10, 0.12}, {11, 0.06}, {12, 0.05}};

} // namespace

// Builds the parts that live as long as the dialog. The users model and its proxy do not exist
// yet; they come with the first answer to filling_table_doctors, which is why handlers that use
// them test for null.
database_settings::database_settings(QWidget *parent) : QDialog(parent), ui(new Ui::database_settings)
{
    ui->setupUi(this);
    frame = make_dialog_frame(this, ui->widgetInterface, ui->widgetCaption, tr("Настройка базы данных"));
    add_strip_shadow(ui->widgetTabbar);
    style_combo_items(ui->comboBoxCompressionLevel);

    // The position in this list is the index that filterChanged passes on to the proxy's
    // setFilterIndex, so the order of the texts must agree with the indexes the proxy understands.
    for (const QString &mode : {tr("Поиск по всем полям"), tr("Поиск по ID"), tr("Поиск по SRC"),
                                tr("Поиск по фамилии"), tr("Поиск по имени"), tr("Поиск по отчеству"),
                                tr("Поиск по учреждению"), tr("Поиск по специализации"), tr("Поиск по роли")})
        ui->buttonMenuSearchUser->addFilter(mode);
    ui->buttonMenuSearchUser->setCurrentFilter(0);

    // Each connect is attempted even after one has failed, because &= does not short-circuit;
    // check_connected then gets one result for all of them.
    bool ok = true;
    ok &= bool(connect(ui->buttonMenuSearchUser, &SearchFilterButton::filterChanged, this, [this](int index) {
        if (users_proxy)
            users_proxy->setFilterIndex(index);
    }));
    ui->table_users->setContextMenuPolicy(Qt::CustomContextMenu);
    ok &= bool(connect(ui->table_users, &QWidget::customContextMenuRequested, this,
                       &database_settings::slot_custom_menu_requested));
    auto *delete_key = new QShortcut(QKeySequence(Qt::Key_Delete), ui->table_users);
    // Limits the shortcut to the table and its children, so Delete pressed in the search field
    // still edits the text there.
    delete_key->setContext(Qt::WidgetWithChildrenShortcut);
    ok &= bool(connect(delete_key, &QShortcut::activated, this, &database_settings::slot_delete_record));

    // Made without a parent, so the destructor has to delete it.
    editor = new add_user;
    ok &= bool(connect(editor, &add_user::send_data_to_add, this, &database_settings::add_new_user));
    ok &= bool(connect(editor, &add_user::send_data_to_edit, this, &database_settings::edit_user));
    check_connected(ok, Q_FUNC_INFO);
}

// The order matters: release_users_model still uses the table in ui and may move the model to
// retired_models, so the retired list is emptied after it and ui goes last.
database_settings::~database_settings()
{
    delete editor;
    release_users_model();
    release_retired_models();
    delete ui;
}

// Takes the view off the proxy first, then deletes the proxy, then lets go of the model, so
// nothing is left pointing at a deleted object. Does no harm when there is no model yet.
void database_settings::release_users_model()
{
    ui->table_users->setModel(nullptr);
    delete users_proxy;
    users_proxy = nullptr;
    // A request may still use the model: it is freed after the answer.
    if (users_model && request_outstanding())
        retired_models << users_model;
    else
        delete users_model;
    users_model = nullptr;
}

void database_settings::release_retired_models()
{
    qDeleteAll(retired_models);
    retired_models.clear();
}

// With the table emptied no row is current, so current_model_row gives -1 and opening or deleting
// a user is refused until the new table is shown.
void database_settings::prepare_form()
{
    // The table stays empty until the data layer delivers it again. The
    // model shown so far is kept until then: a request sent before this one
    // may still use it, and the data layer answers in order.
    ui->table_users->setModel(nullptr);
    emit filling_table_doctors();
    refresh_labels();
    // Keeps a stored level within the entries 0 to 4: 7 selects 4 and -1 selects 0. A change of
    // the index also runs on_comboBoxCompressionLevel_currentIndexChanged, which stores the level
    // again.
    ui->comboBoxCompressionLevel->setCurrentIndex(qBound(0, current_compression_level.load(), 4));

    if (application_mode() == QLatin1String("server") && check_add_rights()) {
        // Adding needs the server; its answer opens the dialog.
        ui->buttonAddUser->setEnabled(false);
        // Sent after the button is disabled, so an answer that arrives during the emit is not
        // overwritten. on_server_connection_checked then sets the button and opens the dialog.
        emit checking_server_connection();
        return;
    }
    ui->buttonAddUser->setEnabled(check_add_rights());
    run_modally();
}

void database_settings::run_modally()
{
    // A re-login started from the open dialog refreshes it instead.
    if (isVisible())
        return;
    // Blocks in its own event loop until the dialog closes; the answers of the data layer arrive
    // while it runs.
    exec();
}

void database_settings::refresh_labels()
{
    // One copy serves the whole method, so the labels cannot mix two users if the login changes
    // meanwhile.
    const doctor_info user = current_user.get();
    QString info = tr("Вы вошли как: ") + user.surname + QLatin1Char(' ') + user.name.left(1) + QStringLiteral(". ");
    if (!user.second_name.isEmpty())
        info += user.second_name.left(1) + QLatin1Char('.');
    info += QStringLiteral(", ID: ") + QString::number(user.id) + QStringLiteral(" SRC: ") +
            QString::number(user.src) + QLatin1Char(' ');
    ui->labelUserInfo->setText(info);

    if (application_mode() == QLatin1String("local"))
        ui->labelNodeStatus->setText(tr("Используется локальная версия"));
    else
        ui->labelNodeStatus->setText(tr("Статус узла: ") + (user.registered ? tr("зарегистрирован на сервере ")
                                                                            : tr("регистрация не подтверждена ")));

    ui->labelOrganization->setText(
        settings_value(QStringLiteral("company_name"), QString(), QStringLiteral("Installation")).toString());
}

// Takes ownership of the model in both cases. On failure the new one is deleted and the table
// stays as it is, empty after prepare_form; on success the former model and proxy are released
// before the new pair is built.
void database_settings::on_table_doctors_filled(bool succeed, DoctorSqlTableModel *docs_table)
{
    // The model is handed over with the answer, failed or not.
    if (!succeed) {
        delete docs_table;
        return;
    }
    release_users_model();
    users_model = docs_table;
    users_proxy = new DoctorSortFilterProxyModel;
    users_proxy->setSourceModel(users_model);
    // Must come before the columns are hidden and sized, since the header has no sections without
    // a model.
    ui->table_users->setModel(users_proxy);
    ui->table_users->verticalHeader()->hide();
    // Contact, password digest and login are not shown.
    for (int column : {7, 8, 9})
        ui->table_users->setColumnHidden(column, true);
    apply_column_widths();
    ui->table_users->setSortingEnabled(true);
    ui->table_users->sortByColumn(0, Qt::AscendingOrder);
    ui->table_users->horizontalHeader()->setStretchLastSection(true);
}

// Gives each listed column the larger of its share and its text width, then takes back what does
// not fit. In a table 1000 pixels wide column 2 gets 120, or 150 if its widest text needs 150.
void database_settings::apply_column_widths()
{
    QTableView *table = ui->table_users;
    const int width = table->width();
    // A share of a narrow table is never less than the column's widest
    // text: "Администратор" cut to "Администр…" reads as a fault.
    int wanted_total = 0;
    // The sum of what the columns have beyond their texts, which is the most that can be taken
    // back.
    int spare_total = 0;
    QVector<int> needed;
    QVector<int> wanted;
    for (const auto &share : column_shares) {
        table->resizeColumnToContents(share.column);
        needed << table->columnWidth(share.column);
        wanted << qMax(int(width * share.share), needed.last());
        wanted_total += wanted.last();
        spare_total += wanted.last() - needed.last();
    }
    // Widened to their texts, the columns may overrun the table and push the
    // last one out of sight ("SR…"): the columns with room to spare give it
    // up in proportion, never below their texts.
    const int excess = wanted_total - table->viewport()->width();
    for (int k = 0; k < wanted.size(); ++k) {
        if (excess > 0 && spare_total > 0) {
            const int spare = wanted.at(k) - needed.at(k);
            // Rounds up, so the cuts together cover the whole excess. With spares of 40 and 60 and
            // an excess of 50 the columns lose 20 and 30. If the excess is larger than
            // spare_total, each column gives up its whole spare and the table scrolls. The 64-bit
            // product cannot overflow on the multiplication.
            wanted[k] -= int((qint64(spare) * qMin(excess, spare_total) + spare_total - 1) / spare_total);
            wanted[k] = qMax(wanted.at(k), needed.at(k));
        }
        table->setColumnWidth(column_shares[k].column, wanted.at(k));
    }
}

// Maps the current row through the proxy: after sorting or filtering, the first row on screen may
// be row 5 of the model. Indexing users_model with a view row would pick another user.
int database_settings::current_model_row() const
{
    if (!users_model || !users_proxy || !ui->table_users->selectionModel())
        return -1;
    const QModelIndex current = ui->table_users->selectionModel()->currentIndex();
    if (!current.isValid())
        return -1;
    return users_proxy->mapToSource(current).row();
}

// Without a current row the key is a default one that names no user, so callers check the row as
// well.
user_row_key database_settings::current_row_key() const
{
    const int row = current_model_row();
    return row < 0 ? user_row_key() : user_row_key_of(users_model->row_snapshot(row));
}

// The row is tested first, so the rights rule is not asked about a default key.
// check_delete_rights works the same way.
bool database_settings::check_edit_rights() const
{
    const int row = current_model_row();
    return row >= 0 && may_open_user(current_user.get(), current_row_key());
}

bool database_settings::check_delete_rights() const
{
    const int row = current_model_row();
    return row >= 0 && may_delete_user(current_user.get(), current_row_key());
}

bool database_settings::check_add_rights() const
{
    return may_add_users(current_user.get());
}

// The position is in viewport coordinates, as indexAt expects, and a click below the last row
// opens nothing. popup returns at once, so the menu deletes itself on closing.
void database_settings::slot_custom_menu_requested(QPoint position)
{
    if (!ui->table_users->indexAt(position).isValid())
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menu_style_sheet);
    if (check_edit_rights())
        menu->addAction(tr("Открыть профиль пользователя"), this, &database_settings::slot_edit_record);
    if (check_delete_rights())
        menu->addAction(tr("Удалить профиль пользователя"), this, &database_settings::slot_delete_record);
    menu->popup(ui->table_users->viewport()->mapToGlobal(position));
}

void database_settings::on_table_users_doubleClicked(const QModelIndex &index)
{
    Q_UNUSED(index)
    slot_edit_record();
}

// Opening takes two steps, as the editor also shows the creator's name. Record and key are copied
// now because the table may be refilled or the selection moved before on_get_master_info runs, and
// opening_user is set before the emit in case the answer comes during it.
void database_settings::slot_edit_record()
{
    if (!check_edit_rights())
        return;
    const int row = current_model_row();
    selected_user_record = users_model->record(row);
    selected_key = current_row_key();
    opening_user = true;
    emit getting_master_info(int(selected_key.id_master), selected_key.src_master, database::settings_master_info);
}

void database_settings::on_get_master_info(bool status, QString name, QString inst, database::TargetName target)
{
    Q_UNUSED(inst)
    if (target != database::settings_master_info || !opening_user)
        return;
    // Cleared before the editor runs its own event loop, so a further answer does not open it a
    // second time.
    opening_user = false;
    // A creator that no longer exists opens nothing.
    if (!status)
        return;
    editor->prepare_edit_form(selected_user_record, name);
    editor->exec();
}

void database_settings::on_buttonAddUser_clicked()
{
    editor->prepare_add_form();
    editor->exec();
}

// Completes the editor's texts to the 13 entries of a request: -1 and -1 in front in place of a
// key, the logged-in user as creator at 11 and 12. With nine texts from the editor the last two
// inserts append. A refused call leaves the editor open with its input.
void database_settings::add_new_user(QStringList *data_user)
{
    // One write at a time: the list and the model are lent to it.
    if (!data_user || request_outstanding() || !check_add_rights())
        return;
    const doctor_info user = current_user.get();
    QStringList data = *data_user;
    data.insert(0, QStringLiteral("-1"));
    data.insert(1, QStringLiteral("-1"));
    data.insert(11, QString::number(user.id));
    data.insert(12, QString::number(user.src));
    // Held in a member because the signal passes a pointer that must stay valid until the answer.
    // outstanding is set before the emit, so an answer arriving during it is not undone.
    request_list = data;
    outstanding = add_request;
    emit adding_doctor(users_model, &request_list);
}

// Builds the same 13 entries as add_new_user, but with the key and the creator read when the row
// was opened, so saving keeps the creator and does not depend on the current selection.
void database_settings::edit_user(QStringList *data_user)
{
    if (!data_user || request_outstanding() || selected_key.src < 0)
        return;
    QStringList data = *data_user;
    // The key of the row that was opened, taken when it was opened.
    data.insert(0, QString::number(selected_key.id));
    data.insert(1, QString::number(selected_key.src));
    data.insert(11, QString::number(selected_key.id_master));
    data.insert(12, QString::number(selected_key.src_master));
    request_list = data;
    outstanding = edit_request;
    emit editing_doctor(users_model, &request_list);
}

// Ends the request whether it succeeded or not; otherwise every later write would be refused. On
// failure the editor stays open with what was typed.
void database_settings::on_add_doctor_result(bool succeed)
{
    outstanding = no_request;
    release_retired_models();
    if (!succeed)
        return;
    if (users_proxy && users_proxy->rowCount() > 0)
        ui->table_users->selectRow(users_proxy->rowCount() - 1);
    show_toast(tr("Новый пользователь добавлен в базу"));
    editor->reset_and_close();
}

void database_settings::on_edit_doctor_result(bool succeed)
{
    outstanding = no_request;
    release_retired_models();
    if (!succeed)
        return;
    show_toast(tr("Данные пользователя сохранены"));
    editor->reset_and_close();
}

// First half of a deletion: remembers the key and asks for the counts. counting blocks a second
// start until on_user_records_counted has the answer.
void database_settings::slot_delete_record()
{
    if (!check_delete_rights() || request_outstanding() || counting)
        return;
    // The confirmation tells what goes with the user; it is asked once the
    // data layer has counted it.
    pending_deletion = current_row_key();
    counting = true;
    emit counting_user_records(int(pending_deletion.id), pending_deletion.src);
}

void database_settings::on_user_records_counted(bool succeed, int id, int src, int patients, int studies,
                                                int pictures)
{
    // Drops an answer that nobody waits for or that belongs to another user.
    if (!counting || id != pending_deletion.id || src != pending_deletion.src)
        return;
    counting = false;
    // Asked again because an add or edit may have started while the records were being counted.
    if (!succeed || request_outstanding() || !users_model)
        return;
    QString text = tr("Вы уверены, что хотите удалить пользователя?");
    // With 3 patients, 5 studies and no pictures the extra sentence appears with 3, 5 and 0; with
    // three zeros only the plain question is asked.
    if (patients > 0 || studies > 0 || pictures > 0)
        text += QStringLiteral("\n\n") +
                tr("Вместе с пользователем будут удалены пациенты (%1), исследования (%2) и снимки (%3).")
                    .arg(patients)
                    .arg(studies)
                    .arg(pictures);
    const QMessageBox::StandardButton answer = ask_question(nullptr, tr("Удаление пользователя"), text);
    if (answer != QMessageBox::Yes)
        return;
    outstanding = delete_request;
    emit deleting_doctor(users_model, id, src);
}

void database_settings::on_delete_doctor_result(bool succeed)
{
    outstanding = no_request;
    release_retired_models();
    if (!succeed)
        return;
    // The data layer has already dropped the row from the model; should it
    // still be there, it is hidden.
    if (users_model && users_proxy) {
        // Looked up by key, since row numbers may have shifted. A user hidden by the filter has no
        // valid proxy index and needs no hiding.
        const int row = users_model->find_row(pending_deletion.id, pending_deletion.src);
        if (row >= 0) {
            const QModelIndex shown = users_proxy->mapFromSource(users_model->index(row, 0));
            if (shown.isValid())
                ui->table_users->hideRow(shown.row());
        }
    }
    show_toast(tr("Пользователь был удален"));
}

void database_settings::on_server_connection_checked(bool server_connected)
{
    // The right is checked again, as the user may have changed since the question was sent. The
    // dialog opens without a connection too, just with adding disabled.
    ui->buttonAddUser->setEnabled(server_connected && check_add_rights());
    run_modally();
}

void database_settings::on_buttonChangeUser_clicked()
{
    emit user_reauthorization_needed();
}

void database_settings::on_editSearchUser_textEdited(const QString &text)
{
    if (users_model && users_proxy)
        users_proxy->setFilterText(text);
}

void database_settings::on_comboBoxCompressionLevel_currentIndexChanged(int index)
{
    // A combo box without a selection reports -1, which must not become a level.
    if (index >= 0 && index <= 4)
        current_compression_level = index;
}
