// Users: the table of the users page, their writes (in the server mode
// first on the company's database of the central server, then locally) and
// the name and institution of one user for the dialogs.

#include "database.h"

#include "database_record_types.h"
#include "globals.h"
#include "user_rights.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The order here is the order of every user list and row in this code: index 0 is id, 1 src, 2
// name, 8 password, 9 login, 10 role, 11 and 12 the creator's id and src. The numeric indexes
// below rely on it, so a column put in the middle shifts them all.
const QString doctor_columns = QStringLiteral(
    "id, src, name, surname, second_name, profession, institution, contact, password, login, role, id_master, "
    "src_master");
// Must equal the number of names in doctor_columns: lists are padded to this length and the edit
// loop runs up to it.
const int doctor_column_count = 13;

const QString read_failure = QStringLiteral("Не удалось считать данные о пользователях: ");
const QString central_read_failure = QStringLiteral("Не удалось считать данные о пользователях с сервера: ");
const QString login_taken = QStringLiteral("пользователь с указанным логином уже существует");

// The company's id goes into the name as it stands in the settings: "7" gives "Orvanta_7 DB".
QString company_database(const QString &company_id)
{
    return QStringLiteral("Orvanta_") + company_id + QStringLiteral(" DB");
}

// Pads a short list with empty strings so that the at() calls up to index 12 stay in range. A
// longer list is not cut. The two-entry list of a deletion, for example, gets eleven empty fields.
void fit_user_list(QStringList &data)
{
    while (data.size() < doctor_column_count)
        data << QString();
}

const QString insert_user = QStringLiteral(
    "INSERT INTO doctors (id, src, name, surname, second_name, profession, institution, contact, password, login, "
    "role, id_master, src_master) VALUES (:id, :src, :name, :surname, :second_name, :profession, :institution, "
    ":contact, :password, :login, :role, :id_master, :src_master)");
// The id and src stand in the WHERE clause alone, so an update cannot move a row to another key.
const QString update_user = QStringLiteral(
    "UPDATE doctors SET name = :name, surname = :surname, second_name = :second_name, profession = :profession, "
    "institution = :institution, contact = :contact, password = :password, login = :login, role = :role, "
    "id_master = :id_master, src_master = :src_master WHERE id = :id AND src = :src");
const QString delete_user = QStringLiteral("DELETE FROM doctors WHERE id = :id AND src = :src");

} // namespace

// Binds the eleven fields that the inserts and the update have in common. The placeholders are
// bound by name, so the differing order of the statements does not matter. The caller binds :id
// and :src itself, because their source depends on the change. The list must already hold all
// thirteen entries.
void database::bind_user_values(QSqlQuery &query, const QStringList &data)
{
    query.bindValue(QStringLiteral(":name"), data.at(2));
    query.bindValue(QStringLiteral(":surname"), data.at(3));
    query.bindValue(QStringLiteral(":second_name"), data.at(4));
    query.bindValue(QStringLiteral(":profession"), data.at(5));
    query.bindValue(QStringLiteral(":institution"), data.at(6));
    query.bindValue(QStringLiteral(":contact"), data.at(7));
    query.bindValue(QStringLiteral(":password"), data.at(8));
    query.bindValue(QStringLiteral(":login"), data.at(9));
    query.bindValue(QStringLiteral(":role"), data.at(10));
    // The creator's key goes as an integer when the text is one, " 12 " becoming 12; other text is
    // passed on unchanged.
    query.bindValue(QStringLiteral(":id_master"), number_value(data.at(11)));
    query.bindValue(QStringLiteral(":src_master"), number_value(data.at(12)));
}

// Reads the whole table in key order. On failure the caller's rows stay as they were and error is
// filled; rows are cleared only once the query has run.
bool database::select_doctor_rows(QVector<QVariantList> &rows, QSqlError &error)
{
    QSqlQuery query(working_connection());
    if (!query.exec(QStringLiteral("SELECT ") + doctor_columns + QStringLiteral(" FROM doctors ORDER BY src, id"))) {
        error = query.lastError();
        return false;
    }
    rows.clear();
    while (query.next())
        rows << current_row(query);
    return true;
}

