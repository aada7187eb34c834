#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class mailSettings;
}

// The SMTP account mails are sent with, kept in settings.ini [Mail]. The
// password is stored only in protected form. The accessors read the file anew
// at each call, so they serve callers that never show the dialog.
class mailSettings : public QDialog
{
    Q_OBJECT

public:
    static const QString group;
    static const QString default_port;

    explicit mailSettings(QWidget *parent = nullptr);
    ~mailSettings() override;

    // Defaults when a key is missing: sender and server from the
    // installation (settings.ini [Installation] mail_sender and mail_server),
    // no password, port 587.
    static QString get_sender();
    static QString get_password();
    static QString get_server();
    static QString get_port();

    // Stores the four values; the password protected. False when something
    // could not be written (the password then is not stored at all).
    static bool store(const QString &sender, const QString &password, const QString &server, const QString &port);

public slots:
    void on_buttonBox_accepted();

private:
    Ui::mailSettings *ui;
};
