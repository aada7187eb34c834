/*
 * Keeps captures in an SQLite file, one row per capture id, and hands the rows back as entries.
 * Changes go through exec, reads through find and entries; all of them need open_, which the
 * constructor sets, and a database failure leaves its text and code in note_failure's fields, from
 * which damaged tells a broken file from other trouble. File paths pass through stored_path on the
 * way in and resolved_path on the way out, so the journal can move together with the files near
 * it.
 */
#include "capture_journal.h"

#include "data_preview_item.h"
#include "outbox_fault_points.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CaptureJournal", text);
}

// The order is a contract: add binds its values in it and entry_of reads by position, 0 for
// capture_id to 15 for sent. A new column has to be put in all three places and in the table.
const char *const columns =
    "capture_id, kind, state, ended_by, name, date_time, act_id, act_src, serie_id, doctor_id, doctor_src, "
    "description, format, file_path, icon, sent";

// SQLite's own codes of a file that is damaged or is no database at all.
constexpr int sqlite_corrupt = 11;
constexpr int sqlite_notadb = 26;

// For example 267 is 256 + 11, so the mask gives 11, plain corruption. An error without a native
// code gives 0, which damaged does not take for damage by itself.
int native_code_of(const QSqlError &error)
{
    // The primary code: an extended one keeps it in its low byte.
    return error.nativeErrorCode().toInt() & 0xff;
}

} // namespace

// Opens or creates the journal file and its table. A failure does not throw: the reason goes to
// note_failure, and the other methods check open_ before they touch the database.
CaptureJournal::CaptureJournal(const QString &folder)
    : folder_(folder),
      connection_name_(QStringLiteral("capture_journal_") + QUuid::createUuid().toString(QUuid::Id128))
{
    // Qt keeps connections by name for the whole process, and adding one under a used name
    // replaces it. The unique name lets several journals exist side by side.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name_);
    db.setDatabaseName(QDir(folder).filePath(QLatin1String(file_name)));
    if (!db.open()) {
        note_failure(tr("журнал снимков не открывается: ") + db.lastError().text(), native_code_of(db.lastError()));
        return;
    }
    QSqlQuery query(db);
    // A commit is on the disk before it returns, and a kill between two
    // statements leaves the last commit whole.
    open_ = query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && query.exec(QStringLiteral("PRAGMA synchronous=FULL")) &&
            query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS captures ("
                                      " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                      " capture_id TEXT NOT NULL UNIQUE,"
                                      " kind INTEGER NOT NULL,"
                                      " state INTEGER NOT NULL,"
                                      " ended_by TEXT,"
                                      " name TEXT NOT NULL,"
                                      " date_time TEXT NOT NULL,"
                                      " act_id INTEGER, act_src INTEGER, serie_id INTEGER,"
                                      " doctor_id INTEGER, doctor_src INTEGER,"
                                      " description TEXT, format TEXT, file_path TEXT, icon BLOB,"
                                      " sent INTEGER NOT NULL DEFAULT 0)"));
    // The chain of && stops at the first statement that fails, so lastError belongs to that
    // statement.
    if (!open_)
        note_failure(tr("журнал снимков не открывается: ") + query.lastError().text(),
                     native_code_of(query.lastError()));
}

CaptureJournal::~CaptureJournal()
{
    {
        // This handle has to be gone before removeDatabase, or Qt warns that the connection is
        // still in use; hence the inner block. The false keeps a connection that failed to open
        // from being opened again here.
        QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_name_);
}

// Holds the latest failure only. A later successful exec, find or entries does not reset it, so
// read it right after a call that returned false.
void CaptureJournal::note_failure(const QString &text, int native_code)
{
    fault_ = text;
    native_code_ = native_code;
}

// Decides in two steps: the code of the last noted failure first, then a scan of the file. The
// scan reads through the database, so its time grows with the journal.
bool CaptureJournal::damaged()
{
    if (native_code_ == sqlite_corrupt || native_code_ == sqlite_notadb)
        return true;
    // Without an open journal there is nothing to scan, and the code noted on opening has already
    // been judged above.
    if (!open_)
        return false;
    // A failure SQLite did not name as damage: the file's own check says.
    QSqlQuery query(QSqlDatabase::database(connection_name_, false));
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        const int code = native_code_of(query.lastError());
        return code == sqlite_corrupt || code == sqlite_notadb;
    }
    // A sound file gives a single row "ok"; otherwise the rows describe the problems, so the first
    // one is enough.
    return query.next() && query.value(0).toString() != QLatin1String("ok");
}

