#include "capture_journal.h"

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

const char *const columns =
    "capture_id, kind, state, ended_by, name, date_time, act_id, act_src, serie_id, doctor_id, doctor_src, "
    "description, format, file_path, icon, sent";

} // namespace

CaptureJournal::CaptureJournal(const QString &folder)
    : connection_name_(QStringLiteral("capture_journal_") + QUuid::createUuid().toString(QUuid::Id128))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name_);
    db.setDatabaseName(QDir(folder).filePath(QStringLiteral("journal.sqlite")));
    if (!db.open()) {
        fault_ = tr("журнал снимков не открывается: ") + db.lastError().text();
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
    if (!open_)
        fault_ = tr("журнал снимков не открывается: ") + query.lastError().text();
}

CaptureJournal::~CaptureJournal()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_name_);
}

bool CaptureJournal::exec(const QString &sql, const QVariantList &values)
{
    if (!open_)
        return false;
    if (outbox_fault_points::at(outbox_fault_points::step::journal_write) == outbox_fault_points::outcome::fail) {
        fault_ = tr("журнал снимков: на диске нет места");
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(connection_name_, false));
    if (!query.prepare(sql)) {
        fault_ = tr("журнал снимков: ") + query.lastError().text();
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        fault_ = tr("журнал снимков: ") + query.lastError().text();
        return false;
    }
    return true;
}

bool CaptureJournal::add(const capture_row &row, const QByteArray &icon, int state)
{
    // A mark for a capture known only by its id (deleted after it was
    // stored) has no name or time: stored as empty, never as NULL, which
    // the journal refuses.
    return exec(QStringLiteral("INSERT INTO captures (%1) VALUES (?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
                    .arg(QLatin1String(columns)),
                {row.capture_id, row.kind, state, QString(row.name + QString::fromLatin1("")),
                 QString(row.date_time.toString(Qt::ISODateWithMs) + QString::fromLatin1("")), row.act_id,
                 row.act_src, row.serie_id, row.doctor_id, row.doctor_src, row.description, row.format, row.file_path,
                 icon});
}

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
    return exec(QStringLiteral("UPDATE captures SET file_path = ? WHERE capture_id = ?"), {file_path, capture_id});
}

bool CaptureJournal::set_sent(const QString &capture_id)
{
    return exec(QStringLiteral("UPDATE captures SET sent = 1 WHERE capture_id = ?"), {capture_id});
}

bool CaptureJournal::set_unsent(const QString &capture_id)
{
    return exec(QStringLiteral("UPDATE captures SET sent = 0 WHERE capture_id = ?"), {capture_id});
}

bool CaptureJournal::finish_recording(const QString &capture_id, const QString &file_path, const QByteArray &icon,
                                      const QString &ended_by)
{
    // Named after the file the video is in (the doctor's chosen one).
    return exec(QStringLiteral("UPDATE captures SET file_path = ?, name = ?, icon = ?, ended_by = ?, "
                               "state = CASE WHEN state = ? THEN state ELSE ? END WHERE capture_id = ?"),
                {file_path, QFileInfo(file_path).fileName(), icon, ended_by, int(deleted), int(waiting), capture_id});
}

bool CaptureJournal::remove(const QString &capture_id)
{
    return exec(QStringLiteral("DELETE FROM captures WHERE capture_id = ?"), {capture_id});
}

namespace {

CaptureJournal::entry entry_of(const QSqlQuery &query)
{
    CaptureJournal::entry e;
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
    e.row.file_path = query.value(13).toString();
    e.icon = query.value(14).toByteArray();
    e.sent = query.value(15).toInt() != 0;
    return e;
}

} // namespace

std::optional<CaptureJournal::entry> CaptureJournal::find(const QString &capture_id)
{
    if (!open_)
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(connection_name_, false));
    query.prepare(QStringLiteral("SELECT %1 FROM captures WHERE capture_id = ?").arg(QLatin1String(columns)));
    query.addBindValue(capture_id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return entry_of(query);
}

QList<CaptureJournal::entry> CaptureJournal::entries()
{
    QList<entry> result;
    if (!open_)
        return result;
    QSqlQuery query(QSqlDatabase::database(connection_name_, false));
    if (!query.exec(QStringLiteral("SELECT %1 FROM captures ORDER BY seq").arg(QLatin1String(columns))))
        return result;
    while (query.next())
        result << entry_of(query);
    return result;
}
