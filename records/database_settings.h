#pragma once

#include "database.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class database_settings;
}
class DoctorSortFilterProxyModel;
class FramelessWindowManager;

// The database and users settings: who is logged in, the station's
// organisation and replication status, and the users table, which the data
// layer reads and changes. The users model the data layer delivers belongs
// to the dialog from then on; the model and the request list handed to a
// request stay untouched until its answer.
class database_settings : public QDialog
{
    Q_OBJECT

public:
    explicit database_settings(QWidget *parent = nullptr);
    ~database_settings() override;

signals:
    void user_reauthorization_needed();
    void filling_table_doctors();
    // table is the users model last delivered; doctor_data a user list of 13
    // texts held by the dialog until the answer.
    void adding_doctor(DoctorSqlTableModel *table, QStringList *doctor_data);
    void editing_doctor(DoctorSqlTableModel *table, QStringList *doctor_data, int row);
    void deleting_doctor(DoctorSqlTableModel *table, int row);
    // The creator of a user opened for editing (settings_master_info).
    void getting_master_info(int id, int src, database::TargetName target);
    void checking_server_connection();

public slots:
    // Refills the users table and the labels, then runs the dialog modally;
    // when it already runs, the open dialog is refreshed instead.
    void prepare_form();

public:
    // Answers of the data layer, reached through functor connects only: as
    // plain members they are not offered to the form's by-name connection.
    void on_table_doctors_filled(bool succeed, DoctorSqlTableModel *docs_table);
    void on_add_doctor_result(bool succeed);
    void on_edit_doctor_result(bool succeed);
    void on_delete_doctor_result(bool succeed);
    // Shared with the patient editor and the study window; only
    // settings_master_info is this dialog's.
    void on_get_master_info(bool status, QString name, QString inst, database::TargetName target);
    void on_server_connection_checked(bool server_connected);

private slots:
    void on_buttonChangeUser_clicked();

private:
    void refresh_labels();
    void run_modally();
    void release_users_model();

    Ui::database_settings *ui;
    FramelessWindowManager *frame = nullptr;
    DoctorSqlTableModel *users_model = nullptr;
    DoctorSortFilterProxyModel *users_proxy = nullptr;
    // The list an add or edit request points to.
    QStringList request_list;
    // Name of the creator of the user last opened for editing.
    QString master_name;
};
