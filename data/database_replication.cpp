// The station's identity in the clinic's replication set (node number, node
// ids, sequence restarts), its registration and initial-load request on the
// central server, the server connection check and the update version query.

#include "database.h"

#include "globals.h"
#include "installation_settings.h"
#include "process_launcher.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString statement_failed = QStringLiteral("Ошибка при выполнении запроса");

// Company id "12" gives "Orvanta_12 DB". The text goes to setDatabaseName and not into SQL, so it
// carries no quotes.
QString company_database(const QString &company_id)
{
    return QStringLiteral("Orvanta_") + company_id + QStringLiteral(" DB");
}

} // namespace

// Pads to three digits: node 7 gives "007" and so the node id atlas_007. Three is a minimum width,
// so 1234 stays "1234".
QString database::node_number_text() const
{
    return QStringLiteral("%1").arg(node_number_, 3, 10, QLatin1Char('0'));
}

// Moves a sequence just past the highest id in its table, because rows inserted with explicit ids
// do not advance it. With by_node only rows whose src is this station's number count, since other
// nodes may use the same ids under their own src.
bool database::restart_sequence(const QString &sequence, const QString &table, bool by_node)
{
    // Table and sequence names come only from the constants of the callers.
    QSqlQuery query(working_connection());
    bool prepared = false;
    if (by_node) {
        prepared = query.prepare(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM ") + table +
                                 QStringLiteral(" WHERE src = :src"));
        query.bindValue(QStringLiteral(":src"), node_number_);
    } else {
        prepared = query.prepare(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM ") + table);
    }
    if (!exec_prepared(query, prepared) || !query.next()) {
        emit database_failed(statement_failed, QStringLiteral("Не удалось получить максимальное значение ID таблицы ") +
                                                   table + QStringLiteral(": ") + query.lastError().text());
        return false;
    }
    // COALESCE turns the NULL maximum of an empty table into 0, so numbering starts at 1; a
    // highest id of 41 gives 42.
    const qlonglong next_id = query.value(0).toLongLong() + 1;
    query.finish();

    // The next nextval() gives next_id, as a restart of the sequence would.
    prepared = query.prepare(QStringLiteral("SELECT setval(CAST(:sequence AS regclass), :next_id, false)"));
    query.bindValue(QStringLiteral(":sequence"), sequence);
    query.bindValue(QStringLiteral(":next_id"), next_id);
    if (!exec_prepared(query, prepared)) {
        emit database_failed(statement_failed, QStringLiteral("Не удалось перезапустить последовательность ") + sequence +
                                                   QStringLiteral(": ") + query.lastError().text());
        return false;
    }
    return true;
}

// Looks for this station in sym_node of the atlas database and, in server mode, in the company
// database as well; then both rows are required. A failed connection or query gives the same false
// as a missing row.
bool database::check_node_registration(bool server_mode_requested)
{
    QSqlDatabase remote = register_temp_connection();
    // Set inside the block below, whose end destroys the queries before the connection is
    // released; Qt expects no live query on a connection being removed.
    bool registered = false;
    {
        QString host = server_host_;
        if (open_server_database(remote, atlas_database_name, host)) {
            QSqlQuery query(remote);
            const bool query_prepared =
                query.prepare(QStringLiteral("SELECT node_id FROM sym_node WHERE node_id = :node_id"));
            query.bindValue(QStringLiteral(":node_id"), QStringLiteral("atlas_") + node_number_text());
            registered = exec_prepared(query, query_prepared) && query.next();
            query.finish();
            query.clear();
            if (registered && server_mode_requested) {
                // Back to false first, so that a company id of "-1", a failed open or a missing
                // company row all end as not registered.
                registered = false;
                if (company_id_ != QLatin1String("-1")) {
                    // A new database name takes effect only at the next open, so the connection is
                    // closed, renamed and reopened.
                    remote.close();
                    remote.setDatabaseName(company_database(company_id_));
                    if (remote.open()) {
                        QSqlQuery company(remote);
                        const bool company_prepared =
                            company.prepare(QStringLiteral("SELECT node_id FROM sym_node WHERE node_id = :node_id"));
                        company.bindValue(QStringLiteral(":node_id"), QStringLiteral("orvanta_") + node_number_text());
                        registered = exec_prepared(company, company_prepared) && company.next();
                    }
                }
            }
        }
    }
    release_temp_connection(remote);
    return registered;
}

// Files a reload request with this station as target, then in server mode a second one in the
// company database. False can also mean that the atlas request was stored and only the company one
// was not.
bool database::request_initial_load(bool server_mode_requested)
{
    // One text serves both databases. In SymmetricDS, 'ALL' as trigger and router asks for the
    // whole configured set of tables.
    const QString insert = QStringLiteral(
        "INSERT INTO sym_table_reload_request (target_node_id, source_node_id, trigger_id, router_id, create_time, "
        "last_update_time) values (:node_id, :server_id, 'ALL', 'ALL', current_timestamp, current_timestamp)");
    QSqlDatabase remote = register_temp_connection();
    bool filed = false;
    {
        QString host = server_host_;
        if (open_server_database(remote, atlas_database_name, host)) {
            QSqlQuery query(remote);
            const bool query_prepared = query.prepare(insert);
            query.bindValue(QStringLiteral(":node_id"), QStringLiteral("atlas_") + node_number_text());
            query.bindValue(QStringLiteral(":server_id"), QStringLiteral("atlas_000"));
            filed = exec_prepared(query, query_prepared);
            query.clear();
            if (filed && server_mode_requested) {
                filed = false;
                if (company_id_ != QLatin1String("-1")) {
                    remote.close();
                    remote.setDatabaseName(company_database(company_id_));
                    if (remote.open()) {
                        QSqlQuery company(remote);
                        const bool company_prepared = company.prepare(insert);
                        company.bindValue(QStringLiteral(":node_id"), QStringLiteral("orvanta_") + node_number_text());
                        // For company "12" the source is "orvanta_12_000", while the target for
                        // node 7 is "orvanta_007": only the server id carries the company.
                        company.bindValue(QStringLiteral(":server_id"),
                                          QStringLiteral("orvanta_") + company_id_ + QStringLiteral("_000"));
                        filed = exec_prepared(company, company_prepared);
                    }
                }
            }
        }
    }
    release_temp_connection(remote);
    // Written only when each request this call had to make was stored; a partial result leaves the
    // setting untouched.
    if (filed)
        set_settings_value(QStringLiteral("reload_requested"), true, QStringLiteral("Main"));
    return filed;
}

// Opens a connection and releases it without running a query. The answer goes out both as a signal
// and as the return value.
bool database::check_server_connection()
{
    QSqlDatabase remote = register_temp_connection();
    QString host = server_host_;
    const bool reachable = open_server_database(remote, QString(), host);
    release_temp_connection(remote);
    emit server_connection_checked(reachable);
    return reachable;
}

bool database::ping_host(const QString &host)
{
    // A host is handed to ping as one argument; one that looks like an option
    // is refused rather than passed on.
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        return false;
    QByteArray output;
    ProcessLauncher::instance().run(QStringLiteral("ping"),
                                    {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("2"), host},
                                    5000, &output);
    // Success is read from the output: an echo reply line carries a ttl field, and a lost packet
    // produces no such line.
    return QString::fromLocal8Bit(output).contains(QLatin1String("ttl"), Qt::CaseInsensitive);
}

// Reports the highest version_num through a signal, with query_started and query_finished around
// the work on every path. An empty updates table returns false but does not count as an
// unavailable server.
bool database::get_update_version()
{
    emit query_started();
    QSqlDatabase remote = register_temp_connection();
    bool answered = false;
    bool reachable = false;
    {
        QString host = installation::update_host();
        // The ping comes first, so no database connection is tried on a host that does not answer.
        if (ping_host(host) && open_server_database(remote, metadata_database_name, host)) {
            QSqlQuery query(remote);
            const bool prepared = query.prepare(QStringLiteral("SELECT version_num, version_name FROM updates WHERE "
                                                               "version_num = (SELECT MAX(version_num) FROM updates)"));
            if (exec_prepared(query, prepared)) {
                reachable = true;
                if (query.next()) {
                    answered = true;
                    emit update_version_recieved(query.value(1).toString(), query.value(0).toInt());
                }
            }
        }
    }
    release_temp_connection(remote);
    if (!reachable)
        emit update_server_unavailable();
    emit query_finished();
    return answered;
}
