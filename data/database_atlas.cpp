// Atlas records: the list of the atlas page, one record's illustration, and
// the writes of the atlas-record editor. Each request switches the working
// connection to the atlas database and back to the main one.

#include "database.h"

#include "database_record_types.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

// A null pointer and a null image both give an empty array, so add_atlas_record can pass its image
// on without testing it first.
QByteArray encode_image(const QImage *image, const QString &format)
{
    QByteArray bytes;
    if (!image || image->isNull())
        return bytes;
    // The buffer writes straight into bytes and does not own it, so the array has to be declared
    // first and outlive the buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image->save(&buffer, format.toLatin1().constData());
    return bytes;
}

// Reads past the end, or from no list at all, give an invalid QVariant instead of an assertion.
// With three entries, i = 3 yields a value that toInt() turns into 0. The index itself must not be
// negative, as only the upper bound is tested.
QVariant list_value(const QList<QVariant> *data, int i)
{
    return data && i < data->size() ? data->at(i) : QVariant();
}

QString list_text(const QList<QVariant> *data, int i)
{
    return list_value(data, i).toString();
}

// Inserts at position i, or appends when the list is shorter.
void insert_at(QList<QVariant> &data, int i, const QVariant &value)
{
    // Inserting shifts the later entries and replaces none: on [a, b], position 0 gives [value, a,
    // b], while position 5 appends at index 2.
    if (i < data.size())
        data.insert(i, value);
    else
        data.append(value);
}

} // namespace

// True means that the working connection is on the atlas database and query_started is out, so the
// caller owes one end_atlas_request. After false it must simply return: nothing was announced that
// would need closing.
bool database::begin_atlas_request()
{
    if (!require_connection())
        return false;
    // A failed switch has reported itself and left the worker unconnected.
    if (!open_atlas())
        return false;
    emit query_started();
    return true;
}

// Counterpart of a successful begin_atlas_request. Callers let their QSqlQuery go out of scope
// first, because the working connection changes its database here.
void database::end_atlas_request()
{
    emit query_finished();
    open_orvanta_DB();
}

// Common end of the three writes. The caller hands over a copy of the error because its query is
// already destroyed, and answer points to the signal that tells of success. The outcome is
// returned unchanged, so a write can end with this call.
bool database::end_atlas_write(bool stored, void (database::*answer)(), const QString &failure_phrase,
                               const QSqlError &error)
{
    // The answer or the failure report goes out before end_atlas_request, and so ahead of
    // query_finished.
    if (stored)
        emit(this->*answer)();
    else
        report_query_failure(failure_phrase, error);
    end_atlas_request();
    return stored;
}

// A null atlas_name lists the whole table; a pointer to a name, even an empty one, filters by it.
// The answer travels in table_atlas_filled, which is emitted on failure too.
bool database::list_atlas(const QString *atlas_name)
{
    register_record_meta_types();
    // Not connected, the answer is a failed one with an empty table.
    const bool connected = begin_atlas_request();

    bool result = false;
    RecordTableModel::Rows rows;
    if (connected) {
        {
            QSqlQuery query(working_connection());
            QString sql = QStringLiteral("SELECT id, src, index, diagnosis_name, "
                                         "atlas_number, atlas_name FROM atlas");
            // Compared as a bound value, so "%" and "_" in a name stand for themselves.
            if (atlas_name)
                sql += QStringLiteral(" WHERE atlas_name = :atlas_name");
            // A record is identified by id and src together, so the order takes both: (src 1, id
            // 7) comes before (src 2, id 3).
            sql += QStringLiteral(" ORDER BY src, id");
            query.prepare(sql);
            // The placeholder exists only in the filtered statement, so the value is bound under
            // the same condition that added the WHERE clause.
            if (atlas_name)
                query.bindValue(QStringLiteral(":atlas_name"), *atlas_name);

            result = exec_prepared(query);
            if (result) {
                while (query.next())
                    rows << current_row(query);
            } else {
                report_query_failure(QStringLiteral("Не удалось извлечь информацию об атласе: "), query.lastError());
            }
        }
        // The query is gone before the connection goes back to the main database.
        end_atlas_request();
    }

    // Created without a parent, since Qt refuses to move an object that has one to another thread.
    // Nothing here deletes the model: it is left to the receiver of the signal.
    auto *model = new AtlasTableModel;
    model->set_rows(rows);
    // An object can only be pushed away from the thread it lives in, so the move happens here,
    // after the rows are set and before the signal. From then on this thread must leave the model
    // alone.
    model->moveToThread(QCoreApplication::instance()->thread());
    emit table_atlas_filled(result, model);
    return result;
}

