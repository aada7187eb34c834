// The window's side of the update check: the answer to its start-up request
// and the hand-over to the update script; and the mail service.

#include "mainwindow.h"

#include "connection_check.h"
#include "message_presenter.h"
#include "post_client.h"
#include "update_hand_over.h"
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
    const UpdateHandOver *earlier = findChild<UpdateHandOver *>(QString(), Qt::FindDirectChildrenOnly);
    if (earlier && earlier->running())
        return;
    // The window closes only once the setup program has passed the script's
    // checks and the script waits for this process to end; otherwise the
    // user is told and keeps working.
    auto *hand_over = new UpdateHandOver(this);
    bool ok = true;
    ok &= bool(connect(hand_over, &UpdateHandOver::ready, this, [this, hand_over] {
        hand_over->deleteLater();
        // Not translated: the message must reach the user whatever the language.
        toast(QStringLiteral("Программа закроется через 3 сек."));
        QTimer::singleShot(3000, this, &QWidget::close);
    }));
    ok &= bool(connect(hand_over, &UpdateHandOver::failed, this, [this, hand_over](const QString &reason) {
        hand_over->deleteLater();
        show_warning(this, tr("Обновление"), tr("Не удалось обновить программу. ") + reason);
    }));
    check_connected(ok, Q_FUNC_INFO);
    hand_over->start();
}

void MainWindow::replace_mail_client(post_client *client)
{
    delete mail_client_;
    mail_client_ = client;
}