// Builds a new model in the worker and hands it over by signal. The signal goes out on failure
// too, then with a model that got no rows, so a receiver must look at the flag and still take
// charge of the object: nothing here deletes it.
bool database::fill_table_doctors()
{
    register_record_meta_types();
    // Not connected, the answer is an empty table, as for a failed read.
    const bool connected = require_connection();

    auto *model = new DoctorSqlTableModel;
    QVector<QVariantList> rows;
    QSqlError error;
    // The read is skipped without a connection. require_connection has then already warned, which
    // is why the failure branch below reports only when connected.
    const bool succeed = connected && select_doctor_rows(rows, error);
    if (succeed)
        model->set_rows(rows);
    else if (connected)
        report_query_failure(QStringLiteral("Не удалось извлечь данные о пользователях : "), error);
    // A QObject can be moved only from the thread it lives in, so the worker has to do this
    // itself, and before the signal lets another thread use the model.
    model->moveToThread(QCoreApplication::instance()->thread());
    emit table_doctors_filled(succeed, model);
    return succeed;
}

// Sends the result signal that belongs to the kind of change. Each path of add_doctor, edit_doctor
// and delete_doctor ends here once, after query_finished; a new early return must keep to that, or
// the requester gets no answer.
void database::answer_user_change(user_change change, bool succeed)
{
    switch (change) {
    case user_added:
        emit add_doctor_result(succeed);
        break;
    case user_edited:
        emit edit_doctor_result(succeed);
        break;
    case user_deleted:
        emit delete_doctor_result(succeed);
        break;
    }
}

// Runs the change on the central server as a chain of steps, each skipped once failure holds a
// text. Returning true means the local write may follow. On false the finish, the error and the
// negative answer have all been sent, so the caller just returns. For an added user the new key is
// written into doctor_data, where the local write picks it up.
bool database::write_user_centrally(user_change change, QStringList &doctor_data, const QVariantList &stored_row)
{
    QString failure;
    // Set when the error has already been told elsewhere; failure stays empty then, so both must
    // be tested before going on.
    bool reported = false;
    // The inner block makes the queries on this connection end before it is released below. Qt
    // requires that no query is still using a connection when its registration is removed.
    QSqlDatabase remote = register_temp_connection();
    {
        // The word "default" is replaced by the configured host in open_server_database, which
        // takes the name by reference and so needs a variable.
        QString host = QStringLiteral("default");
        if (!open_server_database(remote, company_database(company_id_), host)) {
            failure = QStringLiteral("Не удалось подключится к базе данных на серевре репликации. Ошибка при "
                                     "подключении:") +
                      remote.lastError().text();
        }

        QSqlQuery query(remote);
        // The acting user must exist on the server; the built-in
        // administrator exists everywhere.
        const doctor_info user = current_user.get();
        if (failure.isEmpty() && !is_builtin_administrator(user)) {
            query.prepare(QStringLiteral("SELECT id FROM doctors WHERE id = :id AND src = :src"));
            query.bindValue(QStringLiteral(":id"), user.id);
            query.bindValue(QStringLiteral(":src"), user.src);
            if (!exec_prepared(query))
                failure = central_read_failure + query.lastError().text();
            else if (!query.next())
                failure = QStringLiteral("Пользователь, от имени которого вносятся изменения, не существует на сервере.");
            // The same query object is prepared again for the next step, so its result is let go
            // first.
            query.finish();
        }

        // A deletion brings in no login, so it needs no check for a taken one.
        if (failure.isEmpty() && change != user_deleted) {
            query.prepare(QStringLiteral("SELECT id, src FROM doctors WHERE login = :login"));
            query.bindValue(QStringLiteral(":login"), doctor_data.at(9));
            if (!exec_prepared(query)) {
                failure = central_read_failure + query.lastError().text();
            } else {
                while (failure.isEmpty() && query.next()) {
                    // An edited user may keep their own login. When user 5 of src 1 is edited, a
                    // found row 5, 1 passes, while 9, 1 or 5, 2 stops the change; for an addition
                    // any found row does. The keys are compared as text, which works because
                    // edit_doctor has put the stored key into the list.
                    const bool same_user = change == user_edited && query.value(0).toString() == doctor_data.at(0) &&
                                           query.value(1).toString() == doctor_data.at(1);
                    if (!same_user) {
                        failure = (change == user_added ? QStringLiteral("Не удалось добавить нового пользователя: ")
                                                        : QStringLiteral("Не удалось обновить запись пользователя: ")) +
                                  login_taken;
                    }
                }
            }
            query.finish();
        }

        if (failure.isEmpty() && change == user_added) {
            // The new user takes the same id on the server and here: the next
            // value of the local sequence, restarted just above this node's
            // highest id.
            QSqlQuery local(working_connection());
            if (!restart_sequence(QStringLiteral("doctors_id_seq"), QStringLiteral("doctors"), true)) {
                // Reported by the restart itself.
                reported = true;
            } else if (!local.exec(QStringLiteral("SELECT nextval('doctors_id_seq')")) || !local.next()) {
                failure = read_failure + local.lastError().text();
            } else {
                // With nextval giving 118 on node 3 the list gets "118" and "3". It is the
                // caller's own list, so the local insert reuses this key and the requester can
                // read it afterwards.
                doctor_data[0] = local.value(0).toString();
                doctor_data[1] = QString::number(node_number_);
            }
        }

        // An empty failure is not enough here: a sequence that could not be restarted leaves it
        // empty and sets only reported.
        if (failure.isEmpty() && !reported) {
            switch (change) {
            case user_added:
                query.prepare(insert_user);
                query.bindValue(QStringLiteral(":id"), number_value(doctor_data.at(0)));
                query.bindValue(QStringLiteral(":src"), node_number_);
                bind_user_values(query, doctor_data);
                break;
            case user_edited:
                query.prepare(update_user);
                query.bindValue(QStringLiteral(":id"), number_value(doctor_data.at(0)));
                query.bindValue(QStringLiteral(":src"), number_value(doctor_data.at(1)));
                bind_user_values(query, doctor_data);
                break;
            case user_deleted:
                // A deletion takes its key from the row read locally.
                query.prepare(delete_user);
                query.bindValue(QStringLiteral(":id"), stored_row.at(0));
                query.bindValue(QStringLiteral(":src"), stored_row.at(1));
                break;
            }
            if (!exec_prepared(query)) {
                const QString phrase = change == user_added   ? QStringLiteral("Не удалось добавить нового пользователя: ")
                                       : change == user_edited ? QStringLiteral("Не удалось обновить запись пользователя: ")
                                                               : QStringLiteral("Не удалось удалить данные о пользователе: ");
                failure = phrase + query.lastError().text();
            }
        }
    }
    // Released before any signal goes out, on success and failure alike, so the fixed connection
    // name is free for the next use.
    release_temp_connection(remote);

    if (failure.isEmpty() && !reported)
        return true;
    emit query_finished();
    // A failure of the sequence restart has been told already and is not told twice; the negative
    // answer is still sent.
    if (!reported)
        emit database_failed(QStringLiteral("Ошибка при выполнении запроса"), failure);
    answer_user_change(change, false);
    return false;
}