bool database::fill_table_atlas()
{
    return list_atlas(nullptr);
}

bool database::fill_table_atlas(QString atlas_name)
{
    return list_atlas(&atlas_name);
}

// With the internal target a success is told by the return value alone; failures are still
// reported by signal.
bool database::get_illustration_atlas(int id, int src, int atlas_number, QList<QVariant> *data)
{
    return get_illustration_atlas(id, src, atlas_number, data, internal);
}

// The record is found by id and src. The atlas_number takes no part in the search and is only
// passed through to the list. A null data turns the call into a check that the record exists.
bool database::get_illustration_atlas(int id, int src, int atlas_number, QList<QVariant> *data,
                                      database::TargetName target)
{
    if (!begin_atlas_request())
        return false;

    bool result = false;
    {
        QSqlQuery query(working_connection());
        query.prepare(QStringLiteral("SELECT index, diagnosis_name, description, "
                                     "picture FROM atlas WHERE id = :id AND "
                                     "src = :src"));
        query.bindValue(QStringLiteral(":id"), id);
        query.bindValue(QStringLiteral(":src"), src);
        if (!exec_prepared(query)) {
            report_query_failure(QStringLiteral("Не удалось извлечь данные об иллюстрации: "), query.lastError());
        } else if (!query.next()) {
            // An absent record is no SQL error, so it gets a message of its own. The key is shown
            // with src first: id 15 of src 2 reads 2:15.
            emit database_failed(
                QStringLiteral("Ошибка при выполнении запроса"),
                QStringLiteral("Запись атласа с идентификатором %1:%2 отсутствует в базе данных").arg(src).arg(id));
        } else {
            result = true;
            if (data) {
                // An empty list ends up with exactly these five entries; in a filled one they push
                // the old entries back. The layout differs from the one the writes take: here
                // entry 3 is the picture and entry 4 the atlas number, there entry 3 is the atlas
                // number.
                insert_at(*data, 0, query.value(0).toString());
                insert_at(*data, 1, query.value(1).toString());
                insert_at(*data, 2, query.value(2).toString());
                insert_at(*data, 3, query.value(3).toByteArray());
                insert_at(*data, 4, atlas_number);
            }
        }
    }
    end_atlas_request();
    // Sent after end_atlas_request, so the switch back to the main database has already been made
    // when receivers hear of the result.
    if (result && target != internal)
        emit illustration_atlas_get_succeed(target);
    return result;
}

