/*
 * Fills the about box with version, build date and vendor contacts, and runs the update question
 * asked from it. The button records the request and emits a signal; the answer comes back later
 * through one of two handlers, which show the shared update dialog. Both handlers stay idle until
 * the button has been pressed once, and the flag is not reset afterwards.
 */
#include "about_program.h"
#include "ui_about_program.h"

#include "frameless_window_manager.h"
#include "globals.h"
#include "update_program.h"

#include <QDate>
#include <QLocale>

const QString about_program::program_version = QStringLiteral("3.3.4");

about_program::about_program(update_program *update_dialog, QWidget *parent)
    : QDialog(parent), ui(new Ui::about_program), update_dialog(update_dialog)
{
    ui->setupUi(this);
    frame = new FramelessWindowManager(this);
    frame->setContentWidget(ui->widgetInterface, false, true);
    frame->setCaptionWidget(ui->widgetCaption, 1);
    frame->setWindowTitle(tr("О программе") + QStringLiteral(" Orvanta"));

    ui->labelVersion->setText(tr("Версия программы") + QStringLiteral(": Orvanta ") + program_version);
    ui->labelBuild->setText(tr("Дата сборки: ") + build_date_text(QStringLiteral(__DATE__)));

    // The vendor's contacts are deployment data of the installation.
    const QString group = QStringLiteral("Installation");
    ui->labelPhone->setText(settings_value(QStringLiteral("vendor_phone"), QString(), group).toString());
    const QString link = settings_value(QStringLiteral("vendor_link"), QString(), group).toString();
    // The link lands both in the attribute and in the visible text, hence the escaping: a quote or
    // an ampersand in the setting would otherwise break the markup.
    ui->labelLink->setText(link.isEmpty() ? QString()
                                          : QStringLiteral("<a href=\"%1\">%1</a>").arg(link.toHtmlEscaped()));
}

about_program::~about_program()
{
    delete ui;
}

QString about_program::build_date_text(const QString &compiler_date)
{
    // The C locale reads English month names whatever the user's language. Days below ten are
    // padded with a blank, so "Jul  7 2024" is first squeezed to "Jul 7 2024" and comes out as
    // "07.07.2024".
    const QDate date = QLocale::c().toDate(compiler_date.simplified(), QStringLiteral("MMM d yyyy"));
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

void about_program::on_updButton_clicked()
{
    // Set before the signal: a directly connected receiver may answer inside the emit, and that
    // answer would otherwise be ignored.
    update_request = true;
    emit getting_upd_info();
}

void about_program::on_upd_info_recieved(QString ver_name, int ver_num)
{
    // An answer while the update dialog is already up (the start-up check's
    // and this dialog's crossing) leaves the one shown alone.
    if (!update_request || !update_dialog || update_dialog->isVisible())
        return;
    if (ver_num >= update_program::first_newer_version)
        update_dialog->set_new_version_text(ver_name);
    else
        update_dialog->set_latest_version_text();
    // exec blocks here while events keep running, so another answer can arrive meanwhile; the
    // visibility check above turns it away.
    if (update_dialog->exec() == update_program::install_result) {
        emit requesting_update_installation();
        close();
    }
}

void about_program::on_upd_server_unavailable()
{
    if (!update_request || !update_dialog || update_dialog->isVisible())
        return;
    update_dialog->set_server_unavailable_text();
    update_dialog->exec();
}
