#pragma once

#include "doctor_info.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

namespace Ui {
class authorization;
}
class FramelessWindowManager;

// The login dialog. The first login of a run makes the data layer start;
// only when it answers that the database is connected is the login checked
// against the doctors table. A verified user becomes current_user, and the
// sign-in is remembered (protected) for the automatic login of later runs.
class authorization : public QDialog
{
    Q_OBJECT

public:
    explicit authorization(QWidget *parent = nullptr);
    ~authorization() override;

    // Starts a login with the remembered sign-in without showing anything and
    // returns at once; silent_authorization_finished tells how it ended.
    void silent_authorization();
    // Reloads the remembered logins and sign-in before the dialog runs again.
    void refresh_authorization_data();
    void reset_progress(int maximum);
    void set_progress_value(int value);

    bool is_silent() const { return silent; }
    // How long a silent login waits for the data layer's answer.
    void set_silent_timeout(int ms) { silent_timer.setInterval(ms); }
    int silent_timeout() const { return silent_timer.interval(); }

    static const int default_silent_timeout_ms = 60000;
    static const int max_recent_logins = 8;

signals:
    void initialize_database();
    void setAutoLogin(bool value);
    // The password argument carries the password digest, never the password.
    void verify_user(QString login, QString password);
    void update_content();
    // End of a silent login: verified, or not (nothing remembered, refused,
    // the data layer failed, or no answer in time).
    void silent_authorization_finished(bool verified);

public:
    // Answers of the data layer, reached through functor connects only: as
    // plain members they are not offered to the form's by-name connection,
    // which would look for widgets of these names.
    void on_database_connected();
    void on_user_verified(doctor_info info);
    // The data layer reported a failure; ends a login that waits for it.
    void on_database_failed();

public slots:
    void set_authorization_data();
    void on_buttonAuthorization_clicked();

private:
    void request_login();
    void end_silent(bool verified);
    void remember_sign_in();
    void read_remembered_sign_in();
    void on_auto_login_changed(int state);

    Ui::authorization *ui;
    FramelessWindowManager *frame = nullptr;
    bool silent = false;
    bool pending = false; // a login waits for the data layer
    QString login;
    QString digest;
    QStringList recent_logins;
    bool database_connected = false;
    QTimer silent_timer;
};