// The three arrays are indexed by the change itself, so their order must follow the values of
// user_change: added 0, edited 1, deleted 2. In the server mode this is reached only after the
// central write succeeded, hence the longer text, which says so and asks the user to wait for
// replication.
void database::report_local_user_failure(user_change change, const QSqlError &error)
{
    static const char *const operations[] = {"Не удалось добавить данные о пользователе",
                                             "Не удалось обновить данные о пользователе",
                                             "Не удалось удалить данные о пользователе"};
    static const char *const middles[] = {" в локальную БД после успешного добавления на сервере: ",
                                          " в локальной БД после успешного обновления на сервере: ",
                                          " в локальной БД после успешного удаления на сервере: "};
    static const char *const closings[] = {
        " Подождите пока система репликации передаст сохраненные данные с сервера.",
        " Подождите пока система репликации передаст сохраненные данные с сервера.",
        " Подождите пока система репликации автономно выполнит удаление."};
    QString text = QString::fromUtf8(operations[change]);
    if (app_mode_ == server_mode)
        text += QString::fromUtf8(middles[change]) + error.text() + QString::fromUtf8(closings[change]);
    else
        text += QStringLiteral(": ") + error.text();
    emit database_failed(QStringLiteral("Ошибка при выполнении запроса"), text);
}

