// Picture storage: encoding, parts, new keys, saving, reading back,
// descriptions, deleting pictures and video previews, series numbers and the
// pictures filed under a study.

#include "database.h"

#include "date_text.h"
#include "globals.h"
#include "user_rights.h"
#include "picture_encoding.h"
#include "picture_integrity.h"
#include "picture_parts.h"
#include "stored_picture.h"
#include "query_failure_state.h"
#include "pg_binary.h"
#include "thread_call.h"
#include "thumbnails.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>

namespace {

const QString query_failed = QStringLiteral("Ошибка при выполнении запроса");
const QString add_picture_failed = QStringLiteral("Не удалось добавить новое изображение: ");
const QString picture_save_failed = QStringLiteral("Ошибка при попытке сохранения изображения");

// Each part has its own fixed statement; the number never comes from outside.
QByteArray part_update_statement(int part)
{
    // A column name cannot be a bound parameter, so the number is written into the text: part 3
    // gives "UPDATE pictures SET p_3 = $1 ...".
    return "UPDATE pictures SET p_" + QByteArray::number(part) + " = $1 WHERE id = $2 AND src = $3";
}

QByteArray part_select_statement(int part)
{
    // Parts are numbered from 1, as the columns are. The text is returned by value, so a caller
    // that takes constData() from it must use the pointer within the same expression.
    return "SELECT p_" + QByteArray::number(part) + " FROM pictures WHERE id = $1 AND src = $2";
}

// Video items have no picture row of their own: they are looked up with src -1.
int key_src(const DataPreviewItem *item)
{
    return item->item_type == media_video ? -1 : item->src;
}

// Gives the built-in "no image" picture for a null one, so that scaling and encoding have
// something to work on.
QImage picture_or_placeholder(const QImage &picture)
{
    return picture.isNull() ? QImage(QString::fromLatin1(no_image_resource)) : picture;
}

} // namespace

// Makes these types known to Qt by name, so that signals and slots carrying them can be queued
// from one thread to another. Registering a type again under the same name is harmless.
void register_media_meta_types()
{
    // The text must match the type as it is spelled in the signal or slot signature, since a
    // queued connection looks the type up by that name.
    qRegisterMetaType<DataPreviewItem *>("DataPreviewItem*");
    qRegisterMetaType<QImage *>("QImage*");
    qRegisterMetaType<QVector<QImage> *>("QVector<QImage>*");
    qRegisterMetaType<QVector<DataPreviewItem *> *>("QVector<DataPreviewItem*>*");
    qRegisterMetaType<QStandardItemModel *>("QStandardItemModel*");
    qRegisterMetaType<database::TargetName>("database::TargetName");
    qRegisterMetaType<media_key_groups>("media_key_groups");
    qRegisterMetaType<QVector<media_key>>("QVector<media_key>");
}

namespace {
// Registered when the worker's code is loaded, before any connection is made.
const bool media_types_registered = (register_media_meta_types(), true);
} // namespace

// ---- transactions -----------------------------------------------------------------

bool database::begin_work(bool &began)
{
    // The flag tells the caller whether it owns the transaction. A nested call finds
    // in_transaction_ set and gets true with began false; its own commit_work and rollback_work
    // then do nothing, and the outermost caller decides the outcome. Each caller must hand the
    // same flag on to whichever of the two it ends with.
    began = false;
    if (in_transaction_)
        return true;
    if (!working_connection().transaction()) {
        report_query_failure(QStringLiteral("Не удалось начать транзакцию: "), working_connection().lastError());
        return false;
    }
    in_transaction_ = true;
    began = true;
    return true;
}

bool database::commit_work(bool began)
{
    // A nested caller has nothing to commit yet: its true means only that its own statements went
    // through.
    if (!began)
        return true;
    // Cleared before the commit is tried, so that whatever its outcome the next begin_work opens a
    // new transaction.
    in_transaction_ = false;
    if (working_connection().commit())
        return true;
    // Copied before the rollback, which may replace the connection's last error.
    const QSqlError error = working_connection().lastError();
    working_connection().rollback();
    report_query_failure(QStringLiteral("Не удалось завершить транзакцию: "), error);
    return false;
}

void database::rollback_work(bool began)
{
    // A nested caller only returns its failure; the owner of the transaction must then roll back,
    // or the statements done so far would stay in it.
    if (!began)
        return;
    in_transaction_ = false;
    // A connection that broke has taken its transaction with it.
    if (working_connection().isOpen())
        working_connection().rollback();
}

