// The start-up sequence: connect to the local server, create whatever is
// missing of the two databases, restart the station's sequences, seed, and
// check the station's registration with the replication server. Every step
// is idempotent, so the same sequence runs at every start.

#include "database.h"

#include "database_schema.h"
#include "database_watchdog.h"
#include "globals.h"
#include "installation_settings.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// PostgreSQL's SQLSTATE for a duplicate database. CREATE DATABASE has no IF NOT EXISTS, so from
// the second start on this error is the normal outcome.
const char *const db_exists = "42P04";
// Duplicate object, the answer to CREATE TYPE for an enum type that exists.
const char *const object_exists = "42710";
// Duplicate relation; it covers tables and sequences alike, as PostgreSQL keeps both in one
// namespace.
const char *const relation_exists = "42P07";

const QString atlas_failure = QStringLiteral("Не удалось создать базу данных Corvessa atlas: ");
const QString main_failure = QStringLiteral("Не удалось создать базу данных Corvessa Orvanta: ");

} // namespace

// The local server's settings are copied into the members first, because connect_and_prepare
// builds the connection from them.
bool database::initialize_db()
{
    const installation::endpoint local = installation::local_server();
    local_host_ = local.host;
    local_port_ = local.port;
    local_user_ = local.user;
    local_password_ = local.password;

    connected_ = connect_and_prepare();
    if (connected_) {
        // Set only after a complete start. reach_server_quietly in database_captures.cpp tries to
        // restore a lost link only when this is true.
        link_established_ = true;
        emit database_connected();
    } else {
        emit database_failed(QStringLiteral("Не удалось подключиться к базе данных"),
                             QStringLiteral("Ошибка при подключении: ") + working_connection().lastError().text());
        // Closed only after the error text has been read from the connection for the message.
        working_connection().close();
    }
    return connected_;
}

// Step 1 has to be reported first and once, as it carries the maximum. Another step or schema
// entry raises the number of reports, so progress_steps must be kept in line with them.
void database::report_progress(const QString &caption, int step)
{
    // The first report announces how many steps follow; later ones leave the
    // maximum unchanged (0).
    emit database_connection_progress_changed(caption, step, step == 1 ? progress_steps : 0);
}

// The step -1 with an empty caption marks the end of the sequence, whether it succeeded or failed.
void database::end_progress()
{
    emit database_connection_progress_changed(QString(), -1, 0);
}

// Runs one schema statement and counts the tolerated SQLSTATE as success, which is what makes a
// repeated start possible. On any other error it reports the failure and ends the progress itself,
// so callers only return false.
bool database::exec_schema(const QString &statement, const char *tolerated, const QString &failure_phrase)
{
    QSqlQuery query(working_connection());
    if (query.exec(statement) || failed_with(query, tolerated))
        return true;
    report_query_failure(failure_phrase, query.lastError());
    end_progress();
    return false;
}

// False means that the connection, the preparation of a database or the request for the initial
// load failed, and initialize_db then closes the connection. A true result does not imply that the
// node is registered.
bool database::connect_and_prepare()
{
    QSqlDatabase &db = working_connection();
    // Disarmed before the connection is closed and set up anew underneath it.
    watchdog_->disarm();
    // Qt applies changed connection settings only at the next open, so an open connection is
    // closed first.
    if (db.isOpen())
        db.close();
    installation::apply(db, {local_host_, local_port_, local_user_, local_password_}, statement_timeout_ms_,
                        connect_attempt_seconds);
    // On a first start neither database of the program exists yet, so the connection is opened
    // without naming one of them.
    db.setDatabaseName(QString());
    if (!open_working_connection())
        return false;
    guard_request();

    // Passed by reference through both preparations, so the main database continues the count
    // where the atlas stopped.
    int step = 0;
    if (!prepare_atlas_database(step))
        return false;
    if (!prepare_main_database(step))
        return false;

    // A station in local mode takes no part in replication, so it is ready once both databases
    // are.
    if (app_mode_ == local_mode) {
        end_progress();
        return true;
    }

    const bool server = app_mode_ == server_mode;
    // A negative answer does not fail the start: the databases are ready, and only the request for
    // the initial load is skipped.
    if (!check_node_registration(server)) {
        end_progress();
        return true;
    }
    // With this setting on, the node counts as registered and no further initial load is
    // requested.
    if (settings_value(QStringLiteral("reload_requested"), false, QStringLiteral("Main")).toBool()) {
        current_user.set_registered(true);
        end_progress();
        return true;
    }
    if (request_initial_load(server)) {
        current_user.set_registered(true);
        end_progress();
        return true;
    }
    end_progress();
    current_user.set_registered(false);
    return false;
}

