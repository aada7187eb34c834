// Patients: the table of the patients page and the writes of the patient
// editor. The model that the page shows holds its rows in memory; every
// write is a statement here, and the stored result is then handed to the
// model in its own thread.

#include "database.h"

#include "database_record_types.h"
#include "globals.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace {

// Both SELECTs and the INSERT share this list, so its order is a contract: the placeholders in
// add_patient follow it, and the editor's list is indexed by the same positions (name at 2, birth
// at 6, email at 9, id_doctor at 10, src_doctor at 11). A column moved here must move in those
// places too.
const QString patient_columns = QStringLiteral(
    "id, src, name, surname, middle_name, sex, birth, address, phone, email, id_doctor, src_doctor");

const QString fill_failure = QStringLiteral("Не удалось извлечь информацию о пациентах: ");
const QString add_failure = QStringLiteral("Не удалось добавить нового пациента: ");
const QString edit_failure = QStringLiteral("Не удалось обновить данные пациента: ");
const QString delete_failure = QStringLiteral("Не удалось удалить данные пациента: ");

// The editor sends the birth date as "dd.MM.yyyy"; it is stored as a date,
// so the server's DateStyle cannot turn day and month round.
QDate birth_date(const QString &text)
{
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed, QStringLiteral("dd.MM.yyyy"));
    // The stricter format goes first and each later one is tried only if the last failed:
    // "05.03.1980" is taken at once, "5.3.1980" here, "1980-03-05" as an ISO date. Text that fits
    // none, empty text too, gives an invalid date for the caller to reject.
    if (!date.isValid())
        date = QDate::fromString(trimmed, QStringLiteral("d.M.yyyy"));
    if (!date.isValid())
        date = QDate::fromString(trimmed, Qt::ISODate);
    return date;
}

// A list shorter than expected yields a null string instead of an out-of-range access; i must not
// be negative.
QString list_entry(const QStringList &data, int i)
{
    return i < data.size() ? data.at(i) : QString();
}

} // namespace

// Binds the fields that adding and editing have in common. The query must already be prepared, and
// the key, and for an insert the doctor, are bound by the caller. On false the error is filled in
// and the statement must not be run.
bool database::bind_patient_values(QSqlQuery &query, const QStringList &data, QSqlError &error)
{
    // Checked before the first bind, so a bad date leaves none of these values bound.
    const QDate birth = birth_date(list_entry(data, 6));
    if (!birth.isValid()) {
        error = input_error(QStringLiteral("неверная дата рождения «%1», ожидается дд.мм.гггг").arg(list_entry(data, 6)));
        return false;
    }
    query.bindValue(QStringLiteral(":name"), list_entry(data, 2));
    query.bindValue(QStringLiteral(":surname"), list_entry(data, 3));
    query.bindValue(QStringLiteral(":middle_name"), list_entry(data, 4));
    query.bindValue(QStringLiteral(":sex"), list_entry(data, 5));
    query.bindValue(QStringLiteral(":birth"), birth);
    query.bindValue(QStringLiteral(":address"), list_entry(data, 7));
    query.bindValue(QStringLiteral(":phone"), list_entry(data, 8));
    query.bindValue(QStringLiteral(":email"), list_entry(data, 9));
    return true;
}

