/*
 * Loads the mail account into a dialog and writes it back when the user accepts. The constructor
 * fills the fields through the static getters, and the accepting slot passes them to store(). No
 * value is cached, so the settings file is the one state that the dialog and other callers share.
 */
#include "mail_settings.h"
#include "ui_mailSettings.h"

#include "globals.h"
#include "ini_file.h"
#include "message_presenter.h"
#include "protection.h"

#include <QDir>

const QString mailSettings::group = QStringLiteral("Mail");
const QString mailSettings::default_port = QStringLiteral("587");

namespace {

QString mail_value(const QString &key, const QString &fallback)
{
    return settings_value(key, fallback, mailSettings::group).toString();
}

QString installation_value(const QString &key)
{
    return settings_value(key, QString(), QStringLiteral("Installation")).toString().trimmed();
}

} // namespace

// The fields also show fallback values, so accepting the dialog writes those into the Mail group
// as values of its own.
mailSettings::mailSettings(QWidget *parent) : QDialog(parent), ui(new Ui::mailSettings)
{
    ui->setupUi(this);
    ui->sendertextEdit->setText(get_sender());
    ui->passtextEdit->setText(get_password());
    ui->servtextEdit->setText(get_server());
    ui->porttextEdit->setText(get_port());
}

mailSettings::~mailSettings()
{
    delete ui;
}

QString mailSettings::get_sender()
{
    return mail_value(QStringLiteral("sender"), installation_value(QStringLiteral("mail_sender")));
}

QString mailSettings::get_password()
{
    // A clear value left in the file is taken as the password and sealed at
    // once; one that does not unprotect counts as missing.
    const std::optional<QByteArray> secret =
        orvanta::read_protected_setting(settings_file_path(), group, QStringLiteral("password"));
    // Callers get the same empty string for a missing password and for an empty one.
    return secret ? QString::fromUtf8(*secret) : QString();
}

QString mailSettings::get_server()
{
    return mail_value(QStringLiteral("server"), installation_value(QStringLiteral("mail_server")));
}

QString mailSettings::get_port()
{
    return mail_value(QStringLiteral("port"), default_port);
}

bool mailSettings::store(const QString &sender, const QString &password, const QString &server, const QString &port)
{
    const QString path = settings_file_path();
    bool ok = orvanta::write_ini_value(path, group, QStringLiteral("sender"), sender);
    // The write stands left of && so that it runs even after an earlier one failed; `ok` stays
    // false once it is.
    ok = orvanta::write_ini_value(path, group, QStringLiteral("server"), server) && ok;
    ok = orvanta::write_ini_value(path, group, QStringLiteral("port"), port) && ok;
    if (!orvanta::write_protected_setting(path, group, QStringLiteral("password"), password.toUtf8())) {
        // Never fall back to the clear text, and drop an older password
        // rather than keep one the user replaced.
        orvanta::IniFile settings(path);
        settings.remove(group + QStringLiteral("/password"));
        ok = false;
    }
    return ok;
}

// setupUi connects this slot by its name to the accepted() signal of buttonBox; renaming either
// one stops the saving without a compile error.
void mailSettings::on_buttonBox_accepted()
{
    if (store(ui->sendertextEdit->text(), ui->passtextEdit->text(), ui->servtextEdit->text(), ui->porttextEdit->text()))
        return;
    const QString path = settings_file_path();
    // The file is opened anew to ask for the reason; if there is none, the message ends with the
    // path.
    const QString refusal = orvanta::IniFile(path).refusal();
    show_critical(this, tr("Настройки почты не сохранены"),
                  tr("Не удалось записать файл настроек %1").arg(QDir::toNativeSeparators(path)) +
                      (refusal.isEmpty() ? QString() : QStringLiteral(": ") + refusal));
}
