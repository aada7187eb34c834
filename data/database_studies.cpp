// Studies: the list of a patient's studies, reading one study with its
// questionnaire, adding and changing a study with its pictures, deleting a
// study with everything that hangs on it.

#include "database.h"

#include "globals.h"
#include "studies_table_model.h"
#include "thread_call.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>

namespace {

// Each kind names the Qt type that typed() gives a value before it is bound or passed on, so even
// a NULL carries its column's type.
enum value_kind { as_int, as_text, as_date, as_bool };

// Column kinds of `acts` and `act_contents`, in table order.
const value_kind act_kinds[15] = {as_int,  as_int, as_text, as_text, as_text, as_text, as_text, as_int,
                                  as_int,  as_int, as_int,  as_int,  as_int,  as_int,  as_date};

// Indexes count the table's columns from 0, id and src first. From 17 on flags and details
// alternate: 17 (target_area) is a flag, 18 (target_area_size) its text. The last one, 39
// (endometriosis), is a flag with no detail.
value_kind contents_kind(int index)
{
    if (index <= 3)
        return as_int;
    if (index == 4)
        return as_date;
    if (index <= 16)
        return as_text;
    if (index == 39)
        return as_bool;
    return index % 2 ? as_bool : as_text; // 17, 19, … flags; 18, 20, … their details
}

// The columns after id and src, so entry n takes index n + 2 of the value list: births_num is
// index 2, endometriosis 39. Values are bound by position, so a new column also needs
// contents_kind() and the counts 38, 39 and 40 below changed.
const char *const contents_columns[38] = {
    "births_num", "abortions_num", "menstruation_date", "complaints", "habbits", "drugs", "sti", "pathologies",
    "surveys", "contraception", "treatment", "cervix_form", "cervix_state", "colposcopy_class", "colposcopy_junction",
    "target_area", "target_area_size", "open_glands", "open_glands_state", "retention_cysts", "retention_cysts_size",
    "blood_vessels", "blood_vessels_type", "keratosis", "keratosis_thickness", "mosaic", "mosaic_class", "punctuation",
    "punctuation_class", "acetowhite_epithelium", "acetowhite_epithelium_class", "ectopy", "ectopy_area_size",
    "abnormal_epithelium", "abnormal_epithelium_differentation", "iodine_negative_area", "iodine_negative_area_size",
    "endometriosis"};

// The columns of acts after id and src, shifted by two in the same way: id_contents is index 12,
// src_contents 13, date 14. The order must match act_kinds.
const char *const act_columns[13] = {"incoming_diagnosis", "outgoing_diagnosis", "conclusion", "recommendations",
                                     "note", "id_type", "id_patient", "src_patient", "id_doctor", "src_doctor",
                                     "id_contents", "src_contents", "date"};

// The value as its column takes it; a null value stays NULL.
QVariant typed(const QVariant &value, value_kind kind)
{
    // An index past the end of a list arrives as an invalid QVariant, which counts as null, so a
    // missing answer is bound as NULL. Text that is not a number becomes 0 in toInt().
    switch (kind) {
    case as_int:
        return value.isNull() ? QVariant(QVariant::Int) : QVariant(value.toInt());
    case as_text:
        return value.isNull() ? QVariant(QVariant::String) : QVariant(value.toString());
    case as_date:
        return value.isNull() ? QVariant(QVariant::Date) : QVariant(value.toDate());
    case as_bool:
        return value.isNull() ? QVariant(QVariant::Bool) : QVariant(value.toBool());
    }
    return value;
}

// Puts each name into the format and joins the results with commas: "%1 = ?" turns act_columns
// into "incoming_diagnosis = ?, outgoing_diagnosis = ?" and so on.
QString joined(const char *const *names, int count, const QString &format)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << format.arg(QString::fromLatin1(names[i]));
    return parts.join(QStringLiteral(", "));
}

// placeholders(3) gives "?, ?, ?". The count must equal the number of values bound afterwards.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

// Takes the result of prepare() along, so callers bind their values without testing it and a
// failure is reported in one place.
bool database::exec_study_statement(QSqlQuery &query, bool prepared, const QString &failure_phrase)
{
    if (exec_prepared(query, prepared))
        return true;
    report_query_failure(failure_phrase, query.lastError());
    return false;
}