// Reads one patient back by key, so the model gets what the server stored and not what was typed.
// True with an empty row means that no such patient exists; false means that the query itself
// failed.
bool database::select_patient_row(qlonglong id, int src, QVariantList &row, QSqlError &error)
{
    QSqlQuery query(working_connection());
    query.prepare(QStringLiteral("SELECT ") + patient_columns + QStringLiteral(" FROM patients WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    if (!exec_prepared(query)) {
        error = query.lastError();
        return false;
    }
    row = query.next() ? current_row(query) : QVariantList();
    return true;
}

// Builds a new model for each request and hands it over through table_patients_filled on every
// path, with no rows if the connection or the query failed. Filling happens before the move to the
// GUI thread, since afterwards this thread may no longer touch the model.
bool database::fill_table_patients()
{
    register_record_meta_types();
    auto *model = new PatientsTableModel;
    if (!require_connection()) {
        // The page emptied its table as it asked and waits for this answer
        // to show it again: a failure with no rows, never silence.
        model->moveToThread(QCoreApplication::instance()->thread());
        emit table_patients_filled(false, model);
        return false;
    }
    patients_model_ = model;

    const doctor_info user = current_user.get();
    QSqlQuery query(working_connection());
    // Read once from first to last: no cache of the rows already read.
    query.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT ") + patient_columns + QStringLiteral(" FROM patients");
    // Role 0 sees every patient. For another user, say 7/2, the filter keeps rows with src 0,
    // those of doctor 7/2 and those of doctors whose master is 7/2. The binds below repeat this
    // condition because the placeholders exist only in this branch.
    if (user.role != 0) {
        // Built-in rows, the user's own patients and those of the users he created.
        sql += QStringLiteral(" WHERE src = 0 OR (id_doctor, src_doctor) IN (SELECT id, src FROM doctors WHERE "
                              "(id = :user_id AND src = :user_src) OR (id_master = :master_id AND src_master = "
                              ":master_src))");
    }
    sql += QStringLiteral(" ORDER BY src, id");
    query.prepare(sql);
    if (user.role != 0) {
        query.bindValue(QStringLiteral(":user_id"), user.id);
        query.bindValue(QStringLiteral(":user_src"), user.src);
        query.bindValue(QStringLiteral(":master_id"), user.id);
        query.bindValue(QStringLiteral(":master_src"), user.src);
    }

    bool result = exec_prepared(query);
    RecordTableModel::Rows rows;
    if (result) {
        // The record of the result is built once, not for every row.
        const int count = query.record().count();
        // The size is -1 when the driver cannot tell it in advance, so it serves only as a hint
        // for reserving.
        if (query.size() > 0)
            rows.reserve(query.size());
        while (query.next())
            rows << current_row(query, count);
        model->set_rows(std::move(rows));
    } else {
        report_query_failure(fill_failure, query.lastError());
    }

    // Filled here before anyone sees it; from now on it belongs to the GUI.
    model->moveToThread(QCoreApplication::instance()->thread());
    emit table_patients_filled(result, model);
    return result;
}

// Takes the key from the sequence first, so that the row can be read back by it after the insert.
// A sequence value is not returned when the insert fails, so gaps in the ids are normal.
bool database::add_patient(PatientsTableModel *model, QStringList data)
{
    if (!require_connection())
        return false;
    emit query_started();

    QSqlQuery query(working_connection());
    QString new_id = QStringLiteral("1");
    if (!query.exec(QStringLiteral("SELECT nextval('patients_id_seq')"))) {
        emit query_finished();
        report_query_failure(add_failure, query.lastError());
        return false;
    }
    if (query.next())
        new_id = query.value(0).toString();
    // Releases the sequence result before the same query object is prepared for the insert.
    query.finish();

    QSqlError error;
    query.prepare(QStringLiteral("INSERT INTO patients (") + patient_columns +
                  QStringLiteral(") VALUES (:id, :src, :name, :surname, :middle_name, :sex, :birth, :address, :phone, "
                                 ":email, :id_doctor, :src_doctor)"));
    const qlonglong id = new_id.toLongLong();
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), node_number_);
    query.bindValue(QStringLiteral(":id_doctor"), number_value(list_entry(data, 10)));
    query.bindValue(QStringLiteral(":src_doctor"), number_value(list_entry(data, 11)));
    bool stored = bind_patient_values(query, data, error);
    if (stored) {
        stored = exec_prepared(query);
        // Taken only when the execution failed: for a rejected date the error already holds the
        // reason, and the query has none of its own.
        if (!stored)
            error = query.lastError();
    }
    emit query_finished();
    if (!stored) {
        report_query_failure(add_failure, error);
        return false;
    }

    QVariantList row;
    // The insert has already run here, so a failure from this point concerns only the reading
    // back.
    if (!select_patient_row(id, node_number_, row, error)) {
        report_query_failure(add_failure, error);
        return false;
    }
    if (model && !row.isEmpty())
        model->post_append_row(row);
    emit add_patient_succeed();
    return true;
}