// Paths inside the folder or one level above it become relative, others stay absolute. With the
// folder /data/outbox, /data/outbox/a.png is stored as a.png and /data/video/b.avi as
// ../video/b.avi, while /home/b.avi would need ../../home/b.avi and is stored in full.
QString CaptureJournal::stored_path(const QString &path) const
{
    if (path.isEmpty())
        return path;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString relative = QDir(folder_).relativeFilePath(absolute);
    if (QDir::isRelativePath(relative) && relative != QLatin1String("..") &&
        !relative.startsWith(QLatin1String("../..")))
        return relative;
    return absolute;
}

// The reverse of stored_path: ../video/b.avi with the folder /data/outbox comes back as
// /data/video/b.avi. An empty path stays empty, so it does not turn into the folder itself.
QString CaptureJournal::resolved_path(const QString &stored, int kind) const
{
    if (stored.isEmpty())
        return stored;
    if (QDir::isRelativePath(stored))
        return QDir::cleanPath(QDir(folder_).absoluteFilePath(stored));
    // Entries of earlier versions hold absolute paths. A picture's file is
    // named by its capture and lives in the outbox: when the data folder
    // was moved since, it is found there.
    if (kind != media_video && !QFileInfo::exists(stored)) {
        // Only the file name is kept from the old path. When no such file is in the folder either,
        // the stored path is returned unchanged.
        const QString here = QDir(folder_).filePath(QFileInfo(stored).fileName());
        if (QFileInfo::exists(here))
            return here;
    }
    return stored;
}

// The single way for changes to reach the table. Values are bound to the question marks by
// position, so their order must follow the SQL text. True means the statement ran, even when its
// WHERE matched no row: set_state for an unknown id still returns true.
bool CaptureJournal::exec(const QString &sql, const QVariantList &values)
{
    if (!open_)
        return false;
    if (outbox_fault_points::at(outbox_fault_points::step::journal_write) == outbox_fault_points::outcome::fail) {
        // Code 0 is no damage code, so damaged goes on to check the file itself.
        note_failure(tr("журнал снимков: на диске нет места"), 0);
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(connection_name_, false));
    if (!query.prepare(sql)) {
        note_failure(tr("журнал снимков: ") + query.lastError().text(), native_code_of(query.lastError()));
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        note_failure(tr("журнал снимков: ") + query.lastError().text(), native_code_of(query.lastError()));
        return false;
    }
    return true;
}

