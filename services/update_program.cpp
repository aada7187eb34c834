/*
 * Drives the update dialog and, through static functions, the files and the script behind it. A
 * click on the update button starts one transfer; its end starts a second one for the checksum,
 * and the end of that closes the dialog with install_result. The dialog and the script share files
 * at paths derived from installer_path(), so the static functions work without a dialog. The
 * script's integer codes become text in failure_text(), for a refused check as well as for a
 * failure report left behind.
 */
#include "update_program.h"
#include "ui_update_program.h"

#include "connection_check.h"
#include "data_folder.h"
#include "downloader.h"
#include "frameless_window_manager.h"
#include "globals.h"
#include "installation_settings.h"
#include "process_launcher.h"

#include <QFile>
#include <QFileInfo>

update_program::update_program(QWidget *parent)
    : QDialog(parent), ui(new Ui::update_program), file_loader(new downloader(this)), setup_url(default_setup_url())
{
    // Must come first: the frame below is given widgets that exist only once the form is set up.
    ui->setupUi(this);
    frame = new FramelessWindowManager(this);
    frame->setContentWidget(ui->widgetInterface, false, true);
    frame->setCaptionWidget(ui->widgetCaption, 1);
    frame->setWindowTitle(tr("Обновление Orvanta"));

    setResult(0);
    check_connected(connect(file_loader, &downloader::loadProgress, this, &update_program::on_load_progress), Q_FUNC_INFO);
    check_connected(connect(file_loader, &downloader::finished, this, &update_program::on_load_finished), Q_FUNC_INFO);
    ui->enableUpdCb->setChecked(settings_value(QStringLiteral("update_enabled"), true, QStringLiteral("Other_settings")).toBool());
}

update_program::~update_program()
{
    // The generated form class is no QObject and has no parent, so it has to be deleted by hand.
    delete ui;
}

QString update_program::installer_path()
{
    return data_folder_path + QStringLiteral("/updates/update_installer.exe");
}

QString update_program::checksum_path()
{
    return installer_path() + QStringLiteral(".sha256");
}

QString update_program::update_script_path()
{
    return orvanta::program_file(QStringLiteral("updates/perform_update.sh"));
}

QUrl update_program::default_setup_url()
{
    const QString host = installation::update_host();
    if (host.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host);
    url.setPath(QStringLiteral("/updates/Orvanta-setup.exe"));
    return url;
}

// A partial file beside the installer means a transfer has not finished, so even a full-looking
// installer is then refused.
bool update_program::installer_complete()
{
    const QFileInfo installer(installer_path());
    return installer.isFile() && installer.size() > 0 && !QFileInfo::exists(downloader::partial_path(installer_path()));
}

qint64 update_program::start_update_script(qint64 wait_for_pid)
{
    // A missing, empty or unfinished download is never handed on.
    if (!installer_complete())
        return 0;
    QStringList arguments;
    if (wait_for_pid > 0)
        arguments << QStringLiteral("--wait-pid") << QString::number(wait_for_pid);
    // Added after the optional pair, which keeps the path last: "--wait-pid 4711 <path>" with an
    // id, just "<path>" without one.
    arguments << installer_path();
    return ProcessLauncher::instance().start_detached(update_script_path(), arguments, data_folder_path);
}

int update_program::check_update_script()
{
    // Answered without running the script; failure_text() turns this 3 into the missing-or-empty
    // message.
    if (!installer_complete())
        return 3;
    return ProcessLauncher::instance().run(update_script_path(), {QStringLiteral("--check"), installer_path()},
                                           check_timeout_ms);
}

// Besides the script's codes this takes -1, which callers pass when the script did not start or
// its report held no number. A code without a case of its own is shown as a number, so 9 ends in
// "(код 9)".
QString update_program::failure_text(int code)
{
    switch (code) {
    case 3:
        return tr("Файл обновления отсутствует или пуст.");
    case 4:
        return tr("Загрузка обновления не завершена.");
    case 5:
        return tr("Файл обновления повреждён: его контрольная сумма не совпадает с указанной на сервере.");
    case 6:
        return tr("Программа не завершилась вовремя, обновление не установлено.");
    case -1:
        return tr("Сценарий обновления не запустился или не завершил проверку.");
    default:
        return tr("Установка обновления завершилась с ошибкой (код %1).").arg(code);
    }
}

QString update_program::failure_report_path()
{
    return installer_path() + QStringLiteral(".failed");
}

QString update_program::take_failure_report()
{
    QFile report(failure_report_path());
    if (!report.open(QIODevice::ReadOnly))
        return QString();
    bool ok = false;
    // At most 16 bytes are read and trimmed: "5\n" gives 5 and the checksum message, while an
    // empty or non-numeric report leaves ok false and is shown as -1.
    const int code = report.read(16).trimmed().toInt(&ok);
    report.close();
    report.remove();
    return tr("Обновление программы не установлено. ") + failure_text(ok ? code : -1);
}