// ---- encoding and storing ---------------------------------------------------------

QByteArray database::encode_picture(const QImage &image, const QString &format)
{
    // The compression level is read anew for each picture, so a changed setting applies from the
    // next one on.
    QByteArray data = picture_encoding::encode(image, format, current_compression_level.load());
    if (data.isEmpty())
        report_failure(picture_save_failed,
                       QStringLiteral("Не удалось извлечь массив данных изображения в формате ") + format);
    // Empty on failure, which has been reported by then; callers test for empty and need no
    // message of their own.
    return data;
}

// Encodes both images before any statement is sent, so an encoding failure leaves the database
// untouched. The row's id and src are filled in only on success.
bool database::store_picture(picture_row &row, const QImage &picture, const QImage &icon, const QString &format,
                             const QString &description)
{
    if (!require_connection())
        return false;
    QByteArray data = encode_picture(picture, format);
    // The icon is JPEG whatever the picture's format. It is not encoded once the picture has
    // failed, so one save does not report two encoding failures.
    QByteArray icon_data = data.isEmpty() ? QByteArray() : encode_picture(icon, QStringLiteral("JPEG"));
    // Nothing decodable would be stored: the save fails, so the caller
    // keeps the picture.
    if (data.isEmpty() || icon_data.isEmpty())
        return false;
    // The buffers are moved, so that the storing code can free them as soon as they are sent.
    return store_encoded_picture(row, std::move(data), std::move(icon_data), format, description);
}

// Inserts the row with its first part, fills the further parts by one UPDATE each, then writes the
// description. All of it is one transaction, so another connection cannot see a row whose
// parts_count promises parts that are not there yet.
bool database::store_encoded_picture(picture_row &row, QByteArray data, QByteArray icon_data, const QString &format,
                                     const QString &description)
{
    bool began = false;
    if (!begin_work(began))
        return false;
    // This is the handle of the same connection that QSqlQuery uses, so statements sent either way
    // fall into the same transaction.
    pg_conn *conn = pg_binary::native_handle(working_connection());
    // A src of -1 means the picture belongs to this station.
    const int src = row.src == -1 ? node_number_ : row.src;

    // MAX over no rows is NULL, and NULL + 1 is still NULL, so the first picture gets 1; with 7 as
    // the highest id the next is 8. Rows inserted earlier in the same transaction are counted too.
    pg_binary::result id_result = pg_binary::exec(
        conn, "SELECT COALESCE((SELECT MAX(id) + 1 FROM pictures WHERE src = $1), 1)", {pg_binary::integer(node_number_)});
    if (!id_result.ok()) {
        report_query_failure(add_picture_failed, id_result.error());
        rollback_work(began);
        return false;
    }
    const int id = id_result.rows() > 0 ? int(id_result.integer(0, 0)) : 1;

    // The count is stored in parts_count, and read_picture relies on it to know how many p_
    // columns to fetch.
    const int count = picture_parts::count_for(format, data.size());
    QList<QByteArray> parts = picture_parts::split(data, count);
    // From here on the bytes are taken from the parts, so the whole buffer is let go before
    // anything is sent.
    data.clear();

    // The signed-in user is recorded as the doctor unless the row names one. Id and src form one
    // key, so both are replaced together.
    doctor_info user = current_user.get();
    if (row.doctor_id != -1) {
        user.id = row.doctor_id;
        user.src = row.doctor_src;
    }
    // Without a study id the study's src is stored as NULL too, even if the row holds one: act_id
    // -1 with act_src 5 gives NULL for both.
    const bool no_act = row.act_id == -1;
    const bool no_capture = row.capture_id.isEmpty();
    // The first part goes in with the row, so the split must give at least one part. A null name
    // is replaced by an empty one, and a missing capture_id is passed as a null string because an
    // empty text cannot be cast to uuid.
    pg_binary::result insert = pg_binary::exec(
        conn,
        "INSERT INTO pictures (id, src, id_act, src_act, id_serie, date_time, name, p_1, parts_count, icon, id_doctor, "
        "src_doctor, capture_id) VALUES ($1, $2, $3, $4, $5, CAST($6 AS timestamptz), $7, $8, $9, $10, $11, $12, "
        "CAST($13 AS uuid))",
        {pg_binary::integer(id), pg_binary::integer(src), pg_binary::integer_or_null(row.act_id, no_act),
         pg_binary::integer_or_null(row.act_src, no_act || row.act_src == -1),
         pg_binary::integer_or_null(row.serie_id, row.serie_id == -1), pg_binary::timestamp(row.date_time),
         pg_binary::text(row.name.isNull() ? QString::fromLatin1("") : row.name), pg_binary::bytes(parts.at(0)),
         pg_binary::integer(count), pg_binary::bytes(icon_data), pg_binary::integer(user.id), pg_binary::integer(user.src),
         pg_binary::text(no_capture ? QString() : row.capture_id)});
    icon_data.clear();
    if (!insert.ok()) {
        report_query_failure(add_picture_failed, insert.error());
        rollback_work(began);
        return false;
    }
    parts[0].clear();

    // Columns count from 1 and the list from 0: i = 2 writes parts[1] into p_2. A picture of one
    // part skips the loop.
    for (int i = 2; i <= count; ++i) {
        pg_binary::result update = pg_binary::exec(conn, part_update_statement(i).constData(),
                                                   {pg_binary::bytes(parts.at(i - 1)), pg_binary::integer(id),
                                                    pg_binary::integer(src)});
        // Each part is freed once it is sent, so memory use falls as a large picture goes out.
        parts[i - 1].clear();
        if (!update.ok()) {
            // Copied because it is used for two messages: one names the part that failed, the
            // other reports the failed query.
            const QSqlError error = update.error();
            report_failure(QStringLiteral("Ошибка при сохранении блока изображения "),
                           QStringLiteral("Ошибка при сохранении блока изображения номер %1: ").arg(i) + error.text());
            report_query_failure(add_picture_failed, error);
            rollback_work(began);
            return false;
        }
    }

    // A description that cannot be written takes the new picture down with it. write_description
    // has already reported the error.
    if (!description.isEmpty() && !write_description(id, src, description)) {
        rollback_work(began);
        return false;
    }
    if (!commit_work(began))
        return false;
    // The caller learns the key only now. If this call was nested, the outer transaction can still
    // be rolled back, and the key is then worth nothing.
    row.id = id;
    row.src = src;
    return true;
}

