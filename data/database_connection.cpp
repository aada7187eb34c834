// Construction, the working connection, its database switches and the
// helpers every request of the worker shares.

#include "database.h"

#include "capture_withdrawals.h"
#include "query_failure_state.h"

#include "database_watchdog.h"
#include "globals.h"
#include "installation_settings.h"
#include "pg_binary.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

const QString database::local_connection_name = QStringLiteral("local_connection");
const QString database::temp_connection_name = QStringLiteral("temp_connection");
const QString database::atlas_database_name = QStringLiteral("Corvessa atlas");
const QString database::main_database_name = QStringLiteral("Corvessa Orvanta");
const QString database::metadata_database_name = QStringLiteral("Corvessa Metadata DB");

database::database(QObject *parent)
    : QObject(parent), watchdog_(std::make_unique<request_watchdog>()),
      withdrawals_(std::make_shared<capture_withdrawals>())
{
    // The types this worker sends across threads; registering twice is harmless.
    qRegisterMetaType<doctor_info>("doctor_info");
    qRegisterMetaType<database::TargetName>("database::TargetName");
    register_capture_meta_types();

    const QString mode = settings_value(QStringLiteral("application_mode"), QStringLiteral("local"),
                                        QStringLiteral("Main")).toString();
    if (mode == QLatin1String("server"))
        app_mode_ = server_mode;
    else if (mode == QLatin1String("local"))
        app_mode_ = local_mode;
    else
        app_mode_ = other_mode;
    company_id_ = settings_value(QStringLiteral("company_id"), QStringLiteral("-1"), QStringLiteral("Installation")).toString();
    server_host_ = settings_value(QStringLiteral("hostname"), QStringLiteral("localhost"), QStringLiteral("Main")).toString();
}

// The registrations stay until the process ends; only our handle goes.
database::~database() = default;

QString &last_query_failure_state()
{
    thread_local QString state;
    return state;
}

bool database::require_connection()
{
    if (connected_) {
        guard_request();
        // Inside a transaction the request has just used the connection; one
        // used a moment ago is taken as it is, and only after a pause is it
        // tried first. A request that fails on a connection gone meanwhile
        // notes the loss, and the next one opens it again.
        const bool recently_used = link_used_.isValid() && link_used_.elapsed() < idle_check_ms_;
        if (in_transaction_ || recently_used || link_answers()) {
            link_used_.start();
            return true;
        }
    }
    // Gone since the last request (a restarted server): opened again before
    // the request runs, which then goes on as if nothing had happened.
    if (link_established_ && restore_link()) {
        guard_request();
        link_used_.start();
        return true;
    }
    warn_no_connection();
    return false;
}

void database::warn_no_connection()
{
    if (giving_up_ && !link_lost_told_) {
        // No outage: the program is closing and stopped waiting for a server
        // that did not answer in time (a locked table, a paused server). Said
        // once for all the requests that were cut.
        if (!give_up_told_) {
            give_up_told_ = true;
            emit database_warned(QStringLiteral("База данных не ответила вовремя"),
                                 QStringLiteral("При закрытии программы база данных не ответила вовремя (сервер занят "
                                                "или не отвечает), и незавершённые запросы к ней прерваны."));
        }
        return;
    }
    emit database_warned(QStringLiteral("Отсутствует подключение к базе данных"),
                         QStringLiteral("Проверьте подключение к интернету и повторите попытку, или обратитесь к "
                                        "системному администратору"));
}

void database::report_query_failure(const QString &phrase, const QSqlError &error)
{
    last_query_failure_state() = error.nativeErrorCode();
    // A connection that went away under the request is told as such, once,
    // not as a fault of the request: the next request opens it again.
    if (!held_reports_ && link_established_ && pg_binary::broken(pg_binary::native_handle(working_connection()))) {
        if (connected_) {
            // The loss first: the window, told of the outage, then says this
            // request's failure as part of it, without a box.
            note_link_lost();
            warn_no_connection();
        }
        return;
    }
    report_failure(QStringLiteral("Ошибка при выполнении запроса"), phrase + error.text());
    if (!held_reports_)
        note_if_link_broken();
}