// Takes the highest id under this node's src as that of the row just inserted. store_study() calls
// it on the same connection before the commit, where its own new row is already visible. On
// failure id is left unchanged.
bool database::read_new_study_id(const QString &table, int &id)
{
    // The table name is one of two constants of this file.
    QSqlQuery query(working_connection());
    bool prepared = query.prepare(QStringLiteral("SELECT MAX(id) FROM ") + table + QStringLiteral(" WHERE src = :src"));
    query.bindValue(QStringLiteral(":src"), node_number_);
    if (!exec_study_statement(query, prepared,
                              QStringLiteral("Не удалось получить максимальное значение ID таблицы ") + table +
                                  QStringLiteral(": ")))
        return false;
    // MAX over no matching rows still returns one row, holding NULL, which toInt() makes 0.
    id = query.next() ? query.value(0).toInt() : 0;
    return true;
}

// Despite their names, user_id and user_src are the patient's key; the logged-in user comes from
// current_user. Each path ends in table_acts_filled with a new model, and the flag tells a failed
// read from a patient without studies.
bool database::fill_table_acts(QString type_act, QString user_id, QString user_src)
{
    Q_UNUSED(type_act)
    if (!require_connection()) {
        // The page takes a failed answer's empty table as "keep what it shows".
        auto *model = new StudiesTableModel;
        // A QObject can only be pushed to another thread from the one it lives in, so the move
        // happens here, before the signal hands the model over.
        if (QCoreApplication::instance())
            model->moveToThread(QCoreApplication::instance()->thread());
        emit table_acts_filled(false, model);
        return false;
    }
    // A local copy keeps the role and the key used below from the same user, even if current_user
    // changes meanwhile.
    const doctor_info user = current_user.get();
    StudiesTableModel::Rows rows;
    QSqlQuery query(working_connection());
    // The column list is a constant of the model, in the order it shows them.
    const QString columns =
        joined(StudiesTableModel::table_columns, StudiesTableModel::column_count, QStringLiteral("acts.%1"));
    bool prepared = false;
    if (user.role == 0) {
        prepared =
            query.prepare(QStringLiteral("SELECT ") + columns +
                          QStringLiteral(" FROM acts WHERE id_patient = :patient_id AND src_patient = :patient_src"));
    } else {
        // Roles other than 0 see studies whose src is 0, their own, and those of doctors who have
        // them as master. User 7 with src 2 gets the studies of doctor (7, 2) and of doctors with
        // id_master 7 and src_master 2.
        prepared = query.prepare(
            QStringLiteral("SELECT ") + columns +
            QStringLiteral(
                " FROM acts WHERE id_patient = :patient_id AND src_patient = :patient_src AND (src = 0 OR "
                "(acts.id_doctor, acts.src_doctor) IN (SELECT id, src FROM doctors WHERE (doctors.id = :user_id AND "
                "doctors.src = :user_src) OR (doctors.id_master = :master_id AND doctors.src_master = :master_src)))"));
        query.bindValue(QStringLiteral(":user_id"), user.id);
        query.bindValue(QStringLiteral(":user_src"), user.src);
        query.bindValue(QStringLiteral(":master_id"), user.id);
        query.bindValue(QStringLiteral(":master_src"), user.src);
    }
    query.bindValue(QStringLiteral(":patient_id"), user_id.toInt());
    query.bindValue(QStringLiteral(":patient_src"), user_src.toInt());
    const bool ok = exec_prepared(query, prepared);
    if (ok) {
        // Every row is read here, so the view never touches this connection.
        while (query.next())
            rows << current_row(query);
    } else {
        report_query_failure(QStringLiteral("Не удалось извлечь информацию об исследованиях: "), query.lastError());
    }
    query.finish();

    auto *model = new StudiesTableModel;
    model->set_rows(rows);
    if (QCoreApplication::instance())
        model->moveToThread(QCoreApplication::instance()->thread());
    emit table_acts_filled(ok, model);
    return ok;
}

