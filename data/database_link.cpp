// A working connection that went away (a stopped or restarted server) is
// noticed and opened again by the worker itself: on the next request and on
// a timer with growing pauses. Everything here runs in the worker's thread,
// so a server that is slow to answer never holds the GUI.

#include "database.h"

#include "connection_check.h"
#include "database_watchdog.h"
#include "installation_settings.h"
#include "pg_binary.h"

#include <QAbstractEventDispatcher>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <libpq-fe.h>

void database::set_reconnect_delays(int first_ms, int longest_ms)
{
    reconnect_first_ms_ = qMax(1, first_ms);
    reconnect_longest_ms_ = qMax(reconnect_first_ms_, longest_ms);
    reconnect_delay_ms_ = reconnect_first_ms_;
}

void database::set_request_deadlines(int statement_timeout, int stall_ms)
{
    statement_timeout_ms_ = qMax(0, statement_timeout);
    watchdog_->set_limits(stall_ms, request_watchdog::default_probe_timeout_s);
    // Taken by the next opening of the working connection.
    if (db_.isValid())
        installation::apply(db_, {local_host_, local_port_, local_user_, local_password_}, statement_timeout_ms_,
                            connect_attempt_seconds);
    // And by the open one at once: the next request is bounded by the new
    // deadline, not only those after a reconnect.
    pg_conn *conn = pg_binary::native_handle(working_connection());
    if (!connected_ || in_transaction_ || !conn || PQstatus(conn) != CONNECTION_OK)
        return;
    const pg_binary::result set = pg_binary::exec(conn, "SELECT set_config('statement_timeout', $1, false)",
                                                  {pg_binary::text(QString::number(statement_timeout_ms_))});
    if (!set.ok())
        qWarning("The statement timeout waits for the next connection: %s", qUtf8Printable(set.error().text()));
}

void database::give_up_requests_after(int limit_ms)
{
    giving_up_ = true;
    watchdog_->give_up_after(limit_ms);
}

void database::set_idle_check_ms(int idle_ms)
{
    idle_check_ms_ = qMax(0, idle_ms);
}

void database::guard_request()
{
    if (!idle_hook_set_) {
        // The worker's thread goes idle once its requests are done.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
            request_watchdog *watchdog = watchdog_.get();
            check_connected(connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                    [watchdog] { watchdog->disarm(); }, Qt::DirectConnection),
                            Q_FUNC_INFO);
            idle_hook_set_ = true;
        }
    }
    pg_conn *conn = pg_binary::native_handle(working_connection());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        watchdog_->disarm();
        return;
    }
    watchdog_->arm(PQsocket(conn), working_connection().hostName().toUtf8(), working_connection().port());
}

bool database::link_answers()
{
    ++link_checks_;
    return pg_binary::answers(pg_binary::native_handle(working_connection()));
}

void database::note_if_link_broken()
{
    if (!link_established_ || !connected_)
        return;
    if (pg_binary::broken(pg_binary::native_handle(working_connection())))
        note_link_lost();
}

bool database::restore_link()
{
    // Past the close's deadline nothing waits for a new connection (a
    // paused server would hold it for the connect timeout).
    if (giving_up_) {
        connected_ = false;
        return false;
    }
    QSqlDatabase &db = working_connection();
    watchdog_->disarm();
    db.close();
    in_transaction_ = false;
    // A request on the atlas switches there and back by itself; the
    // connection rests on the main database.
    db.setDatabaseName(main_database_name);
    connected_ = open_working_connection();
    if (!connected_) {
        db.close();
        note_link_lost();
        return false;
    }
    if (reconnect_timer_)
        reconnect_timer_->stop();
    reconnect_delay_ms_ = reconnect_first_ms_;
    link_used_.start();
    if (link_lost_told_) {
        link_lost_told_ = false;
        emit connection_restored();
    }
    return true;
}

void database::note_link_lost()
{
    connected_ = false;
    // Cut by the close, which stopped waiting for the server: no outage to
    // tell or to reconnect after.
    if (giving_up_)
        return;
    if (!reconnect_timer_) {
        // Created here, in the worker's thread, where it runs.
        reconnect_timer_ = new QTimer(this);
        reconnect_timer_->setSingleShot(true);
        bool ok = bool(connect(reconnect_timer_, &QTimer::timeout, this, &database::on_reconnect_timer));
        // Stopped in this thread as it ends: the worker itself is deleted
        // from the GUI thread, where a running timer cannot be stopped.
        QTimer *timer = reconnect_timer_;
        ok &= bool(connect(thread(), &QThread::finished, timer, [timer] { timer->stop(); }, Qt::DirectConnection));
        check_connected(ok, Q_FUNC_INFO);
    }
    if (!reconnect_timer_->isActive())
        reconnect_timer_->start(reconnect_delay_ms_);
    if (!link_lost_told_) {
        link_lost_told_ = true;
        emit connection_lost();
    }
}

void database::on_reconnect_timer()
{
    if (connected_) {
        guard_request();
        if (link_answers())
            return;
    }
    // The pause before the attempt after this one.
    reconnect_delay_ms_ = qMin(reconnect_delay_ms_ * 2, reconnect_longest_ms_);
    restore_link();
}

bool database::take_found_key(const pg_binary::result &match, int &id, int &src, bool &found)
{
    found = false;
    if (!match.ok()) {
        report_query_failure(QStringLiteral("Не удалось добавить новое изображение: "), match.error());
        return false;
    }
    if (match.rows() > 0) {
        found = true;
        id = int(match.integer(0, 0));
        src = int(match.integer(0, 1));
    }
    return true;
}
