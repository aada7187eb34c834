#include "database_settings.h"
#include "ui_database_settings.h"

#include "dialog_frame.h"
#include "doctor_sort_filter_proxy_model.h"
#include "doctor_sql_table_model.h"
#include "globals.h"


namespace {

const int role_doctor = 2;

// settings.ini [Main] application_mode: "local", "server" or another mode.
QString application_mode()
{
    return settings_value(QStringLiteral("application_mode"), QStringLiteral("local"), QStringLiteral("Main"))
        .toString();
}

} // namespace

database_settings::database_settings(QWidget *parent) : QDialog(parent), ui(new Ui::database_settings)
{
    ui->setupUi(this);
    frame = make_dialog_frame(this, ui->widgetInterface, ui->widgetCaption, tr("Настройка базы данных"));
}

database_settings::~database_settings()
{
    release_users_model();
    delete ui;
}

void database_settings::release_users_model()
{
    ui->table_users->setModel(nullptr);
    delete users_proxy;
    users_proxy = nullptr;
    delete users_model;
    users_model = nullptr;
}

void database_settings::prepare_form()
{
    // The table stays empty until the data layer delivers it again. The
    // model shown so far is kept until then: a request sent before this one
    // may still use it, and the data layer answers in order.
    ui->table_users->setModel(nullptr);
    emit filling_table_doctors();
    refresh_labels();

    const bool may_add = current_user.get().role != role_doctor;
    if (application_mode() == QLatin1String("server") && may_add) {
        // Adding needs the server; its answer opens the dialog.
        ui->buttonAddUser->setEnabled(false);
        emit checking_server_connection();
        return;
    }
    ui->buttonAddUser->setEnabled(may_add);
    run_modally();
}

void database_settings::run_modally()
{
    // A re-login started from the open dialog refreshes it instead.
    if (isVisible())
        return;
    exec();
}

void database_settings::refresh_labels()
{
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
    ui->table_users->setModel(users_proxy);
    // Contact, password digest and login are not shown.
    for (int column : {7, 8, 9})
        ui->table_users->setColumnHidden(column, true);
    ui->table_users->setSortingEnabled(true);
    ui->table_users->sortByColumn(0, Qt::AscendingOrder);
}

void database_settings::on_add_doctor_result(bool succeed)
{
    // The data layer is done with the request list either way.
    request_list.clear();
    if (succeed)
        show_toast(tr("Новый пользователь добавлен в базу"));
}

void database_settings::on_edit_doctor_result(bool succeed)
{
    request_list.clear();
    if (succeed)
        show_toast(tr("Данные пользователя сохранены"));
}

void database_settings::on_delete_doctor_result(bool succeed)
{
    if (!succeed)
        return;
    const QModelIndex current = ui->table_users->currentIndex();
    if (current.isValid())
        ui->table_users->hideRow(current.row());
    show_toast(tr("Пользователь был удален"));
}

void database_settings::on_get_master_info(bool status, QString name, QString inst, database::TargetName target)
{
    Q_UNUSED(inst)
    if (!status || target != database::settings_master_info)
        return;
    master_name = name;
}

void database_settings::on_server_connection_checked(bool server_connected)
{
    ui->buttonAddUser->setEnabled(server_connected && current_user.get().role != role_doctor);
    run_modally();
}

void database_settings::on_buttonChangeUser_clicked()
{
    emit user_reauthorization_needed();
}