// Reads the study by the key in act_data 0 and 1, then its questionnaire by the key found in that
// row. get_act_succeed goes out only if both rows exist. The lists are copies, so the caller gets
// the data through the signal alone.
bool database::get_act(QVariantList act_data, QVariantList specific_act_data)
{
    if (!require_connection())
        return false;
    emit query_started();
    const int id = act_data.value(0).toInt();
    const int src = act_data.value(1).toInt();
    QSqlQuery query(working_connection());
    bool prepared = query.prepare(QStringLiteral("SELECT * FROM acts WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    bool ok = exec_study_statement(query, prepared, QStringLiteral("Не удалось извлечь данные об исследовании: "));
    if (ok && !query.next()) {
        emit database_failed(QStringLiteral("Ошибка при выполнении запроса"),
                             QStringLiteral("Исследование с идентификатором %1:%2 отсутствует в базе данных.").arg(src).arg(id));
        ok = false;
    }
    if (ok) {
        // The key already fills 0 and 1. qMin keeps insert() inside the list: given two entries,
        // the values land at 2, 3 and on to 14, fifteen in all. SELECT * relies on the table's
        // column order matching act_kinds.
        for (int i = 2; i <= 14; ++i)
            act_data.insert(qMin(i, act_data.size()), typed(query.value(i), act_kinds[i]));
        const int contents_id = act_data.value(12).toInt();
        const int contents_src = act_data.value(13).toInt();
        QSqlQuery contents(working_connection());
        const bool contents_prepared =
            contents.prepare(QStringLiteral("SELECT * FROM act_contents WHERE id = :id AND src = :src"));
        contents.bindValue(QStringLiteral(":id"), contents_id);
        contents.bindValue(QStringLiteral(":src"), contents_src);
        ok = exec_study_statement(contents, contents_prepared,
                                  QStringLiteral("Не удалось извлечь данные кольпоскопии: "));
        if (ok && !contents.next()) {
            emit database_failed(QStringLiteral("Ошибка при выполнении запроса"),
                                 QStringLiteral("Данные кольпоскопии с идентификатором %1:%2 отсутствует в базе данных.")
                                     .arg(contents_src)
                                     .arg(contents_id));
            ok = false;
        }
        if (ok) {
            // Here id and src are inserted too, so an empty list ends up with the questionnaire's
            // key at 0 and 1, where store_study() looks for it when editing.
            for (int i = 0; i < 40; ++i)
                specific_act_data.insert(qMin(i, specific_act_data.size()), typed(contents.value(i), contents_kind(i)));
            emit get_act_succeed(act_data, specific_act_data);
        }
    }
    emit query_finished();
    return ok;
}

// Writes the questionnaire, the study and its pictures as one unit of work. Adding puts the new
// keys into act_data; editing finds the study by act_data 0 and 1 and the questionnaire by
// specific_act_data 0 and 1.
bool database::store_study(QVariantList &act_data, const QVariantList &specific_act_data, QStandardItemModel *act_media,
                           bool adding)
{
    // The adding branch assigns entries 0, 1, 12 and 13 by operator[], which needs them to exist.
    // The padding is null and is stored as NULL.
    while (act_data.size() < 15)
        act_data.append(QVariant());
    bool began = false;
    if (!begin_work(began))
        return false;
    QSqlQuery query(working_connection());
    bool ok = true;
    bool prepared = false;
    if (adding) {
        // Of the 39 marks the first is src and the rest are indexes 2 to 39. The id is left to the
        // database, so it has to be read back.
        prepared = query.prepare(QStringLiteral("INSERT INTO act_contents (src, ") +
                                 joined(contents_columns, 38, QStringLiteral("%1")) + QStringLiteral(") VALUES (") +
                                 placeholders(39) + QLatin1Char(')'));
        query.addBindValue(node_number_);
        for (int i = 2; i < 40; ++i)
            query.addBindValue(typed(specific_act_data.value(i), contents_kind(i)));
        ok = exec_study_statement(query, prepared,
                                  QStringLiteral("Не удалось добавить данные колпоскопии нового исследования: "));
        int contents_id = 0;
        ok = ok && read_new_study_id(QStringLiteral("act_contents"), contents_id);
        if (ok) {
            // The study refers to its questionnaire, so that row goes in first and its key
            // replaces whatever the caller had here.
            act_data[12] = contents_id;
            act_data[13] = node_number_;
            prepared = query.prepare(QStringLiteral("INSERT INTO acts (src, ") +
                                     joined(act_columns, 13, QStringLiteral("%1")) + QStringLiteral(") VALUES (") +
                                     placeholders(14) + QLatin1Char(')'));
            query.addBindValue(node_number_);
            for (int i = 2; i <= 14; ++i)
                query.addBindValue(typed(act_data.value(i), act_kinds[i]));
            ok = exec_study_statement(query, prepared, QStringLiteral("Не удалось добавить новое исследование: "));
        }
        int act_id = 0;
        ok = ok && read_new_study_id(QStringLiteral("acts"), act_id);
        if (ok) {
            act_data[0] = act_id;
            act_data[1] = node_number_;
        }
    } else {
        // An update that finds no row stored nothing: the study was deleted
        // meanwhile, from this station or another one.
        const auto study_still_there = [this, &query] {
            // PostgreSQL counts matched rows even when the new values equal the old, so saving an
            // unchanged study passes. The count belongs to the last statement, so this must run
            // before the query is prepared again.
            if (query.numRowsAffected() > 0)
                return true;
            emit database_failed(QStringLiteral("Ошибка при выполнении запроса"),
                                 QStringLiteral("Исследование не сохранено: его больше нет в базе данных "
                                                "(оно было удалено)."));
            return false;
        };
        prepared = query.prepare(QStringLiteral("UPDATE act_contents SET ") +
                                 joined(contents_columns, 38, QStringLiteral("%1 = ?")) +
                                 QStringLiteral(" WHERE id = ? AND src = ?"));
        for (int i = 2; i < 40; ++i)
            query.addBindValue(typed(specific_act_data.value(i), contents_kind(i)));
        query.addBindValue(specific_act_data.value(0).toInt());
        query.addBindValue(specific_act_data.value(1).toInt());
        ok = exec_study_statement(query, prepared, QStringLiteral("Не удалось обновить данные кольпоскопии: ")) &&
             study_still_there();
        if (ok) {
            // Indexes 12 and 13 are rewritten as well, so act_data must still hold the
            // questionnaire's key or the study would lose its link to it.
            prepared =
                query.prepare(QStringLiteral("UPDATE acts SET ") + joined(act_columns, 13, QStringLiteral("%1 = ?")) +
                              QStringLiteral(" WHERE id = ? AND src = ?"));
            for (int i = 2; i <= 14; ++i)
                query.addBindValue(typed(act_data.value(i), act_kinds[i]));
            query.addBindValue(act_data.value(0).toInt());
            query.addBindValue(act_data.value(1).toInt());
            ok = exec_study_statement(query, prepared, QStringLiteral("Не удалось обновить данные исследования: ")) &&
                 study_still_there();
        }
    }
    query.finish();

    // Collects the changes meant for the act_media model. They run only after the commit, so a
    // rollback leaves them unapplied.
    item_changes changes;
    ok = ok && save_act_media(act_data, act_media, changes);
    if (!ok) {
        rollback_work(began);
        return false;
    }
    if (!commit_work(began))
        return false;
    if (act_media && !changes.isEmpty()) {
        // The callback holds the local list by reference, so it has to finish before this function
        // returns. It goes to the model's thread because Qt models are not to be changed from
        // another one.
        run_in_thread_of(act_media, [&changes] {
            for (const auto &change : changes)
                change();
        });
    }
    send_next_serie_id();
    return true;
}

// The keys that store_study() writes go into this function's copy of act_data and do not reach the
// caller. Without a connection only store_act_failed is sent, with no query_started or
// query_finished around it.
bool database::add_act(QVariantList act_data, QVariantList specific_act_data, QStandardItemModel *act_media)
{
    if (!require_connection()) {
        emit store_act_failed();
        return false;
    }
    emit query_started();
    const bool ok = store_study(act_data, specific_act_data, act_media, true);
    if (ok)
        emit add_act_succeed();
    else
        emit store_act_failed();
    emit query_finished();
    return ok;
}

// Signals run as in add_act(), but the lists must carry their keys, laid out as get_act() sends
// them.
bool database::edit_act(QVariantList act_data, QVariantList specific_act_data, QStandardItemModel *act_media)
{
    if (!require_connection()) {
        emit store_act_failed();
        return false;
    }
    emit query_started();
    const bool ok = store_study(act_data, specific_act_data, act_media, false);
    if (ok)
        emit edit_act_succeed();
    else
        emit store_act_failed();
    emit query_finished();
    return ok;
}

// A DELETE that matches no row is not an error, so a study already gone still counts as deleted.
// Unlike in add_act(), the success signal follows query_finished, and a failure has no outcome
// signal besides the returned false.
bool database::delete_act(int act_id, int act_src, int contents_id, int contents_src)
{
    if (!require_connection())
        return false;
    emit query_started();
    bool began = false;
    bool ok = begin_work(began);
    if (ok) {
        // The contents row takes the study (and with it its pictures) along.
        QSqlQuery query(working_connection());
        bool prepared = query.prepare(QStringLiteral("DELETE FROM act_contents WHERE id = :id AND src = :src"));
        query.bindValue(QStringLiteral(":id"), contents_id);
        query.bindValue(QStringLiteral(":src"), contents_src);
        ok = exec_study_statement(query, prepared, QStringLiteral("Не удалось удалить запись исследования: "));
        if (ok) {
            // Pictures are found by the study's own key, not the questionnaire's, hence the two
            // pairs of arguments.
            prepared = query.prepare(QStringLiteral("DELETE FROM pictures WHERE id_act = :id AND src_act = :src"));
            query.bindValue(QStringLiteral(":id"), act_id);
            query.bindValue(QStringLiteral(":src"), act_src);
            ok = exec_study_statement(query, prepared,
                                      QStringLiteral("Не удалось удалить изображения, связанные с исследованием: "));
        }
        // The commit's result becomes the outcome, so delete_act_succeed is not sent for a
        // deletion that failed to commit.
        if (ok)
            ok = commit_work(began);
        else
            rollback_work(began);
    }
    emit query_finished();
    if (ok)
        emit delete_act_succeed();
    return ok;
}