// Adds a new row and does not update an old one: capture_id is unique, so a second add with the
// same id returns false and leaves the first row as it was. ended_by starts as NULL and is filled
// in by set_ended_by or finish_recording.
bool CaptureJournal::add(const capture_row &row, const QByteArray &icon, int state, bool sent)
{
    // A mark for a capture known only by its id (deleted after it was
    // stored) has no name or time: stored as empty, never as NULL, which
    // the journal refuses.
    return exec(QStringLiteral("INSERT INTO captures (%1) VALUES (?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(QLatin1String(columns)),
                {row.capture_id, row.kind, state, QString(row.name + QString::fromLatin1("")),
                 QString(row.date_time.toString(Qt::ISODateWithMs) + QString::fromLatin1("")), row.act_id,
                 row.act_src, row.serie_id, row.doctor_id, row.doctor_src, row.description, row.format,
                 stored_path(row.file_path), icon, sent ? 1 : 0});
}

// Overwrites the state whatever it was; unlike finish_recording it does not spare a deleted entry.
bool CaptureJournal::set_state(const QString &capture_id, int state)
{
    return exec(QStringLiteral("UPDATE captures SET state = ? WHERE capture_id = ?"), {state, capture_id});
}

bool CaptureJournal::set_ended_by(const QString &capture_id, const QString &ended_by)
{
    return exec(QStringLiteral("UPDATE captures SET ended_by = ? WHERE capture_id = ?"), {ended_by, capture_id});
}

bool CaptureJournal::set_file(const QString &capture_id, const QString &file_path)
{
    return exec(QStringLiteral("UPDATE captures SET file_path = ? WHERE capture_id = ?"),
                {stored_path(file_path), capture_id});
}

bool CaptureJournal::set_sent(const QString &capture_id)
{
    return exec(QStringLiteral("UPDATE captures SET sent = 1 WHERE capture_id = ?"), {capture_id});
}

bool CaptureJournal::set_unsent(const QString &capture_id)
{
    return exec(QStringLiteral("UPDATE captures SET sent = 0 WHERE capture_id = ?"), {capture_id});
}

// One statement changes the file, name, icon, ending and state together, so a kill cannot leave
// the row half finished. An entry already marked deleted keeps that state and still gets the other
// values; an entry in another state becomes waiting.
bool CaptureJournal::finish_recording(const QString &capture_id, const QString &file_path, const QByteArray &icon,
                                      const QString &ended_by)
{
    // Named after the file the video is in (the doctor's chosen one).
    return exec(QStringLiteral("UPDATE captures SET file_path = ?, name = ?, icon = ?, ended_by = ?, "
                               "state = CASE WHEN state = ? THEN state ELSE ? END WHERE capture_id = ?"),
                {stored_path(file_path), QFileInfo(file_path).fileName(), icon, ended_by, int(deleted), int(waiting), capture_id});
}

bool CaptureJournal::remove(const QString &capture_id)
{
    return exec(QStringLiteral("DELETE FROM captures WHERE capture_id = ?"), {capture_id});
}

// The query must stand on a row and have selected exactly the list in columns. NULL numbers come
// back as 0 and NULL texts as empty.
CaptureJournal::entry CaptureJournal::entry_of(const QSqlQuery &query) const
{
    entry e;
    e.row.capture_id = query.value(0).toString();
    e.row.kind = query.value(1).toInt();
    e.state = query.value(2).toInt();
    e.ended_by = query.value(3).toString();
    e.row.name = query.value(4).toString();
    e.row.date_time = QDateTime::fromString(query.value(5).toString(), Qt::ISODateWithMs);
    e.row.act_id = query.value(6).toInt();
    e.row.act_src = query.value(7).toInt();
    e.row.serie_id = query.value(8).toInt();
    e.row.doctor_id = query.value(9).toInt();
    e.row.doctor_src = query.value(10).toInt();
    e.row.description = query.value(11).toString();
    e.row.format = query.value(12).toString();
    // Needs the kind read above, since only files other than videos are looked for in the folder.
    e.row.file_path = resolved_path(query.value(13).toString(), e.row.kind);
    e.icon = query.value(14).toByteArray();
    e.sent = query.value(15).toInt() != 0;
    return e;
}

// Keeps "no such capture" apart from "could not read", so a caller does not take a failing disk
// for a missing entry. The output is written only on found and may be null when just the presence
// matters.
CaptureJournal::lookup CaptureJournal::find(const QString &capture_id, entry *found)
{
    if (!open_)
        return lookup::failed;
    QSqlQuery query(QSqlDatabase::database(connection_name_, false));
    if (!query.prepare(QStringLiteral("SELECT %1 FROM captures WHERE capture_id = ?").arg(QLatin1String(columns)))) {
        note_failure(tr("журнал снимков не читается: ") + query.lastError().text(), native_code_of(query.lastError()));
        return lookup::failed;
    }
    query.addBindValue(capture_id);
    if (!query.exec()) {
        note_failure(tr("журнал снимков не читается: ") + query.lastError().text(), native_code_of(query.lastError()));
        return lookup::failed;
    }
    if (!query.next()) {
        // No row, or a step that failed: only the error tells them apart.
        if (query.lastError().isValid()) {
            note_failure(tr("журнал снимков не читается: ") + query.lastError().text(),
                         native_code_of(query.lastError()));
            return lookup::failed;
        }
        return lookup::absent;
    }
    if (found)
        *found = entry_of(query);
    return lookup::found;
}

// Lists the entries in the order they were added, as seq grows with each insert. When a read fails
// midway the list keeps the rows read so far, so false means it may be incomplete.
bool CaptureJournal::entries(QList<entry> *all)
{
    all->clear();
    if (!open_)
        return false;
    QSqlQuery query(QSqlDatabase::database(connection_name_, false));
    // Has to be set before exec; the rows are then read once, without Qt caching them all, icons
    // included.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM captures ORDER BY seq").arg(QLatin1String(columns)))) {
        note_failure(tr("журнал снимков не читается: ") + query.lastError().text(), native_code_of(query.lastError()));
        return false;
    }
    while (query.next())
        *all << entry_of(query);
    // The rows end at the last one, or where a step failed.
    if (query.lastError().isValid()) {
        note_failure(tr("журнал снимков не читается: ") + query.lastError().text(), native_code_of(query.lastError()));
        return false;
    }
    return true;
}