void update_program::set_info(const QString &text, bool update_offered)
{
    ui->labelInfo->setText(text);
    ui->buttonUpdate->setEnabled(update_offered);
    // Read again on each call because the dialog is reused and the setting may have changed since
    // it was built.
    ui->enableUpdCb->setChecked(settings_value(QStringLiteral("update_enabled"), true, QStringLiteral("Other_settings")).toBool());
}

void update_program::set_new_version_text(const QString &ver_name)
{
    set_info(tr("Обнаружена новая версия программы Orvanta (v. ") + ver_name +
                 tr("). Вы хотите продолжить и обновить приложение?"),
             true);
}

void update_program::set_latest_version_text()
{
    set_info(tr("Вы используете последнюю версию Orvanta "), false);
}

void update_program::set_server_unavailable_text()
{
    // Without an update server in the installation's settings there is no
    // connection to blame: the doctor is told what is missing instead.
    if (installation::update_host().isEmpty())
        set_info(tr("Не удалось получить информацию об обновлениях Orvanta. Сервер обновлений не задан в настройках "
                    "установки."),
                 false);
    else
        set_no_connection_text();
}

void update_program::set_no_connection_text()
{
    set_info(tr("Не удалось получить информацию об обновлениях Orvanta. Отсутствует связь с сервером."), false);
}

void update_program::on_buttonUpdate_clicked()
{
    // A setup program left from an earlier run may be stale or unfinished:
    // it is fetched again, never installed as it is.
    QFile::remove(installer_path());
    // A server that offers no checksum leaves no new file, so an old one would otherwise stay
    // beside the new setup program and not match it.
    QFile::remove(checksum_path());
    // The next finished() must count as the setup program's, or its checksum would not be
    // requested.
    fetching_checksum = false;
    ui->buttonUpdate->setEnabled(false);
    ui->enableUpdCb->setEnabled(false);
    // The setup file cannot be made or no server is set: the dialog stays
    // with both disabled until it is cancelled.
    orvanta::ensure_private_folder(QFileInfo(installer_path()).absolutePath());
    file_loader->get(setup_url, installer_path());
}

void update_program::on_load_progress(qlonglong bytesRecieved, qlonglong bytesTotal)
{
    // The checksum's own few bytes would otherwise reset a bar that already shows the setup
    // program as loaded.
    if (fetching_checksum)
        return;
    // The maximum first: a value beyond the old maximum would be dropped.
    if (bytesTotal > 0)
        ui->progressUpdate->setMaximum(static_cast<int>(qMin<qlonglong>(bytesTotal, INT_MAX)));
    // The bar counts in int, so both values are capped: at 3000000000 bytes of 4000000000 each
    // becomes 2147483647 and the bar shows full early. An unknown total leaves the old maximum in
    // place.
    ui->progressUpdate->setValue(static_cast<int>(qMin<qlonglong>(bytesRecieved, INT_MAX)));
}

// Called at the end of each transfer. The first call requests the checksum and returns with the
// dialog still open; the second finds fetching_checksum set, skips that block and finishes.
// Success is judged by the installer's presence alone, so a failed checksum transfer does not stop
// the update.
void update_program::on_load_finished()
{
    // After the setup program, its checksum, when the server offers one
    // beside it; a server without one answers with an error and leaves no
    // file, and the update script then goes without the check.
    if (!fetching_checksum && QFileInfo::exists(installer_path()) && setup_url.isValid()) {
        QUrl checksum_url = setup_url;
        // Only the path changes, so scheme and host stay those of the setup program:
        // "/updates/Orvanta-setup.exe" becomes "/updates/Orvanta-setup.exe.sha256".
        checksum_url.setPath(setup_url.path() + QStringLiteral(".sha256"));
        // When the request cannot be started, the flag stays false and the code below finishes at
        // once without a checksum.
        fetching_checksum = file_loader->get(checksum_url, checksum_path());
        if (fetching_checksum)
            return;
    }
    fetching_checksum = false;
    ui->progressUpdate->setValue(ui->progressUpdate->maximum());
    // A transfer that failed left no file: nothing to install then.
    if (QFileInfo::exists(installer_path())) {
        done(install_result);
        return;
    }
    // Goes through set_info(), which also leaves the update button disabled until the owner sets
    // an offering text again.
    set_no_connection_text();
    ui->enableUpdCb->setEnabled(true);
    ui->progressUpdate->setMaximum(100);
    ui->progressUpdate->setValue(0);
}

void update_program::on_buttonCancel_clicked()
{
    file_loader->cancel();
    fetching_checksum = false;
    reject();
    // The dialog is only hidden by reject() and will be shown again, so the bar and the checkbox
    // are put back for the next run.
    ui->progressUpdate->setMaximum(100);
    ui->progressUpdate->setValue(0);
    ui->enableUpdCb->setEnabled(true);
}

void update_program::on_enableUpdCb_clicked()
{
    // Nothing is stored here; the choice leaves the dialog through this signal only.
    emit auto_update_value_changed(ui->enableUpdCb->isChecked());
}