// Copies what a new row needs and leaves the remaining fields at their defaults, so the doctor and
// the capture id are not taken from the item.
database::picture_row database::picture_row_of(const DataPreviewItem &item)
{
    picture_row row;
    // A video's picture gets -1, which store_encoded_picture turns into this station's number; any
    // other item keeps its own src.
    row.src = item.item_type == media_video ? -1 : item.src;
    row.act_id = item.act_id;
    row.act_src = item.act_src;
    row.serie_id = item.serie_id;
    row.date_time = item.date_time;
    row.name = item.text();
    return row;
}

// Stores the images under a new id and writes the key back into the item only after success, so a
// failed save leaves the item as it was.
bool database::save_img(DataPreviewItem *img_info, QImage *img, QImage *icon, QString format)
{
    if (!img_info || !img || !icon)
        return false;
    picture_row row = picture_row_of(*img_info);
    if (!store_picture(row, *img, *icon, format))
        return false;
    img_info->id = row.id;
    img_info->src = row.src;
    return true;
}

// ---- reading back -------------------------------------------------------------------

bool database::read_picture(int id, int src, QImage *img, int *stored_size, QString *refused)
{
    // False means that a statement failed. A missing row returns true, with size 0 and the "no
    // image" picture; bytes that cannot be taken in also return true, with the reason in refused.
    // A caller that builds on the picture must therefore check refused as well as the result.
    pg_conn *conn = pg_binary::native_handle(working_connection());
    pg_binary::result counted = pg_binary::exec(conn, "SELECT parts_count FROM pictures WHERE id = $1 AND src = $2",
                                                {pg_binary::integer(id), pg_binary::integer(src)});
    if (!counted.ok()) {
        report_query_failure(QStringLiteral("Не удалось извлечь изображение: "), counted.error());
        return false;
    }
    // No row counts as zero parts: the loop below is skipped and nothing is decoded.
    const int count = counted.rows() > 0 ? int(counted.integer(0, 0)) : 0;
    // A picture of one part is decoded straight from the statement's result.
    pg_binary::result single;
    QByteArray data;
    QSqlError failure;
    bool ok = true;
    // The parts are fetched in column order and joined in that order; a failure stops the loop,
    // and the bytes gathered so far are not decoded.
    for (int i = 1; i <= count; ++i) {
        pg_binary::result part = pg_binary::exec(conn, part_select_statement(i).constData(),
                                                 {pg_binary::integer(id), pg_binary::integer(src)});
        if (!part.ok()) {
            failure = part.error();
            ok = false;
            break;
        }
        if (count == 1)
            single = std::move(part);
        else if (part.rows() > 0)
            part.append_bytes(0, 0, data);
    }
    // The bytes may still lie in the result's own memory, which is why single is declared outside
    // the loop and must live until decoding is over.
    if (count == 1 && single.rows() > 0)
        data = single.raw_bytes(0, 0);
    // This is the size of the encoded bytes, not of the decoded image.
    if (stored_size)
        *stored_size = data.size();
    if (img) {
        // The row is outside input: taken in only whole and within the
        // bound, never as whatever a decoder leaves in memory.
        QString fault;
        const bool row_read = ok && count > 0;
        if (!row_read || !stored_picture::decode_picture(data, img, &fault))
            img->load(QString::fromLatin1(no_image_resource));
        // Filled only when the row was there and its bytes were turned down, so a missing row or a
        // failed query is not taken for a refusal.
        if (row_read && !fault.isEmpty() && refused)
            *refused = fault;
    }
    if (!ok)
        report_query_failure(QStringLiteral("Не удалось извлечь изображение: "), failure);
    return ok;
}

