// Captures from the station's outbox: stored once, whatever became of an
// earlier try, and deleted again when the doctor deleted them meanwhile.

#include "database.h"

#include "capture_row.h"
#include "capture_withdrawals.h"
#include "database_watchdog.h"
#include "globals.h"
#include "pg_binary.h"
#include "query_failure_state.h"

#include <QSqlError>
#include <QUuid>

#include <libpq-fe.h>

capture_row new_capture_row(const QString &name, const QDateTime &date_time, int kind)
{
    capture_row row;
    row.capture_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.kind = kind;
    row.name = name;
    row.date_time = date_time;
    const doctor_info user = current_user.get();
    row.doctor_id = user.id;
    row.doctor_src = user.src;
    row.format = current_image_format != 0 ? QStringLiteral("PNG") : QStringLiteral("JPEG");
    return row;
}

void register_capture_meta_types()
{
    qRegisterMetaType<capture_row>("capture_row");
    qRegisterMetaType<capture_store_result>("capture_store_result");
}

namespace {

const bool capture_types_registered = (register_capture_meta_types(), true);

const char unique_violation[] = "23505";
// The first key of the captures' advisory locks, setting them apart from
// any other lock taken on the server.
constexpr int capture_lock_space = 1667592304;
const QString picture_store_failure = QStringLiteral("Не удалось добавить новое изображение: ");
const QString video_store_failure = QStringLiteral("Не удалось сохранить информацию о записанном видео: ");
const QString deletion_failure = QStringLiteral("Не удалось удалить изображение: ");
// Tries of one store whose new number another writer took meanwhile.
constexpr int number_tries = 5;

// SQLSTATE classes of a server's definite no: data exceptions (22),
// integrity constraints (23) and a trigger's own exception (P0). Anything
// else (a lost connection, a deadline, a lock, a busy server) may pass. A
// unique key taken meanwhile is sorted out before (store_capture_once).
bool server_refused(const QString &state)
{
    return state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("23")) ||
           state.startsWith(QLatin1String("P0"));
}

} // namespace

bool database::reach_server_quietly()
{
    // Tried first, quietly: the outbox says what the doctor must know of
    // an outage, once, not each try.
    if (connected_)
        guard_request();
    if (!(connected_ && link_answers()) && !(link_established_ && restore_link()))
        return false;
    guard_request();
    link_used_.start();
    return true;
}

bool database::find_capture(const QString &capture_id, bool video, int &id, int &src, bool &found)
{
    pg_conn *conn = pg_binary::native_handle(working_connection());
    pg_binary::result match =
        video ? pg_binary::exec(conn, "SELECT id, -1 FROM video_previews WHERE capture_id = CAST($1 AS uuid)",
                                {pg_binary::text(capture_id)})
              : pg_binary::exec(conn, "SELECT id, src FROM pictures WHERE capture_id = CAST($1 AS uuid)",
                                {pg_binary::text(capture_id)});
    return take_found_key(match, id, src, found);
}

bool database::lock_capture(const QString &capture_id, const QString &failure_phrase)
{
    pg_binary::result lock = pg_binary::exec(pg_binary::native_handle(working_connection()),
                                             "SELECT pg_advisory_xact_lock(CAST($1 AS integer), hashtext(CAST($2 AS text)))",
                                             {pg_binary::integer(capture_lock_space), pg_binary::text(capture_id)});
    if (!lock.ok())
        report_query_failure(failure_phrase, lock.error());
    return lock.ok();
}

bool database::insert_capture_video(capture_row &row, const QByteArray &icon, int &id)
{
    pg_conn *conn = pg_binary::native_handle(working_connection());
    pg_binary::result id_result = pg_binary::exec(conn, "SELECT COALESCE((SELECT MAX(id) + 1 FROM video_previews), 1)", {});
    if (!id_result.ok()) {
        report_query_failure(video_store_failure, id_result.error());
        return false;
    }
    id = id_result.rows() > 0 ? int(id_result.integer(0, 0)) : 1;
    pg_binary::result insert = pg_binary::exec(
        conn,
        "INSERT INTO video_previews (id, name, date_time, icon, filepath, id_doctor, src_doctor, capture_id) "
        "VALUES ($1, $2, CAST($3 AS timestamptz), $4, $5, $6, $7, CAST($8 AS uuid))",
        {pg_binary::integer(id), pg_binary::text(row.name.isNull() ? QString::fromLatin1("") : row.name),
         pg_binary::timestamp(row.date_time), pg_binary::bytes(icon),
         pg_binary::text(row.file_path.isNull() ? QString::fromLatin1("") : row.file_path),
         pg_binary::integer(row.doctor_id), pg_binary::integer(row.doctor_src), pg_binary::text(row.capture_id)});
    if (!insert.ok()) {
        report_query_failure(video_store_failure, insert.error());
        return false;
    }
    return true;
}