// Writes the change to the local database, reads the table again and hands the rows to the model.
// It sends query_finished and the answer on both outcomes. stored_row is read for edits and
// deletions only; an addition passes an empty one.
bool database::write_user_locally(user_change change, DoctorSqlTableModel *table, QStringList &doctor_data,
                                  const QVariantList &stored_row)
{
    QSqlQuery query(working_connection());
    switch (change) {
    case user_added:
        // A new user belongs to this node, whatever src the caller's list held.
        doctor_data[1] = QString::number(node_number_);
        if (app_mode_ == server_mode) {
            // The id the central server got.
            query.prepare(insert_user);
            query.bindValue(QStringLiteral(":id"), number_value(doctor_data.at(0)));
        } else {
            // Outside the server mode no id is bound: the database assigns one and RETURNING
            // brings it back in the same statement.
            query.prepare(QStringLiteral(
                "INSERT INTO doctors (src, name, surname, second_name, profession, institution, contact, password, "
                "login, role, id_master, src_master) VALUES (:src, :name, :surname, :second_name, :profession, "
                ":institution, :contact, :password, :login, :role, :id_master, :src_master) RETURNING id"));
        }
        query.bindValue(QStringLiteral(":src"), node_number_);
        bind_user_values(query, doctor_data);
        break;
    case user_edited:
        query.prepare(update_user);
        query.bindValue(QStringLiteral(":id"), stored_row.at(0));
        query.bindValue(QStringLiteral(":src"), stored_row.at(1));
        bind_user_values(query, doctor_data);
        break;
    case user_deleted:
        query.prepare(delete_user);
        query.bindValue(QStringLiteral(":id"), stored_row.at(0));
        query.bindValue(QStringLiteral(":src"), stored_row.at(1));
        break;
    }

    QSqlError error;
    bool stored = exec_prepared(query);
    if (!stored) {
        // Copied out at once, since the query is finished below before the error is reported.
        error = query.lastError();
    } else if (change == user_added && app_mode_ != server_mode && query.next()) {
        // Only the insert with RETURNING has a row to fetch; the new id goes back through the
        // caller's list.
        doctor_data[0] = query.value(0).toString();
    }
    query.finish();

    QVector<QVariantList> rows;
    if (stored && !select_doctor_rows(rows, error))
        stored = false;
    emit query_finished();
    if (!stored) {
        // The model still shows what is stored.
        report_local_user_failure(change, error);
        answer_user_change(change, false);
        return false;
    }
    // The table may be null; the change is then stored and answered without refreshing a model.
    // Otherwise the rows are handed over before the answer is sent.
    if (table)
        table->post_set_rows(rows);
    answer_user_change(change, true);
    return true;
}

namespace {

// Indexed by user_change like the arrays above, so the order must stay added, edited, deleted.
const char *const refused_operations[] = {"Не удалось добавить данные о пользователе",
                                          "Не удалось обновить данные о пользователе",
                                          "Не удалось удалить данные о пользователе"};

} // namespace