// Takes the picture from the capture's own file or from the database and answers through img, the
// result and img_got. A request with target internal gets no signals at all;
// save_selected_to_folder gets img_got but no query_started.
bool database::get_img(DataPreviewItem *img_info, QImage *img, database::TargetName target)
{
    // A capture not yet stored is read from its file in the station's
    // outbox, never as a row: it has none yet.
    if (img_info && reads_from_own_file(*img_info)) {
        if (target != internal && target != save_selected_to_folder)
            emit query_started();
        QImage picture;
        // The database is tried only when the file is gone. A file that exists but cannot be read
        // is a failure, not a reason to look elsewhere.
        bool ok = picture_integrity::read_whole_file(img_info->file_path, &picture);
        if (!ok && !QFile::exists(img_info->file_path)) {
            QString refused;
            // Both conditions are needed, because read_picture returns true even for bytes it
            // refused.
            ok = read_stored_capture(img_info->capture_id, &picture, &refused) && refused.isEmpty();
            if (!refused.isEmpty())
                say_picture_refused(img_info->text(), img_info->id, img_info->src, refused);
        }
        // A failed read still gives the requester something to show.
        if (img)
            *img = ok ? picture : QImage(QString::fromLatin1(no_image_resource));
        if (target != internal) {
            emit img_got(ok, target);
            if (target != save_selected_to_folder)
                emit query_finished();
        }
        return ok;
    }
    if (!require_connection()) {
        // Answered all the same: a requester waits for its answer before it
        // asks again, and would wait for good.
        if (target != internal)
            emit img_got(false, target);
        return false;
    }
    if (target != internal && target != save_selected_to_folder)
        emit query_started();
    int stored_size = 0;
    QString refused;
    // A null item skips the read, but the signals below still go out, with ok false.
    const bool read = img_info && read_picture(img_info->id, key_src(img_info), img, &stored_size, &refused);
    if (!refused.isEmpty())
        say_picture_refused(img_info->text(), img_info->id, key_src(img_info), refused);
    // A picture not taken in is no answer to build on: the requester shows
    // the "no image" picture it was given, and stores nothing made of it.
    const bool ok = read && refused.isEmpty();
    if (img_info)
        img_info->stored_size = stored_size;
    if (target != internal) {
        emit img_got(ok, target);
        emit query_finished();
    }
    return ok;
}

// Tells the user once for each combination of key, name and reason, so opening the same damaged
// picture again does not repeat the message. The same picture with a new reason is told again.
void database::say_picture_refused(const QString &name, int id, int src, const QString &why)
{
    const QString text = QStringLiteral("Изображение «%1» (номер %2, узел %3) не показано: %4. Вместо него показано "
                                        "«нет изображения», и ничего из него не сохраняется.")
                             .arg(name)
                             .arg(id)
                             .arg(src)
                             .arg(why);
    // Named by its key, and by its name too: a capture not yet stored has
    // no key of its own.
    const QString told = QStringLiteral("%1\x1f%2\x1f%3\x1f%4").arg(id).arg(src).arg(name, why);
    // The separator character keeps the fields apart: id 1 with src 23 does not look like id 12
    // with src 3. Repeats go to the debug log alone.
    if (refusals_told_.contains(told)) {
        qDebug("%s", qUtf8Printable(text));
        return;
    }
    refusals_told_.insert(told);
    qWarning("%s", qUtf8Printable(text));
    report_failure(QStringLiteral("Изображение из базы данных не прочитано"), text);
}