// The setting is read as text so that the error message can quote exactly what was found. A
// missing key reads as -1, which parses as a number but fails the range check below.
bool database::read_node_number()
{
    const QString stored = settings_value(QStringLiteral("node_id"), -1, QStringLiteral("Main")).toString().trimmed();
    if (app_mode_ == local_mode) {
        // A station of its own is always node 1.
        node_number_ = 1;
        return true;
    }
    bool ok = false;
    const int node = stored.toInt(&ok);
    // Records are stamped with this number and src is a smallint; a missing
    // or odd value must not reach them.
    if (!ok || node <= 0 || node > 32767) {
        // Both "abc", which does not parse, and "70000", which exceeds a smallint, end here. The
        // member is reset so that no number from an earlier read stays in use.
        node_number_ = -1;
        emit database_failed(QStringLiteral("Не задан номер узла репликации"),
                             QStringLiteral("В настройках станции (settings.ini, раздел Main, ключ node_id) нет "
                                            "допустимого номера узла репликации: «%1». Номер узла должен быть "
                                            "целым положительным числом. Обратитесь к системному администратору.")
                                 .arg(stored));
        return false;
    }
    node_number_ = node;
    return true;
}

// Expects a connection that is open outside the atlas database and, on success, has switched it to
// that database. The step is set to 1 here, not counted on, which starts the progress anew.
bool database::prepare_atlas_database(int &step)
{
    step = 1;
    report_progress(QStringLiteral("Проверяется регистрация узла в системе репликации..."), step);
    // Read before anything is created or seeded, because records are stamped with the node number.
    if (!read_node_number()) {
        end_progress();
        return false;
    }

    report_progress(QStringLiteral("Проверяется наличие базы данных Corvessa atlas..."), ++step);
    if (!exec_schema(schema::create_atlas_database(), db_exists, atlas_failure))
        return false;
    if (!switch_working_database(atlas_database_name)) {
        end_progress();
        return false;
    }
    {
        // These statements bypass exec_schema, which would report their expected failures and stop
        // the start.
        QSqlQuery query(working_connection());
        // An older atlas table gains the two columns; on a new database (no
        // table yet) or a current one these fail, which is fine.
        for (const QString &upgrade : schema::atlas_column_upgrades())
            query.exec(upgrade);
        sync_atlas_names(query);
    }

    report_progress(QStringLiteral("Проверяется наличие sequence для таблицы atlas..."), ++step);
    if (!exec_schema(schema::create_atlas_sequence(), relation_exists, atlas_failure))
        return false;

    report_progress(QStringLiteral("Проверяется наличие таблицы atlas..."), ++step);
    if (!exec_schema(schema::create_atlas_table(), relation_exists, atlas_failure))
        return false;

    report_progress(QStringLiteral("Обновляется значение ID последовательностей текущего узла Corvessa atlas DB..."), ++step);
    // Comes after both the sequence and the table have been created, since the restart is given
    // the two names.
    if (!restart_sequence(QStringLiteral("atlas_id_seq"), QStringLiteral("atlas"), true)) {
        end_progress();
        return false;
    }

    report_progress(QStringLiteral("Наполнение таблицы atlas..."), ++step);
    return seed_atlas_examples();
}