void database::store_capture(capture_row row, QByteArray data, QByteArray icon, quint64 request)
{
    capture_withdrawals &marks = *withdrawals_;
    request_watchdog *watchdog = watchdog_.get();
    marks.store_begins(request, row.capture_id, [watchdog] { watchdog->check_now(); });
    int id = -1;
    int src = -1;
    QString reason;
    capture_store_result result = capture_store_result::unreached;
    if (marks.withdrawn()) {
        result = capture_store_result::withdrawn;
    } else if (reach_server_quietly()) {
        for (int attempt = 1; attempt <= number_tries; ++attempt) {
            bool number_taken = false;
            result = store_capture_once(row, data, icon, id, src, reason, number_taken);
            if (!number_taken)
                break;
        }
    } else if (marks.withdrawn()) {
        result = capture_store_result::withdrawn;
    }
    if (result == capture_store_result::retry) {
        qWarning("A capture waits in the outbox for the next try: %s", qUtf8Printable(reason));
        note_if_link_broken();
    }
    if (result != capture_store_result::stored) {
        id = -1;
        src = -1;
    }
    emit capture_stored(row.capture_id, result, id, row.kind == media_video ? -1 : src, reason, request);
    // Only once its answer is posted: a withdrawal that finds the store
    // ended knows the answer is ahead of anything queued after it.
    marks.store_ends(result == capture_store_result::stored);
}

capture_store_result database::store_capture_once(const capture_row &row, const QByteArray &data,
                                                  const QByteArray &icon, int &id, int &src, QString &reason,
                                                  bool &number_taken)
{
    const bool video = row.kind == media_video;
    number_taken = false;
    QList<QPair<QString, QString>> held;
    held_reports_ = &held;
    last_query_failure_state().clear();
    bool found = false;
    bool began = false;
    bool commit_sent = false;
    bool stored = begin_work(began) &&
                  lock_capture(row.capture_id, video ? video_store_failure : picture_store_failure) &&
                  find_capture(row.capture_id, video, id, src, found);
    if (stored && !found) {
        if (video) {
            capture_row video_row = row;
            stored = insert_capture_video(video_row, icon, id);
        } else {
            picture_row picture;
            picture.act_id = row.act_id;
            picture.act_src = row.act_src;
            picture.serie_id = row.serie_id;
            picture.date_time = row.date_time;
            picture.name = row.name;
            picture.doctor_id = row.doctor_id;
            picture.doctor_src = row.doctor_src;
            picture.capture_id = row.capture_id;
            stored = store_encoded_picture(picture, data, icon, row.format, row.description);
            id = picture.id;
            src = picture.src;
        }
    }
    if (stored)
        stored = commit_capture(commit_sent);
    else
        rollback_work(began);
    capture_store_result result = capture_store_result::stored;
    if (!stored) {
        reason = held.isEmpty() ? QString() : held.last().second;
        const QString state = last_query_failure_state();
        if (!commit_sent && withdrawals_->withdrawn()) {
            // Nothing of this try left for good: the server rolled it back,
            // or will when it finds the connection closed.
            result = capture_store_result::withdrawn;
        } else if (state == QLatin1String(unique_violation)) {
            // Another writer took a unique key of the row between the
            // look-up and the insert. The capture's own id: an earlier try
            // of it, still with the server as this one began, has
            // committed it, and it is stored. Otherwise the row's new
            // number (the highest plus one, which another station may take
            // at the same moment): a try with a new number may pass.
            const bool looked = find_capture(row.capture_id, video, id, src, found);
            number_taken = looked && !found;
            result = looked && found ? capture_store_result::stored : capture_store_result::retry;
        } else if (server_refused(state)) {
            result = capture_store_result::refused;
        } else {
            result = capture_store_result::retry;
        }
    }
    held_reports_ = nullptr;
    return result;
}

bool database::commit_capture(bool &commit_sent)
{
    pg_conn *conn = pg_binary::native_handle(working_connection());
    commit_sent = withdrawals_->send_commit_unless_withdrawn([conn] { return conn && PQsendQuery(conn, "COMMIT") == 1; });
    if (!commit_sent) {
        if (!withdrawals_->withdrawn())
            report_query_failure(QStringLiteral("Не удалось завершить транзакцию: "),
                                 pg_binary::result(nullptr, conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                                                                 : QStringLiteral("нет соединения с сервером"))
                                     .error());
        rollback_work(true);
        return false;
    }
    in_transaction_ = false;
    bool committed = true;
    while (PGresult *answer = PQgetResult(conn)) {
        pg_binary::result commit(answer);
        if (!commit.ok() && committed) {
            committed = false;
            report_query_failure(QStringLiteral("Не удалось завершить транзакцию: "), commit.error());
        }
    }
    return committed;
}

void database::discard_capture(QString capture_id)
{
    if (!reach_server_quietly()) {
        emit capture_discarded(capture_id, false);
        return;
    }
    QList<QPair<QString, QString>> held;
    held_reports_ = &held;
    pg_conn *conn = pg_binary::native_handle(working_connection());
    bool began = false;
    bool done = begin_work(began) && lock_capture(capture_id, deletion_failure);
    if (done) {
        pg_binary::result pictures = pg_binary::exec(conn, "DELETE FROM pictures WHERE capture_id = CAST($1 AS uuid)",
                                                     {pg_binary::text(capture_id)});
        done = pictures.ok();
        if (!done)
            report_query_failure(deletion_failure, pictures.error());
    }
    if (done) {
        pg_binary::result videos = pg_binary::exec(
            conn, "DELETE FROM video_previews WHERE capture_id = CAST($1 AS uuid)", {pg_binary::text(capture_id)});
        done = videos.ok();
        if (!done)
            report_query_failure(QStringLiteral("Не удалось удалить информацию о видео: "), videos.error());
    }
    if (done)
        done = commit_work(began);
    else
        rollback_work(began);
    held_reports_ = nullptr;
    if (!done) {
        qWarning("A deleted capture's row waits for the next try: %s",
                 qUtf8Printable(held.isEmpty() ? QString() : held.last().second));
        note_if_link_broken();
    }
    emit capture_discarded(capture_id, done);
}