void database::report_failure(const QString &header, const QString &text)
{
    if (held_reports_)
        held_reports_->append({header, text});
    else
        emit database_failed(header, text);
}

bool database::exec_prepared(QSqlQuery &query, bool prepared)
{
    return prepared && query.exec();
}

bool database::exec_prepared(QSqlQuery &query)
{
    return exec_prepared(query, !query.lastError().isValid());
}

bool database::failed_with(const QSqlQuery &query, const char *sqlstate)
{
    return sqlstate && query.lastError().nativeErrorCode() == QLatin1String(sqlstate);
}

QVariantList database::current_row(const QSqlQuery &query)
{
    return current_row(query, query.record().count());
}

QVariantList database::current_row(const QSqlQuery &query, int count)
{
    QVariantList row;
    row.reserve(count);
    for (int i = 0; i < count; ++i)
        row << query.value(i);
    return row;
}

QVariant database::number_value(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? QVariant(value) : QVariant(text);
}

QSqlError database::input_error(const QString &text)
{
    return QSqlError(QString(), text, QSqlError::StatementError);
}

QSqlDatabase &database::working_connection()
{
    // Registering the name again would disable every model already built on
    // the old handle, so a worker registers it once and then only reopens it.
    if (!db_.isValid())
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), local_connection_name);
    return db_;
}

bool database::switch_working_database(const QString &name)
{
    QSqlDatabase &db = working_connection();
    // The watchdog never shuts down a socket that is no longer the request's.
    watchdog_->disarm();
    if (db.isOpen())
        db.close();
    db.setDatabaseName(name);
    if (!open_working_connection())
        return false;
    guard_request();
    return true;
}

bool database::open_working_connection()
{
    QSqlDatabase &db = working_connection();
    const int attempts = qMax(1, installation::connect_timeout_seconds / connect_attempt_seconds);
    // Past the close's deadline no connection is opened.
    for (int attempt = 0; attempt < attempts && !giving_up_; ++attempt) {
        QElapsedTimer took;
        took.start();
        if (db.open())
            return true;
        // A refusal (no server listening, a wrong password, no such
        // database) comes at once and stands; only an attempt that ran out
        // of time, the server silent, is made again. libpq counts its
        // timeout in whole seconds, so a timed-out attempt took at least one.
        if (took.elapsed() < 900)
            return false;
    }
    return false;
}

void database::report_connect_failure(const QString &header)
{
    // Cut short by the close (or never tried past its deadline), with no
    // reason of the server's: said once, as for the other requests cut.
    if (giving_up_) {
        warn_no_connection();
        return;
    }
    emit database_failed(header, QStringLiteral("Ошибка при подключении: ") + db_.lastError().text());
}

bool database::open_atlas()
{
    connected_ = switch_working_database(atlas_database_name);
    if (!connected_) {
        report_connect_failure(QStringLiteral("Не удалось подключиться к базе данных Corvessa atlas"));
        db_.close();
    }
    return connected_;
}

bool database::open_orvanta_DB()
{
    connected_ = switch_working_database(main_database_name);
    if (!connected_) {
        report_connect_failure(QStringLiteral("Не удалось подключиться к базе данных Corvessa Orvanta"));
        db_.close();
    }
    return connected_;
}

QSqlDatabase database::register_temp_connection()
{
    return QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), temp_connection_name);
}

void database::release_temp_connection(QSqlDatabase &db)
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

bool database::open_server_database(QSqlDatabase &db, const QString &database_name, QString &host)
{
    if (host == QLatin1String("default"))
        host = server_host_;
    installation::apply(db, installation::remote_server(host));
    db.setDatabaseName(database_name);
    return db.open();
}
