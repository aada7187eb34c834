/*
 * Signs a user in, either from the dialog or silently with the login and digest remembered in the
 * settings file. Both ways meet in request_login(), which starts the database if needed; once
 * connected, verify_user is emitted and on_user_verified() takes the answer. The pending flag
 * marks a login awaiting its outcome, so late answers are dropped, while silent decides whether
 * the outcome goes to the dialog or to silent_authorization_finished. A successful sign-in sets
 * current_user and is remembered for next time.
 */
#include "authorization.h"
#include "ui_authorization.h"

#include "frameless_window_manager.h"
#include "globals.h"
#include "ini_file.h"
#include "message_presenter.h"
#include "password_digest.h"
#include "protection.h"

namespace {

const QString group = QStringLiteral("Authorization");
const QString digest_key = QStringLiteral("password_digest");
// Read for migration and then removed; new sign-ins are written under digest_key.
const QString legacy_password_key = QStringLiteral("password");

} // namespace

authorization::authorization(QWidget *parent) : QDialog(parent), ui(new Ui::authorization)
{
    ui->setupUi(this);
    frame = new FramelessWindowManager(this);
    frame->setContentWidget(ui->widgetInterface, false, true);
    frame->setCaptionWidget(ui->widgetCaption, 1);
    frame->setWindowTitle(tr("Авторизация") + QStringLiteral(" Orvanta"));

    silent_timer.setSingleShot(true);
    silent_timer.setInterval(default_silent_timeout_ms);
    // The check of pending matters when an answer has already come: on_user_verified() clears it
    // before showing its warning, so a timeout in the meantime does not end the attempt early.
    connect(&silent_timer, &QTimer::timeout, this, [this] {
        if (silent && pending)
            end_silent(false);
    });

    set_authorization_data();
    ui->buttonAuthorization->setEnabled(true);
    ui->autoLogIn->setChecked(false);
    ui->autoLogIn->hide();
    // Connected after the box has been set, so preparing the dialog cannot trigger a sign-in.
    connect(ui->autoLogIn, &QCheckBox::stateChanged, this, &authorization::on_auto_login_changed);
}

authorization::~authorization()
{
    delete ui;
}

void authorization::read_remembered_sign_in()
{
    orvanta::IniFile settings(settings_file_path());
    settings.beginGroup(group);
    recent_logins = settings.value(QStringLiteral("recent_logins")).toStringList();
    login = settings.value(QStringLiteral("login"), QStringLiteral("doctor")).toString();
    const QVariant legacy = settings.value(legacy_password_key);
    settings.endGroup();

    // A sign-in that does not unprotect (tampered, other user's key) counts
    // as missing.
    const std::optional<QByteArray> stored = orvanta::read_protected_setting(settings_file_path(), group, digest_key);
    // A missing value becomes an empty digest, which the block below may still fill from an older
    // password.
    digest = stored ? QString::fromUtf8(*stored) : QString();

    // A password left in clear by an earlier installation becomes a protected
    // digest at once and leaves the file.
    if (legacy.isValid()) {
        // The old value may itself be protected. If it cannot be unprotected the password is
        // emptied, and no digest is made from it.
        QString password = legacy.toString();
        if (orvanta::looks_protected(password)) {
            const std::optional<QByteArray> clear = orvanta::unprotect(password);
            password = clear ? QString::fromUtf8(*clear) : QString();
        }
        // A digest already stored wins over the old password. The new one is bound to the login
        // read above.
        if (digest.isEmpty() && !password.isEmpty()) {
            digest = password_digest(password, login);
            orvanta::write_protected_setting(settings_file_path(), group, digest_key, digest.toUtf8());
        }
        // Done whatever happened above, so an old value that could not be used leaves the file as
        // well.
        orvanta::IniFile cleanup(settings_file_path());
        cleanup.remove(group + QLatin1Char('/') + legacy_password_key);
    }
}

void authorization::set_authorization_data()
{
    read_remembered_sign_in();
    ui->loginComboBox->clear();
    ui->loginComboBox->addItems(recent_logins);
    ui->loginComboBox->setCurrentText(login);
    ui->editPassword->clear();
    ui->buttonAuthorization->setEnabled(true);
    if (!silent)
        ui->progressAuthorization->setValue(0);
}

// Leaves silent mode without emitting silent_authorization_finished. The flag is cleared first so
// that set_authorization_data() also resets the progress bar.
void authorization::refresh_authorization_data()
{
    // Whatever shows the dialog next runs it in normal mode.
    silent = false;
    silent_timer.stop();
    set_authorization_data();
}

