#pragma once

#include <QDialog>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace Ui {
class add_user;
}
class FramelessWindowManager;

// The user editor: registers a new user of the workstation or changes a
// user's profile. The users dialog decides beforehand who may do which,
// prepares the editor and sends what it emits to the data layer. A plain
// password never leaves the editor: it emits the password digest.
class add_user : public QDialog
{
    Q_OBJECT

public:
    explicit add_user(QWidget *parent = nullptr);
    ~add_user() override;

    // An empty form for a new user.
    void prepare_add_form();
    // The form filled from one row of the doctors table (13 columns in table
    // order); creator_name is the short name of the user who created it.
    void prepare_edit_form(const QSqlRecord &doctor_row, const QString &creator_name);
    // After the data layer stored what was emitted: empty form, closed.
    void reset_and_close();

signals:
    // The nine values of doctors columns 2 to 10; the list lives only while
    // the signal is emitted.
    void send_data_to_add(QStringList *data_doctor);
    void send_data_to_edit(QStringList *data_doctor);

private slots:
    void on_checkBoxLogPass_stateChanged(int state);
    void on_buttonAddUser_clicked();

private:
    QString stored_profession() const;
    QString stored_role() const;

    Ui::add_user *ui;
    FramelessWindowManager *frame = nullptr;
    bool add_mode = true;
    // The row being edited is built in (station 0): only its password changes.
    bool builtin_row = false;
    QString stored_login;
    QString stored_password;
};