// Keeps a failed read apart from a missing user: false means the query failed and error is set,
// while true with an empty stored_row means there is no such user.
bool database::read_stored_user(qlonglong id, int src, QVariantList &stored_row, QSqlError &error)
{
    QSqlQuery query(working_connection());
    query.prepare(QStringLiteral("SELECT ") + doctor_columns + QStringLiteral(" FROM doctors WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    if (!exec_prepared(query)) {
        error = query.lastError();
        return false;
    }
    stored_row = query.next() ? current_row(query) : QVariantList();
    return true;
}

// Ends a request that was turned down before anything was written: finish, error text, negative
// answer. It returns false so that callers can return its result directly.
bool database::refuse_user_change(user_change change, const QString &reason)
{
    emit query_finished();
    emit database_failed(QStringLiteral("Ошибка при выполнении запроса"),
                         QString::fromUtf8(refused_operations[change]) + QStringLiteral(": ") + reason);
    answer_user_change(change, false);
    return false;
}

// Turns the key in the list into the stored row. On false the request has been fully answered,
// whether the key was unreadable, the read failed or the user is gone, and the caller must send
// nothing more.
bool database::find_stored_user(user_change change, const QStringList &doctor_data, QVariantList &stored_row)
{
    bool id_ok = false;
    bool src_ok = false;
    const qlonglong id = doctor_data.at(0).toLongLong(&id_ok);
    const int src = doctor_data.at(1).toInt(&src_ok);
    // An empty string does not convert either, so a list that was only padded is refused here and
    // no query is run.
    if (!id_ok || !src_ok)
        return refuse_user_change(change, QStringLiteral("не указан пользователь"));
    QSqlError error;
    if (!read_stored_user(id, src, stored_row, error)) {
        emit query_finished();
        // Goes through report_query_failure, so a connection lost during the read is told as an
        // outage and reopened by the next request.
        report_query_failure(read_failure, error);
        answer_user_change(change, false);
        return false;
    }
    // The message puts src before id: user 57 of src 1 is shown as 1:57.
    if (stored_row.isEmpty())
        return refuse_user_change(change, QStringLiteral("пользователь %1:%2 отсутствует в базе данных").arg(src).arg(id));
    return true;
}

// The order matters: in the server mode a refused or failed central write stops here and leaves
// the local table untouched. The same list passes through both steps and carries the id of a new
// user from the first to the second.
bool database::write_user(user_change change, DoctorSqlTableModel *table, QStringList &doctor_data,
                          const QVariantList &stored_row)
{
    if (app_mode_ == server_mode && !write_user_centrally(change, doctor_data, stored_row))
        return false;
    return write_user_locally(change, table, doctor_data, stored_row);
}

namespace {

const QString no_rights = QStringLiteral("у текущего пользователя нет прав на это действие");

} // namespace

// Adds a user from a list in the order of doctor_columns. The caller's list is changed: it is
// padded and receives the creator and the new key. A null pointer counts as a list of empty
// fields.
bool database::add_doctor(DoctorSqlTableModel *table, QStringList *doctor_data)
{
    emit query_started();
    if (!require_connection()) {
        emit query_finished();
        answer_user_change(user_added, false);
        return false;
    }
    QStringList scratch;
    QStringList &data = doctor_data ? *doctor_data : scratch;
    fit_user_list(data);
    // The dialog offers adding by the same rules; a request that reaches
    // here anyway (another user logged in meanwhile) is refused.
    const doctor_info user = current_user.get();
    // The role is tested as well as the right to add, since it comes from the request. Both tests
    // and the creator written below use one copy of the current user, so a login change in between
    // cannot mix two users.
    if (!may_add_users(user) || !may_grant_role(user, data.at(10)))
        return refuse_user_change(user_added, no_rights);
    // The creator is whoever is logged in now.
    data[11] = QString::number(user.id);
    data[12] = QString::number(user.src);
    // There is no stored row yet, and the branches for an addition do not read it.
    return write_user(user_added, table, data, QVariantList());
}

// Edits a user in three stages: the stored row is read, the rights are judged on it, and the
// request's list is then overlaid with the stored values that may not change. A null list fails at
// the first stage, as it names no user.
bool database::edit_doctor(DoctorSqlTableModel *table, QStringList *doctor_data)
{
    emit query_started();
    if (!require_connection()) {
        emit query_finished();
        answer_user_change(user_edited, false);
        return false;
    }
    QStringList scratch;
    QStringList &data = doctor_data ? *doctor_data : scratch;
    fit_user_list(data);
    QVariantList stored_row;
    if (!find_stored_user(user_edited, data, stored_row))
        return false;
    const doctor_info user = current_user.get();
    // The rights are judged on the row in the database, so a role or key altered in the request's
    // list has no influence on them.
    const user_row_key key = user_row_key_of(stored_row);
    if (!may_open_user(user, key))
        return refuse_user_change(user_edited, no_rights);

    // The key, the role and the creator never change by an edit; a built-in
    // row changes only its password.
    const QString password = data.at(8);
    // The loop overwrites columns 2 to 12, the password at 8 included; that is why it was copied
    // beforehand and is put back afterwards.
    if (may_change_only_password(user, key)) {
        for (int column = 2; column < doctor_column_count; ++column)
            data[column] = stored_row.at(column).toString();
        data[8] = password;
    }
    // Applies to both kinds of edit. Without the password restriction, columns 2 to 9 keep the
    // request's values, while 0, 1 and 10 to 12 come from the stored row.
    data[0] = stored_row.at(0).toString();
    data[1] = stored_row.at(1).toString();
    for (int column : {10, 11, 12})
        data[column] = stored_row.at(column).toString();
    return write_user(user_edited, table, data, stored_row);
}

// Only the key is known here, so the rest of the list is padding. The stored row supplies what the
// rights check needs and the key that the DELETE statements bind.
bool database::delete_doctor(DoctorSqlTableModel *table, int id, int src)
{
    emit query_started();
    if (!require_connection()) {
        emit query_finished();
        answer_user_change(user_deleted, false);
        return false;
    }
    QStringList data{QString::number(id), QString::number(src)};
    fit_user_list(data);
    QVariantList stored_row;
    if (!find_stored_user(user_deleted, data, stored_row))
        return false;
    if (!may_delete_user(current_user.get(), user_row_key_of(stored_row)))
        return refuse_user_change(user_deleted, no_rights);
    return write_user(user_deleted, table, data, stored_row);
}

// Counts what would go with a user. A count of -1 means unknown, as opposed to 0 for none, and is
// sent with a false flag. Without a connection the answer goes out with neither query_started nor
// query_finished, so the two stay paired.
bool database::count_user_records(int id, int src)
{
    if (!require_connection()) {
        emit user_records_counted(false, id, src, -1, -1, -1);
        return false;
    }
    emit query_started();

    // What the schema deletes together with the user: the patients they
    // registered, the studies they made or that belong to those patients,
    // and the pictures they took or that belong to those studies.
    QSqlQuery query(working_connection());
    // The OR conditions count a record once even if both sides match. A user who made 3 studies,
    // one of them on an own patient, and whose patients have 4 more made by others, gets 3 + 4 = 7
    // studies. Pictures are counted over that same set of studies.
    query.prepare(QStringLiteral(
        "WITH own_patients AS (SELECT id, src FROM patients WHERE id_doctor = :id1 AND src_doctor = :src1), "
        "own_acts AS (SELECT id, src FROM acts WHERE (id_doctor = :id2 AND src_doctor = :src2) OR "
        "(id_patient, src_patient) IN (SELECT id, src FROM own_patients)) "
        "SELECT (SELECT count(*) FROM own_patients), (SELECT count(*) FROM own_acts), "
        "(SELECT count(*) FROM pictures WHERE (id_doctor = :id3 AND src_doctor = :src3) OR "
        "(id_act, src_act) IN (SELECT id, src FROM own_acts))"));
    // The key appears three times under numbered names, id1 to id3 and src1 to src3, and each pair
    // gets the same values.
    for (const char *n : {"1", "2", "3"}) {
        query.bindValue(QStringLiteral(":id") + QLatin1String(n), id);
        query.bindValue(QStringLiteral(":src") + QLatin1String(n), src);
    }
    const bool succeed = exec_prepared(query) && query.next();
    int patients = -1;
    int studies = -1;
    int pictures = -1;
    if (succeed) {
        patients = query.value(0).toInt();
        studies = query.value(1).toInt();
        pictures = query.value(2).toInt();
    } else {
        report_query_failure(read_failure, query.lastError());
    }
    emit query_finished();
    emit user_records_counted(succeed, id, src, patients, studies, pictures);
    return succeed;
}

bool database::get_doctor_data(int id, int src)
{
    return get_doctor_data(id, src, internal);
}

// Looks up the name and institution and sends target back unchanged, so a receiver can tell which
// request is answered. A missing user gives a false flag and empty strings without an error
// report; only a failed query is reported.
bool database::get_doctor_data(int id, int src, database::TargetName target)
{
    if (!require_connection()) {
        emit get_doctor_data_result(false, QString(), QString(), target);
        return false;
    }
    emit query_started();

    QSqlQuery query(working_connection());
    query.prepare(QStringLiteral("SELECT name, surname, second_name, institution FROM doctors WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    bool succeed = false;
    QString shown_name;
    QString institution;
    if (!exec_prepared(query)) {
        report_query_failure(read_failure, query.lastError());
    } else if (query.next()) {
        const QString name = query.value(0).toString();
        const QString surname = query.value(1).toString();
        const QString second_name = query.value(2).toString();
        institution = query.value(3).toString();
        // A row with an empty name counts as not found for the flag, though its institution is
        // still sent.
        if (!name.isEmpty()) {
            succeed = true;
            // Surname "Smith", name "Anna" and second name "Jane" give "Smith A. J"; without a
            // second name the result is "Smith A. " with the space kept.
            shown_name = surname + QLatin1Char(' ') + name.left(1) + QStringLiteral(". ");
            if (!second_name.isEmpty())
                shown_name += second_name.left(1);
        }
    }
    emit get_doctor_data_result(succeed, shown_name, institution, target);
    emit query_finished();
    return succeed;
}