void authorization::silent_authorization()
{
    silent = true;
    read_remembered_sign_in();
    // The zero timer delivers the failure from the event loop, after this call has returned, so
    // the caller is not called back in the middle of its own call.
    if (login.isEmpty() || !is_password_digest(digest)) {
        // Nothing usable remembered: the caller falls back to the dialog.
        QTimer::singleShot(0, this, [this] { end_silent(false); });
        return;
    }
    // Started before the request: an answer arriving during request_login() stops the timer
    // through end_silent(), whereas the opposite order would leave it running afterwards.
    silent_timer.start();
    request_login();
}

// pending must be set before either branch, since on_database_connected() emits verify_user only
// for a waiting login. The first login takes the longer way through initialize_database; later
// ones reuse the connection.
void authorization::request_login()
{
    pending = true;
    if (database_connected)
        on_database_connected();
    else
        emit initialize_database();
}

void authorization::on_buttonAuthorization_clicked()
{
    if (silent)
        return;
    const QString entered_login = ui->loginComboBox->currentText();
    const QString password = ui->editPassword->text();
    if (entered_login.isEmpty() || password.isEmpty()) {
        if (entered_login.isEmpty())
            ui->loginComboBox->animateError();
        if (password.isEmpty())
            ui->editPassword->animateError();
        return;
    }
    // Blocks a second request while this one runs. A failed start-up or a rejected login enables
    // the button again.
    ui->buttonAuthorization->setEnabled(false);
    login = entered_login;
    digest = password_digest(password, entered_login);
    request_login();
}

void authorization::on_database_connected()
{
    // Recorded even when no login waits, so the next request goes straight to verification.
    database_connected = true;
    if (pending)
        emit verify_user(login, digest);
}

void authorization::on_database_failed()
{
    if (!pending)
        return;
    pending = false;
    if (silent) {
        end_silent(false);
        return;
    }
    // The start-up may succeed at the next attempt.
    ui->buttonAuthorization->setEnabled(true);
}

void authorization::on_user_verified(doctor_info info)
{
    if (!pending)
        return; // a late answer to a login that was given up
    pending = false;
    if (!info.is_nobody()) {
        // Set before any signal goes out, so receivers of update_content or
        // silent_authorization_finished already find the new user.
        current_user.set(info);
        remember_sign_in();
        if (silent) {
            end_silent(true);
        } else {
            emit update_content();
            accept();
        }
        return;
    }
    if (!silent)
        ui->buttonAuthorization->setEnabled(true);
    show_warning(nullptr, tr("Ошибка авторизации"), tr("Неверный логин или пароль"));
    // Silent mode ends after the warning call, so the caller hears of the failure once that call
    // has returned.
    if (silent)
        end_silent(false);
}

void authorization::remember_sign_in()
{
    QStringList logins;
    // A new login goes to the front, a known one keeps its place: with a, b remembered, signing in
    // as c gives c, a, b, and signing in as b leaves a, b, as far as the limit allows.
    if (!recent_logins.contains(login))
        logins << login;
    logins << recent_logins.mid(0, max_recent_logins);
    {
        // The inner block ends this object's life before write_protected_setting() works on the
        // same file.
        orvanta::IniFile settings(settings_file_path());
        settings.beginGroup(group);
        settings.setValue(QStringLiteral("recent_logins"), logins);
        settings.setValue(QStringLiteral("login"), login);
        settings.remove(legacy_password_key);
        settings.endGroup();
    }
    orvanta::write_protected_setting(settings_file_path(), group, digest_key, digest.toUtf8());
}

// The timeout, a database failure and the answer can each end a silent attempt; the first one
// clears silent, and later calls return at once. The flags are reset before the emit, so a
// receiver may show the dialog or start another sign-in right away.
void authorization::end_silent(bool verified)
{
    if (!silent)
        return;
    silent_timer.stop();
    pending = false;
    silent = false;
    emit silent_authorization_finished(verified);
}

void authorization::reset_progress(int maximum)
{
    if (silent)
        return;
    ui->progressAuthorization->setValue(0);
    ui->progressAuthorization->setMaximum(maximum);
}

void authorization::set_progress_value(int value)
{
    if (silent)
        return;
    ui->progressAuthorization->setValue(value);
}

void authorization::on_auto_login_changed(int state)
{
    // Unticking is ignored here: neither the setting nor a signal follows from it.
    if (state != Qt::Checked)
        return;
    orvanta::write_ini_value(menu_settings_file_path(), QStringLiteral("Other_settings"), QStringLiteral("auto_login"), true);
    emit setAutoLogin(true);
    // Goes on as if the sign-in button had been clicked, so the typed login and password get the
    // same checks.
    QTimer::singleShot(10, this, &authorization::on_buttonAuthorization_clicked);
}