// Updates the row by its key, then reads it back and passes the stored values to the model. The
// doctor entries of data (10 and 11) are not used.
bool database::edit_patient(PatientsTableModel *model, int id, int src, QStringList data)
{
    if (!require_connection())
        return false;

    // The key and the patient's doctor stay as they are.
    QSqlQuery query(working_connection());
    query.prepare(QStringLiteral("UPDATE patients SET name = :name, surname = :surname, middle_name = :middle_name, "
                                 "sex = :sex, birth = :birth, address = :address, phone = :phone, email = :email "
                                 "WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    QSqlError error;
    if (!bind_patient_values(query, data, error) || !exec_prepared(query)) {
        // A rejected date has already set the error; otherwise the execution failed and the reason
        // is in the query.
        if (!error.isValid())
            error = query.lastError();
        report_query_failure(edit_failure, error);
        return false;
    }
    // PostgreSQL counts matched rows even when no value changes, so saving an unmodified patient
    // passes and zero means that the key does not exist.
    if (query.numRowsAffected() == 0) {
        report_query_failure(edit_failure, input_error(QStringLiteral("нет пациента %1/%2").arg(id).arg(src)));
        return false;
    }

    QVariantList fresh;
    if (!select_patient_row(id, src, fresh, error)) {
        report_query_failure(edit_failure, error);
        return false;
    }
    // An empty row means that the patient was gone by the time of the second query, so the entry
    // leaves the table instead of being replaced with nothing.
    if (model && fresh.isEmpty())
        model->post_remove_row(id, src);
    else if (model)
        model->post_replace_row(id, src, fresh);
    emit edit_patient_succeed();
    return true;
}

// Runs all deletions in one transaction, so a failure at any step leaves the patient's records as
// they were. The pictures must go first: they are found through the studies, which the second
// statement removes.
bool database::delete_patient_records(qlonglong id, int src, QSqlError &error)
{
    QSqlDatabase &db = working_connection();
    if (!db.transaction()) {
        error = db.lastError();
        return false;
    }
    // Keeps the error before rolling back and returns false, so that a failed step can return its
    // result directly.
    const auto fail = [&](const QSqlQuery &query) {
        error = query.lastError();
        db.rollback();
        return false;
    };

    QSqlQuery query(db);
    // The pictures of the patient's studies.
    query.prepare(QStringLiteral("DELETE FROM pictures WHERE (id_act, src_act) IN (SELECT id, src FROM acts WHERE "
                                 "id_patient = :id AND src_patient = :src)"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    if (!exec_prepared(query))
        return fail(query);

    // The questionnaires of the patient's studies (the studies go with them),
    // unless a study of another patient shares one.
    query.prepare(QStringLiteral(
        "DELETE FROM act_contents c USING acts a WHERE a.id_contents = c.id AND a.src_contents = c.src AND "
        "a.id_patient = :id AND a.src_patient = :src AND NOT EXISTS (SELECT 1 FROM acts o WHERE o.id_contents = c.id "
        "AND o.src_contents = c.src AND (o.id_patient <> :other_id OR o.src_patient <> :other_src))"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    // The same key under second names, for the check on other patients. When 5/1 is deleted, a
    // questionnaire also used by a study of 6/1 or 5/2 stays, while two studies of 5/1 sharing one
    // do not protect it.
    query.bindValue(QStringLiteral(":other_id"), id);
    query.bindValue(QStringLiteral(":other_src"), src);
    if (!exec_prepared(query))
        return fail(query);

    query.prepare(QStringLiteral("DELETE FROM patients WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    if (!exec_prepared(query))
        return fail(query);
    query.finish();

    // A key that matched nothing also commits and counts as deleted, unlike in edit_patient.
    if (!db.commit()) {
        error = db.lastError();
        db.rollback();
        return false;
    }
    return true;
}

bool database::delete_patient(PatientsTableModel *model, int id, int src)
{
    if (!require_connection())
        return false;
    emit query_started();

    QSqlError error;
    const bool deleted = delete_patient_records(id, src, error);
    // The row leaves the model only after the commit, so the table does not lose a patient whose
    // deletion was rolled back.
    if (deleted) {
        if (model)
            model->post_remove_row(id, src);
        emit delete_patient_succeed();
    } else {
        report_query_failure(delete_failure, error);
    }
    emit query_finished();
    return deleted;
}