// Entries 0 to 2 of data are the index, diagnosis name and description, entry 3 the atlas number.
// Missing entries count as empty text or 0. The record is stamped with this station's node number
// as its src.
bool database::add_atlas_record(QList<QVariant> *data, QImage *image, QString format)
{
    if (!begin_atlas_request())
        return false;

    const QByteArray picture = encode_image(image, format);
    bool stored = false;
    QSqlError error;
    {
        QSqlQuery query(working_connection());
        qlonglong new_id = 1;
        // MAX over an empty table returns one row holding NULL, which leaves the id at 1; a
        // highest id of 41 gives 42. The maximum is taken over the records of all stations.
        if (query.exec(QStringLiteral("SELECT MAX(id) FROM atlas")) && query.next() && !query.isNull(0))
            new_id = query.value(0).toLongLong() + 1;
        // Releases the result of the SELECT before the same query object is prepared for the
        // INSERT.
        query.finish();

        const int atlas_number = list_value(data, 3).toInt();
        query.prepare(QStringLiteral("INSERT INTO atlas (id, src, index, "
                                     "diagnosis_name, description, picture, "
                                     "atlas_number) VALUES (:id, :src, :index, "
                                     ":diagnosis_name, :description, :picture, "
                                     ":atlas_number)"));
        query.bindValue(QStringLiteral(":id"), new_id);
        query.bindValue(QStringLiteral(":src"), node_number_);
        query.bindValue(QStringLiteral(":index"), list_text(data, 0));
        query.bindValue(QStringLiteral(":diagnosis_name"), list_text(data, 1));
        query.bindValue(QStringLiteral(":description"), list_text(data, 2));
        query.bindValue(QStringLiteral(":picture"), picture);
        // Atlas 0 is none: the record stays outside the five atlases.
        query.bindValue(QStringLiteral(":atlas_number"),
                        atlas_number != 0 ? QVariant(atlas_number) : QVariant(QVariant::Int));
        stored = exec_prepared(query);
        // Copied at once, because sync_atlas_names is given the same query and may replace its
        // last error.
        error = query.lastError();
        // The new record takes its atlas's display name from the settings.
        sync_atlas_names(query);
    }

    return end_atlas_write(stored, &database::add_atlas_record_succeed,
                           QStringLiteral("Не удалось добавить новую запись в атлас: "), error);
}

// The id and src only select the record and are not changed. To keep the stored picture, pass a
// null pointer: a QImage that is itself null counts as a picture and writes empty bytes over it.
bool database::edit_atlas_record(int id, int src, int atlasnumber, QList<QVariant> *data, QImage *image, QString format)
{
    Q_UNUSED(atlasnumber) // the record's atlas is entry 3 of the list
    if (!begin_atlas_request())
        return false;

    bool stored = false;
    QSqlError error;
    {
        QSqlQuery query(working_connection());
        // Without a picture only the texts change: the stored picture keeps
        // its bytes, neither decoded nor encoded again.
        if (image) {
            query.prepare(QStringLiteral("UPDATE atlas SET index = :index, diagnosis_name = :diagnosis_name, "
                                         "description = :description, picture = :picture, atlas_number = "
                                         ":atlas_number WHERE id = :id AND src = :src"));
            // Only this statement has a picture placeholder, so the value is bound here; the
            // bindings after the branch fit both statements.
            query.bindValue(QStringLiteral(":picture"), encode_image(image, format));
        } else {
            query.prepare(QStringLiteral("UPDATE atlas SET index = :index, diagnosis_name = :diagnosis_name, "
                                         "description = :description, atlas_number = :atlas_number "
                                         "WHERE id = :id AND src = :src"));
        }
        query.bindValue(QStringLiteral(":index"), list_text(data, 0));
        query.bindValue(QStringLiteral(":diagnosis_name"), list_text(data, 1));
        query.bindValue(QStringLiteral(":description"), list_text(data, 2));
        query.bindValue(QStringLiteral(":atlas_number"), list_value(data, 3).toInt());
        query.bindValue(QStringLiteral(":id"), id);
        query.bindValue(QStringLiteral(":src"), src);
        stored = exec_prepared(query);
        error = query.lastError();
        // The edit may have moved the record to another atlas, so the names are brought in line
        // again.
        sync_atlas_names(query);
    }

    return end_atlas_write(stored, &database::edit_atlas_record_succeed,
                           QStringLiteral("Не удалось обновить запись атласа: "), error);
}

// Deleting a record that is already gone is no error in SQL, so it is answered with
// atlas_record_delete_succeed as well.
bool database::delete_atlas_record(int id, int src)
{
    if (!begin_atlas_request())
        return false;

    bool deleted = false;
    QSqlError error;
    {
        QSqlQuery query(working_connection());
        query.prepare(QStringLiteral("DELETE FROM atlas WHERE id = :id AND src = :src"));
        query.bindValue(QStringLiteral(":id"), id);
        query.bindValue(QStringLiteral(":src"), src);
        deleted = exec_prepared(query);
        error = query.lastError();
    }
    return end_atlas_write(deleted, &database::atlas_record_delete_succeed,
                           QStringLiteral("Не удалось удалить запись из атласа: "), error);
}