// Like read_picture, it may return true with refused filled in, so callers check both.
bool database::read_stored_capture(const QString &capture_id, QImage *img, QString *refused)
{
    // The uploader stored it and took its file away while the entry asked
    // for it was on its way here: its row holds the picture now.
    int id = -1;
    int src = -1;
    bool found = false;
    // The order matters: the connection is checked before the lookup uses it, and found is tested
    // only after find_capture has succeeded. A capture with no row returns false without a message
    // from here.
    if (capture_id.isEmpty() || !require_connection() || !find_capture(capture_id, false, id, src, found) || !found)
        return false;
    return read_picture(id, src, img, nullptr, refused);
}

bool database::reads_from_own_file(const DataPreviewItem &item)
{
    // Series and videos are excluded, and so is an item without a file path, which goes the
    // database way instead.
    return item.item_type == media_picture && !item.stored_in_db && !item.file_path.isEmpty();
}

// ---- descriptions -------------------------------------------------------------------

bool database::get_imgs_description(DataPreviewItem *img_info, database::TargetName target)
{
    if (!img_info)
        return false;
    if (!require_connection()) {
        emit imgs_description_got(false, QString(), target);
        return false;
    }
    emit query_started();
    QSqlQuery query(working_connection());
    // The result of prepare is handed to exec_prepared, so that a failed prepare and a failed run
    // are reported in one place.
    const bool prepared = query.prepare(QStringLiteral("SELECT description FROM pictures WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":id"), img_info->id);
    query.bindValue(QStringLiteral(":src"), key_src(img_info));
    QString description;
    const bool ok = exec_prepared(query, prepared);
    if (!ok)
        report_query_failure(QStringLiteral("Не удалось извлечь описание изображения: "), query.lastError());
    else if (query.next())
        description = query.value(0).toString();
    // A picture without a row or a description gives ok true with an empty text; ok false is left
    // for a failed query or connection.
    emit imgs_description_got(ok, description, target);
    emit query_finished();
    return ok;
}

// Opens no transaction and announces nothing on success, so store_encoded_picture can call it
// within its own. An update that matches no row still counts as success.
bool database::write_description(int id, int src, const QString &description)
{
    QSqlQuery query(working_connection());
    const bool prepared =
        query.prepare(QStringLiteral("UPDATE pictures SET description = :description WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":description"), description);
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    if (exec_prepared(query, prepared))
        return true;
    report_query_failure(QStringLiteral("Не удалось обновить описание изображения: "), query.lastError());
    return false;
}

bool database::update_imgs_description(DataPreviewItem *img_info, QString description)
{
    if (!require_connection() || !img_info)
        return false;
    if (!write_description(img_info->id, key_src(img_info), description))
        return false;
    // Sent after the write has succeeded; a failure is answered by the return value alone.
    emit imgs_description_updated();
    return true;
}

// ---- deleting -------------------------------------------------------------------------

bool database::delete_img(int id, int src)
{
    // Checks only the key, not whose picture it is: delete_changeable comes here for users who may
    // change every record. A row that is already gone counts as success.
    if (!require_connection())
        return false;
    QSqlQuery query(working_connection());
    const bool prepared = query.prepare(QStringLiteral("DELETE FROM pictures WHERE id = :id AND src = :src"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":src"), src);
    if (exec_prepared(query, prepared))
        return true;
    report_query_failure(QStringLiteral("Не удалось удалить изображение: "), query.lastError());
    return false;
}

bool database::delete_video_preview(int id)
{
    // Video previews are keyed by id alone, without a src.
    if (!require_connection())
        return false;
    QSqlQuery query(working_connection());
    const bool prepared = query.prepare(QStringLiteral("DELETE FROM video_previews WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (exec_prepared(query, prepared))
        return true;
    report_query_failure(QStringLiteral("Не удалось удалить информацию о видео: "), query.lastError());
    return false;
}

namespace {

// The rows the signed-in user may change: their own and those of the users
// they created; a built-in row (station 0) is the administrator's alone.
// The user's key is bound twice under two names.
const char *const changeable_picture_sql =
    "DELETE FROM pictures WHERE id = :id AND src = :src AND src <> 0 AND (id_doctor, src_doctor) IN "
    "(SELECT id, src FROM doctors WHERE (id = :user_id AND src = :user_src) "
    "OR (id_master = :master_id AND src_master = :master_src))";
const char *const changeable_video_sql =
    "DELETE FROM video_previews WHERE id = :id AND (id_doctor, src_doctor) IN "
    "(SELECT id, src FROM doctors WHERE (id = :user_id AND src = :user_src) "
    "OR (id_master = :master_id AND src_master = :master_src))";
// These run after a delete that removed nothing: a row that is still there belongs to someone
// else.
const char *const picture_left_sql = "SELECT 1 FROM pictures WHERE id = :id AND src = :src";
const char *const video_left_sql = "SELECT 1 FROM video_previews WHERE id = :id";

} // namespace

// Has three outcomes: false when a statement failed, true with kept false when the row is gone,
// and true with kept true when it stays because it is not this user's to delete.
bool database::delete_changeable(const media_key &key, const doctor_info &user, bool &kept)
{
    kept = false;
    const bool video = key.type == media_video;
    const QString failure = video ? QStringLiteral("Не удалось удалить информацию о видео: ")
                                  : QStringLiteral("Не удалось удалить изображение: ");
    // Only pictures and videos have rows here; a key of another type, such as a series, is an
    // error and makes delete_media_keys undo the whole deletion.
    if (!video && key.type != media_picture) {
        report_query_failure(failure, input_error(QStringLiteral("неизвестный вид записи")));
        return false;
    }
    if (may_change_every_record(user))
        return video ? delete_video_preview(key.id) : delete_img(key.id, key.src);
    // Shared by the delete and the check after it. The video statements have no :src placeholder,
    // so it is bound for pictures only.
    const auto bind_key = [&key, video](QSqlQuery &query) {
        query.bindValue(QStringLiteral(":id"), key.id);
        if (!video)
            query.bindValue(QStringLiteral(":src"), key.src);
    };
    QSqlQuery query(working_connection());
    const bool prepared =
        query.prepare(QString::fromLatin1(video ? changeable_video_sql : changeable_picture_sql));
    bind_key(query);
    query.bindValue(QStringLiteral(":user_id"), user.id);
    query.bindValue(QStringLiteral(":user_src"), user.src);
    query.bindValue(QStringLiteral(":master_id"), user.id);
    query.bindValue(QStringLiteral(":master_src"), user.src);
    if (!exec_prepared(query, prepared)) {
        report_query_failure(failure, query.lastError());
        return false;
    }
    // One affected row settles it, and the second query is spared.
    if (query.numRowsAffected() > 0)
        return true;
    // Nothing went: the row was gone already, or it is not the user's.
    QSqlQuery left(working_connection());
    const bool left_prepared = left.prepare(QString::fromLatin1(video ? video_left_sql : picture_left_sql));
    bind_key(left);
    if (!exec_prepared(left, left_prepared)) {
        report_query_failure(failure, left.lastError());
        return false;
    }
    // A row still found is reported as kept, not as a failure, so the other entries can still go.
    kept = left.next();
    return true;
}

bool database::delete_media_keys(media_key_groups keys, bool whole_gallery)
{
    QVector<media_key> kept;
    // Each return goes through here, so one call sends exactly one of the two signals. On failure
    // the list is emptied, since it would describe a deletion that did not take place.
    const auto answer = [this, whole_gallery, &kept](bool ok) {
        if (!ok)
            kept.clear();
        if (whole_gallery)
            emit media_data_deleted(ok, kept);
        else
            emit selected_media_data_deleted(ok, kept);
        return ok;
    };
    if (!require_connection())
        return answer(false);
    // Nothing to delete is a success and needs no transaction.
    if (keys.isEmpty())
        return answer(true);
    // Whose rows may go is read once: a change of user meanwhile does not
    // split the deletion.
    const doctor_info user = current_user.get();
    // All the entries go or none: the gallery takes its rows away only when
    // this answers success.
    bool began = false;
    if (!begin_work(began))
        return answer(false);
    // Counts groups, not keys: groups of 3, 1 and 1 keys report 1, 2 and 3.
    int counted = 0;
    for (const QVector<media_key> &group : qAsConst(keys)) {
        for (const media_key &key : group) {
            bool not_theirs = false;
            // The error has been reported by delete_changeable; the rollback brings back the rows
            // deleted for earlier keys.
            if (!delete_changeable(key, user, not_theirs)) {
                rollback_work(began);
                return answer(false);
            }
            if (not_theirs)
                kept << key;
        }
        // Sent before the commit, so full progress does not yet mean that the rows are gone.
        emit delete_progress_changed(++counted);
    }
    // The commit runs first and its result is what gets announced, so success is not signalled for
    // a deletion that was undone.
    return answer(commit_work(began));
}

// ---- series numbers -----------------------------------------------------------------

void database::send_next_serie_id()
{
    // Takes the highest series number of this station plus one: 13 after 12, and 1 when no picture
    // has a series, since MAX ignores NULL. The query reserves nothing; a number counts as used
    // once a picture is stored with it.
    QSqlQuery query(working_connection());
    const bool prepared =
        query.prepare(QStringLiteral("SELECT COALESCE((SELECT MAX(id_serie) + 1 FROM pictures WHERE src = :src), 1)"));
    query.bindValue(QStringLiteral(":src"), node_number_);
    if (!exec_prepared(query, prepared)) {
        report_query_failure(
            QStringLiteral("Не удалось извлечь информацию по номерам последовательностей снимков, выполненных с данного узла:"),
            query.lastError());
        // No number is sent after a failure, so a receiver must not count on an answer to each
        // request.
        return;
    }
    emit setting_serie_id(query.next() ? query.value(0).toInt() : 0);
}

// ---- pictures of a study ------------------------------------------------------------

bool database::save_act_media(const QVariantList &act_data, QStandardItemModel *act_media, item_changes &changes)
{
    // Files the study's items. It opens no transaction: unless the caller has one open, each
    // picture commits on its own and stays even if a later one fails. The items themselves are not
    // changed here; the changes are queued, so a failed save leaves them as they were as long as
    // the queue is not run.
    if (!act_media)
        return true;
    // The first two values of act_data are the study's key: id, then src.
    const int act_id = act_data.value(0).toInt();
    const int act_src = act_data.value(1).toInt();
    // Rows go from last to first, so the bottom one gets the lowest new id: with 10 as the highest
    // id, three new pictures in rows 0, 1 and 2 get 13, 12 and 11.
    for (int row = act_media->rowCount() - 1; row >= 0; --row) {
        auto *item = dynamic_cast<DataPreviewItem *>(act_media->item(row));
        if (!item)
            continue;
        if (item->item_type == media_video) {
            // A video outside a series is not filed under the study, so its study key is reset.
            // The queued functions hold the bare item pointer, so the items must live until they
            // have run.
            changes << [item] {
                item->act_id = -1;
                item->act_src = -1;
            };
            continue;
        }
        // The key is captured by value, because these locals are gone by the time the change runs.
        changes << [item, act_id, act_src] {
            item->act_id = act_id;
            item->act_src = act_src;
        };
        if (item->item_type == media_picture) {
            if (!save_act_media_item(item, act_id, act_src, changes))
                return false;
        } else if (item->item_type == media_serie) {
            // The series entry itself is not stored; its children are saved one by one.
            for (int k = item->rowCount() - 1; k >= 0; --k) {
                auto *child = dynamic_cast<DataPreviewItem *>(item->child(k));
                if (!child)
                    continue;
                // A video in a series is passed -1 for both numbers, so it does not get the
                // study's key.
                const bool video = child->item_type == media_video;
                if (!save_act_media_item(child, video ? -1 : act_id, video ? -1 : act_src, changes))
                    return false;
            }
        }
    }
    return true;
}

bool database::name_study_copy(picture_row &row, int act_id, int act_src, const QDateTime &filed)
{
    // The name holds the second it was filed, which the study window showed
    // it under: two copies filed under one study in the same second would
    // share it, and a name that becomes a file name or a key shadows the
    // other. A later second is taken while the name is the study's already.
    row.date_time = filed.isValid() ? filed : QDateTime::currentDateTime();
    // Searching over the same connection also finds copies stored earlier in the same, still open
    // transaction.
    pg_conn *conn = pg_binary::native_handle(working_connection());
    // Example: a copy filed at 10:15:30 while the names for :30 and :31 are taken gets the name
    // for 10:15:32. The row's date_time moves along, so name and time agree.
    for (int tries = 0;; ++tries) {
        row.name = date_text::study_copy_name(row.date_time, act_src, act_id);
        pg_binary::result taken = pg_binary::exec(conn, "SELECT 1 FROM pictures WHERE name = $1 LIMIT 1",
                                                  {pg_binary::text(row.name)});
        if (!taken.ok()) {
            report_query_failure(add_picture_failed, taken.error());
            return false;
        }
        // The search is bounded: after 3600 steps, one hour past the starting time, the name is
        // accepted as it stands.
        if (taken.rows() == 0 || tries >= 3600)
            return true;
        row.date_time = row.date_time.addSecs(1);
    }
}

// Settles one item: a removed one may lose its row, one that is not new only gets its study key
// queued, and a new one is read, scaled to an icon and stored as a separate row.
bool database::save_act_media_item(DataPreviewItem *item, int act_id, int act_src, item_changes &changes)
{
    changes << [item, act_id, act_src] {
        item->act_id = act_id;
        item->act_src = act_src;
    };
    if (item->is_removed) {
        // A new item is a copy of a picture owned elsewhere (the gallery's
        // own stored picture): dropping it from the study deletes nothing.
        if (!item->stored_in_db || item->is_new)
            return true;
        // What is left here is a stored picture that is not new to the study, so its own row is
        // deleted.
        return delete_img(item->id, key_src(item));
    }
    if (!item->is_new)
        return true;

    // The source depends on where the picture is: its row if it is stored, the capture's row if
    // its file has gone, otherwise the file. If the capture's row cannot be read, the last branch
    // tries the missing file and reports that failure.
    QImage picture;
    QString refused;
    // Returns false so that a refusal can be reported and returned in one statement. The message
    // goes out directly because no query has failed.
    const auto refuse_study = [this, item](const QString &why) {
        emit database_failed(QStringLiteral("Ошибка при сохранении исследования"),
                             QStringLiteral("Снимок «%1» не прочитан из базы данных: %2. Исследование не сохранено.")
                                 .arg(item->text(), why));
        return false;
    };
    if (item->stored_in_db) {
        // A failed query has been reported by read_picture; bytes it refused come back as true and
        // are caught by the next check.
        if (!read_picture(item->id, key_src(item), &picture, nullptr, &refused))
            return false;
        // A copy of a picture not taken in would file the "no image"
        // picture as the patient's for good.
        if (!refused.isEmpty())
            return refuse_study(refused);
        picture = picture_or_placeholder(picture);
    } else if (!QFile::exists(item->file_path) && read_stored_capture(item->capture_id, &picture, &refused)) {
        // A capture the outbox stored after the study took it.
        if (!refused.isEmpty())
            return refuse_study(refused);
        picture = picture_or_placeholder(picture);
    } else {
        // A file the doctor imported comes from outside: its header is read
        // before any decoding, so a header claiming a huge picture or a file
        // larger than any bounded picture is refused without filling memory,
        // and a cut-off file is not filed as the patient's picture for good.
        QString fault;
        if (!picture_integrity::read_whole_file(item->file_path, &picture, &fault)) {
            emit database_failed(QStringLiteral("Ошибка при сохранении исследования"),
                                 QStringLiteral("Не удалось прочитать файл снимка %1: %2. Исследование не сохранено.")
                                     .arg(QDir::toNativeSeparators(item->file_path), fault));
            return false;
        }
    }
    // Fits the icon into 150 by 150 and keeps the proportions: 600x300 becomes 150x75, and a
    // smaller picture is enlarged, 75x50 to 150x100.
    const QImage icon = picture.scaled(150, 150, Qt::KeepAspectRatio, Qt::FastTransformation);
    // Any setting other than 0 stores the copy as BMP. The icon stays JPEG either way.
    const QString format = current_image_format != 0 ? QStringLiteral("BMP") : QStringLiteral("JPEG");

    // Starts from an empty row and does not take over the item's id or src, so the copy does not
    // pass for the picture it was made from.
    picture_row row;
    // Sets the row's name and date_time together, and must run before the row is stored.
    if (!name_study_copy(row, act_id, act_src, item->date_time))
        return false;
    row.act_id = act_id;
    row.act_src = act_src;
    row.serie_id = item->serie_id;
    if (!store_picture(row, picture, icon, format))
        return false;
    // The row is captured by value because it is local. The item takes date_time from it too,
    // since the search for a free name may have moved the time on.
    changes << [item, row] {
        item->date_time = row.date_time;
        item->setText(row.name);
        item->id = row.id;
        item->src = row.src;
    };
    return true;
}