// Takes over the connection from the atlas preparation and leaves it on the main database. The
// order is types, sequences, tables, upgrades, sequence restarts and sample data.
bool database::prepare_main_database(int &step)
{
    report_progress(QStringLiteral("Проверяется наличие базы данных Corvessa Orvanta..."), ++step);
    // Leaves the atlas database first; the main one can be switched to only after the statement
    // below has made sure that it exists.
    if (!switch_working_database(QString())) {
        end_progress();
        return false;
    }
    if (!exec_schema(schema::create_main_database(), db_exists, main_failure))
        return false;
    if (!switch_working_database(main_database_name)) {
        end_progress();
        return false;
    }

    // PostgreSQL must know a type or sequence when a table definition refers to it, so both groups
    // are created before the tables.
    for (const schema::statement &type : schema::enum_types()) {
        report_progress(QString::fromUtf8(type.caption), ++step);
        if (!exec_schema(type.sql, object_exists, main_failure))
            return false;
    }
    for (const schema::statement &sequence : schema::sequences()) {
        report_progress(QString::fromUtf8(sequence.caption), ++step);
        if (!exec_schema(sequence.sql, relation_exists, main_failure))
            return false;
    }
    for (const schema::statement &table : schema::leading_tables()) {
        report_progress(QString::fromUtf8(table.caption), ++step);
        // No error is tolerated here, unlike for types and sequences, so the statement itself has
        // to succeed when the table already exists.
        if (!exec_schema(table.sql, nullptr, main_failure))
            return false;
    }

    // The one study type the program knows must exist as (1, colposcope).
    report_progress(QStringLiteral("Проверяется наличие таблицы type_act..."), ++step);
    QSqlQuery query(working_connection());
    query.prepare(QStringLiteral("SELECT id FROM type_act WHERE name = :name"));
    query.bindValue(QStringLiteral(":name"), QStringLiteral("colposcope"));
    if (!query.exec()) {
        report_query_failure(main_failure, query.lastError());
        end_progress();
        return false;
    }
    report_progress(QStringLiteral("Проверяется наличие данных в таблице type_act..."), ++step);
    // No row gives 0 and leads to the insert; an existing row with id 1 skips it. Ids of 0 or less
    // are treated like a missing row.
    const int type_id = query.next() ? query.value(0).toInt() : 0;
    if (type_id <= 0) {
        query.prepare(QStringLiteral("INSERT INTO type_act (id, name) VALUES (:id, :name)"));
        query.bindValue(QStringLiteral(":id"), 1);
        query.bindValue(QStringLiteral(":name"), QStringLiteral("colposcope"));
        if (!query.exec()) {
            report_query_failure(main_failure, query.lastError());
            end_progress();
            return false;
        }
    }
    // The query object lives until the end of the function, so its result is released before
    // further tables are created.
    query.finish();

    for (const schema::statement &table : schema::trailing_tables()) {
        report_progress(QString::fromUtf8(table.caption), ++step);
        if (!exec_schema(table.sql, nullptr, main_failure))
            return false;
    }
    // These run at every start and tolerate no error, so an upgrade must also pass on a table that
    // already has it.
    for (const QString &upgrade : schema::capture_id_upgrades()) {
        if (!exec_schema(upgrade, nullptr, main_failure))
            return false;
    }

    report_progress(QStringLiteral("Обновляются значения ID последовательностей текущего узла Corvessa Orvanta..."), ++step);
    const struct
    {
        const char *sequence;
        const char *table;
        // False only for video_previews, whose rows have no src: find_capture in
        // database_captures.cpp selects -1 in its place.
        bool by_node;
    } restarts[] = {
        {"acts_id_seq", "acts", true},
        {"patients_id_seq", "patients", true},
        {"doctors_id_seq", "doctors", true},
        {"pictures_id_seq", "pictures", true},
        {"act_contents_id_seq", "act_contents", true},
        {"video_previews_id_seq", "video_previews", false},
    };
    for (const auto &restart : restarts) {
        if (!restart_sequence(QString::fromLatin1(restart.sequence), QString::fromLatin1(restart.table), restart.by_node)) {
            end_progress();
            return false;
        }
    }

    report_progress(QStringLiteral("Наполнение БД тестовыми данными..."), ++step);
    // The chain stops at the first failure, so the test act is added only after the doctor and
    // patient steps have succeeded.
    if (!add_admin() || !add_test_doctor() || !add_test_patient() || !add_test_act()) {
        end_progress();
        return false;
    }
    return true;
}
