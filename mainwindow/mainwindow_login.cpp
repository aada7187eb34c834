#include "mainwindow.h"
#include "patients_page.h"

#include "authorization.h"
#include "connection_check.h"
#include "globals.h"
#include "message_waiting_widget.h"
#include "save_delete_progress_widget.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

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
    check_connected(ok, Q_FUNC_INFO);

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
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::connect_db_read_slots(database *db)
{
    // Requests whose answers are shared by several receivers carry the
    // requester's target; each receiver acts on its own only.
    connect_dialogs_read_slots(db);
    bool ok = true;
    ok &= bool(connect(this, &MainWindow::getting_combined_serie_img, db, &database::get_combined_serie_img));
    ok &= bool(connect(this, &MainWindow::getting_img, db, &database::get_img));
    // Each answer goes to the page or list that asked for its target.
    ok &= bool(connect(db, &database::img_got, this, [this](bool result, database::TargetName target) {
        picture_requests.deliver(target, result);
    }));
    // Every number a series holds, stored or still in the outbox, stays its
    // own: the next series takes one above all of them. A report counts only
    // the stored series, so it never lowers the count, nor renumbers the
    // series being taken.
    ok &= bool(
        connect(db, &database::setting_serie_id, this, [this](int number) { session.note_serie_in_use(number); }));
    ok &= bool(connect(&outbox_gallery_, &OutboxGallery::serie_in_use, this,
                       [this](int number) { session.note_serie_in_use(number); }));
    // Noted in the worker's thread as it answers, before the answer waits in
    // the window's queue.
    const auto note = [this](bool, QObject *model) { model_handoffs.note(model); };
    ok &= bool(connect(db, &database::table_patients_filled, this, note, Qt::DirectConnection));
    ok &= bool(connect(db, &database::table_acts_filled, this, note, Qt::DirectConnection));
    ok &= bool(connect(db, &database::table_atlas_filled, this, note, Qt::DirectConnection));
    ok &= bool(connect(this, &MainWindow::getting_update_version, db, &database::get_update_version));
    ok &= bool(connect(db, &database::update_version_recieved, this, &MainWindow::on_upd_version_recieved));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::connect_db_write_slots(database *db)
{
    connect_dialogs_write_slots(db);
    bool ok = true;
    ok &= bool(connect(db, &database::delete_doctor_result, this, &MainWindow::on_user_deleted));
    ok &= bool(connect(db, &database::delete_progress_changed, delete_progress,
                       &SaveDeleteProgressWidget::setProgressValue));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::user_reauthorization()
{
    auth_dialog->refresh_authorization_data();
    run_login_on_top();
}

void MainWindow::run_login_on_top()
{
    // A later login is asked for from an open dialog (the settings dialog)
    // or from this window. The window manager keeps a dialog over the window
    // it belongs to; one without that tie may come up behind the dialog that
    // asked, and the screen looks frozen until Escape.
    QWidget *asking = QApplication::activeModalWidget();
    if (!asking || asking == auth_dialog)
        asking = QApplication::activeWindow();
    if (!asking || asking == auth_dialog)
        asking = this;
    auth_dialog->winId(); // its window handle, before it is shown
    if (QWindow *handle = auth_dialog->windowHandle())
        handle->setTransientParent(asking->window()->windowHandle());
    QTimer::singleShot(0, auth_dialog, [dialog = auth_dialog] {
        dialog->raise();
        dialog->activateWindow();
    });
    auth_dialog->exec();
}

void MainWindow::on_user_deleted(bool succeed)
{
    if (!succeed)
        return;
    media_gallery_.update_media_data();
    patients_page_->update_tablePatients();
    patients_page_->update_tableActs();
}
