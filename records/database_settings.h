#pragma once

#include "database.h"
#include "user_rights.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace Ui {
class database_settings;
}
class DoctorSortFilterProxyModel;
class FramelessWindowManager;
class add_user;

// The database and users settings: who is logged in, the station's
// organisation and replication status, the picture compression level, and
// the users table, which the data layer reads and changes. The users model
// the data layer delivers belongs to the dialog from then on; the model and
// the request list handed to a request stay untouched until its answer.
// Who may open, add or delete a user follows user_rights.h, which the data
// layer applies again to every write.
class database_settings : public QDialog
{
    Q_OBJECT

public:
    explicit database_settings(QWidget *parent = nullptr);
    ~database_settings() override;

    // The editor the dialog opens for adding and editing.
    add_user *user_editor() const { return editor; }

signals:
    void user_reauthorization_needed();
    void filling_table_doctors();
    // table is the users model last delivered; doctor_data a user list of 13
    // texts held by the dialog until the answer. An edit names its user by
    // entries 0 and 1 of the list, a deletion by id and src: keys read from
    // the row the user chose, never a row number.
    void adding_doctor(DoctorSqlTableModel *table, QStringList *doctor_data);
    void editing_doctor(DoctorSqlTableModel *table, QStringList *doctor_data);
    void deleting_doctor(DoctorSqlTableModel *table, int id, int src);
    // What a deletion would take with it, asked before the confirmation.
    void counting_user_records(int id, int src);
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
    void on_user_records_counted(bool succeed, int id, int src, int patients, int studies, int pictures);
    // Shared with the patient editor and the study window; only
    // settings_master_info is this dialog's.
    void on_get_master_info(bool status, QString name, QString inst, database::TargetName target);
    void on_server_connection_checked(bool server_connected);

    // The rights on the table's current row (add: of the logged-in user).
    bool check_edit_rights() const;
    bool check_delete_rights() const;
    bool check_add_rights() const;

    // The editor's lists, completed with the keys and sent to the data layer.
    void add_new_user(QStringList *data_user);
    void edit_user(QStringList *data_user);

    void slot_delete_record();
    void slot_edit_record();
    void slot_custom_menu_requested(QPoint position);

private slots:
    void on_buttonChangeUser_clicked();
    void on_buttonAddUser_clicked();
    void on_table_users_doubleClicked(const QModelIndex &index);
    void on_editSearchUser_textEdited(const QString &text);
    void on_comboBoxCompressionLevel_currentIndexChanged(int index);

private:
    void refresh_labels();
    void run_modally();
    void release_users_model();
    void release_retired_models();
    void apply_column_widths();
    // The users model's row of the table's current row, -1 without one.
    int current_model_row() const;
    user_row_key current_row_key() const;
    bool request_outstanding() const { return outstanding != no_request; }

    Ui::database_settings *ui;
    FramelessWindowManager *frame = nullptr;
    add_user *editor = nullptr;
    DoctorSqlTableModel *users_model = nullptr;
    DoctorSortFilterProxyModel *users_proxy = nullptr;
    // Models replaced while a request still used them; freed after its answer.
    QList<DoctorSqlTableModel *> retired_models;
    // The list an add or edit request points to.
    QStringList request_list;
    enum request_kind { no_request, add_request, edit_request, delete_request };
    request_kind outstanding = no_request;
    // The row last opened for editing and its key, taken when it was opened.
    QSqlRecord selected_user_record;
    user_row_key selected_key;
    bool opening_user = false;
    // The user whose deletion waits for the count of what goes with them.
    user_row_key pending_deletion;
    bool counting = false;
};
