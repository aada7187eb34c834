#include "mainwindow.h"

#include "authorization.h"
#include "globals.h"
#include "message_waiting_widget.h"

#include <QEventLoop>

bool MainWindow::run_start_up_login()
{
    current_user.reset_to_nobody();
    auth_dialog = new authorization;

    bool ok = true;
    ok &= bool(connect(auth_dialog, &authorization::initialize_database, db_worker, &database::initialize_db));
    ok &= bool(connect(auth_dialog, &authorization::verify_user, db_worker, &database::on_verify_user));
    ok &= bool(connect(db_worker, &database::database_connected, auth_dialog, &authorization::on_database_connected));
    ok &= bool(connect(db_worker, &database::user_verified, auth_dialog, &authorization::on_user_verified));
    // A start-up that fails answers nothing else: a login waiting for it ends.
    ok &= bool(connect(db_worker, &database::database_failed, auth_dialog, &authorization::on_database_failed));
    Q_ASSERT(ok);
    Q_UNUSED(ok)

    // The program never runs with nobody logged in: a silent login that is
    // refused, fails or gets no answer falls back to the dialog.
    if (auto_login && wait_for_silent_login())
        return true;

    auth_dialog->refresh_authorization_data();
    auth_dialog->exec();
    return !current_user.get().is_nobody();
}

bool MainWindow::wait_for_silent_login()
{
    QEventLoop loop;
    bool verified = false;
    const QMetaObject::Connection done =
        connect(auth_dialog, &authorization::silent_authorization_finished, &loop, [&](bool result) {
            verified = result;
            loop.quit();
        });
    auth_dialog->silent_authorization();
    if (auth_dialog->is_silent())
        loop.exec();
    disconnect(done);
    return verified && !current_user.get().is_nobody();
}

void MainWindow::connect_db_warnings(database *db)
{
    bool ok = true;
    ok &= bool(connect(db, &database::database_warned, this, &MainWindow::show_warning_message));
    ok &= bool(connect(db, &database::database_failed, this, &MainWindow::show_error_message));
    ok &= bool(connect(db, &database::query_started, waiting_widget, qOverload<>(&MessageWaitingWidget::show)));
    ok &= bool(connect(db, &database::query_finished, waiting_widget, &MessageWaitingWidget::close));
    ok &= bool(connect(db, &database::database_connection_progress_changed, this, &MainWindow::show_progress));
    Q_ASSERT(ok);
    Q_UNUSED(ok)
}

void MainWindow::connect_db_read_slots(database *db)
{
    // Requests whose answers shared by several receivers carry the
    // requester's target; each receiver acts on its own only.
    bool ok = true;
    ok &= bool(connect(this, &MainWindow::getting_update_version, db, &database::get_update_version));
    Q_ASSERT(ok);
    Q_UNUSED(ok)
}

void MainWindow::connect_db_write_slots(database *db)
{
    Q_UNUSED(db)
}

void MainWindow::user_reauthorization()
{
    auth_dialog->refresh_authorization_data();
    auth_dialog->exec();
}

void MainWindow::on_user_deleted(bool succeed)
{
    if (succeed)
        update_content();
}
