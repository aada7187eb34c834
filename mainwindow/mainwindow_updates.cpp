// The window's side of the update check: the answer to its start-up request
// and the hand-over to the update script.

#include "mainwindow.h"

#include "message_presenter.h"
#include "update_program.h"

#include <QFile>
#include <QTimer>

void MainWindow::on_upd_version_recieved(QString ver_name, int ver_num)
{
    if (ver_num < update_program::first_newer_version) {
        // This program is current: a setup program fetched earlier is stale.
        QFile::remove(update_program::installer_path());
        return;
    }
    upd_dialog->set_new_version_text(ver_name);
    if (upd_dialog->exec() == update_program::install_result)
        run_update_installer();
}

void MainWindow::run_update_installer()
{
    // The window closes only once the script runs; otherwise the user is
    // told and keeps working.
    if (update_program::start_update_script() == 0) {
        show_warning(this, tr("Обновление"), tr("Не удалось запустить обновление программы"));
        return;
    }
    // Not translated: the message must reach the user whatever the language.
    toast(QStringLiteral("Программа закроется через 3 сек."));
    QTimer::singleShot(3000, this, &QWidget::close);
}
