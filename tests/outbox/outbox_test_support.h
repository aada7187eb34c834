#pragma once

// Shared by the outbox's tests: the stored bytes of a picture row, the
// pictures a capture test takes, and an outbox wired to a worker.

#include "media_test_support.h"
#include "noise_picture.h"
#include "outbox.h"
#include "own_pg_cluster.h"
#include "test_pg.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <memory>

namespace outbox_test {

using media_test::main_db;

// A recording's file (nothing a player would play) and its row; an empty
// row when the file could not be written.
inline capture_row fake_recording(const QString &path)
{
    QFile video(path);
    if (!video.open(QIODevice::WriteOnly) || video.write("not really a video") != 18)
        return capture_row();
    capture_row row = Outbox::new_row(QFileInfo(path).fileName(), QDateTime::currentDateTime(), media_video);
    row.file_path = path;
    return row;
}

// The icon a recording ends with.
inline QImage recording_icon()
{
    QImage icon(150, 150, QImage::Format_RGB32);
    icon.fill(Qt::white);
    return icon;
}

// A snapshot as the camera page makes it (serie -1: a single picture).
inline capture_row snapshot_row(const QString &name, int serie = -1)
{
    capture_row row = Outbox::new_row(name, QDateTime::currentDateTime(), media_picture);
    row.serie_id = serie;
    row.description = QStringLiteral("камера");
    return row;
}

// Paused or locked, the server goes on whatever a test's outcome.
struct server_back
{
    OwnPgCluster *cluster;
    ~server_back() { cluster->resume(); }
};

// A picture's commit held: armed by a row in lose_next_answer, the next
// insert's commit takes hold_ms, whatever the client cancels or closes
// meanwhile, and then goes through: a commit whose answer the client may
// lose. False when it could not be set up.
inline bool create_held_commit(int hold_ms)
{
    return test_pg::exec(
        main_db,
        {QStringLiteral("CREATE TABLE IF NOT EXISTS lose_next_answer (armed integer)"),
         QStringLiteral("DELETE FROM lose_next_answer"),
         QStringLiteral("CREATE OR REPLACE FUNCTION lose_answer() RETURNS trigger AS $$ "
                        "DECLARE armed integer; until timestamptz; BEGIN "
                        "DELETE FROM lose_next_answer; GET DIAGNOSTICS armed = ROW_COUNT; "
                        "IF armed = 0 THEN RETURN NULL; END IF; "
                        "PERFORM set_config('application_name', 'held commit', true); "
                        "until := clock_timestamp() + interval '%1 milliseconds'; "
                        "WHILE clock_timestamp() < until LOOP "
                        "BEGIN PERFORM pg_sleep(0.05); EXCEPTION WHEN query_canceled THEN NULL; END; "
                        "END LOOP; RETURN NULL; END $$ LANGUAGE plpgsql")
             .arg(hold_ms),
         QStringLiteral("DROP TRIGGER IF EXISTS lose_answer ON pictures"),
         QStringLiteral("CREATE CONSTRAINT TRIGGER lose_answer AFTER INSERT ON pictures DEFERRABLE INITIALLY "
                        "DEFERRED FOR EACH ROW EXECUTE FUNCTION lose_answer()")});
}

inline bool arm_held_commit()
{
    return test_pg::exec(main_db, {QStringLiteral("INSERT INTO lose_next_answer VALUES (1)")});
}

inline bool drop_held_commit()
{
    return test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER IF EXISTS lose_answer ON pictures"),
                                   QStringLiteral("DELETE FROM lose_next_answer")});
}

// How many armed commits are being held now; -1 when the server did not
// say, which is not "none". The hold names its session for as long as its
// transaction lasts, naps or not.
inline int held_commits()
{
    bool read = false;
    const int held = worker_harness::scalar(main_db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                                    "application_name = 'held commit'"))
                         .toInt(&read);
    return read ? held : -1;
}

inline bool commit_held() { return held_commits() > 0; }

// An outbox in the folder, storing through the worker's database with
// short retry pauses; null when it does not open.
inline std::unique_ptr<Outbox> connected_outbox(const QString &folder, database *db)
{
    auto outbox = std::make_unique<Outbox>();
    if (!outbox->open(folder))
        return nullptr;
    outbox->set_retry_pauses(100, 400);
    outbox->connect_database(db);
    return outbox;
}

// The picture row's data as one file: its parts in order.
inline QByteArray stored_bytes(const QString &capture_id)
{
    QByteArray data;
    const QString count = worker_harness::scalar(
        main_db, QStringLiteral("SELECT parts_count FROM pictures WHERE capture_id = '%1'").arg(capture_id));
    for (int i = 1; i <= count.toInt(); ++i) {
        const QString hex = worker_harness::scalar(
            main_db, QStringLiteral("SELECT encode(p_%1, 'hex') FROM pictures WHERE capture_id = '%2'").arg(i).arg(capture_id));
        data += QByteArray::fromHex(hex.toLatin1());
    }
    return data;
}

inline int rows_of(const QString &capture_id)
{
    return media_test::count(QStringLiteral("SELECT count(*) FROM pictures WHERE capture_id = '%1'").arg(capture_id));
}

// Picture files the outbox still holds (its journal aside).
inline QStringList outbox_files(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files);
}

// One value the outbox's journal answers, read through a connection of its
// own, as another process would (the outbox may write meanwhile); an
// invalid value when the journal cannot be read, which is never taken for
// an empty one.
inline QVariant journal_value(const QString &folder, const QString &sql)
{
    const QString name = QStringLiteral("journal reader ") + QUuid::createUuid().toString(QUuid::Id128);
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("journal.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// How many entries the journal holds, deletion marks included (a drained
// outbox holds none); -1 when it cannot be read.
inline int journal_entries(const QString &folder)
{
    const QVariant entries = journal_value(folder, QStringLiteral("SELECT count(*) FROM captures"));
    return entries.isValid() ? entries.toInt() : -1;
}

// The journal's file as SQLite lays it out, read while the outbox is
// closed through a connection that folds its log in as it closes, so no
// log is left beside the file (a damage test then hits the file alone);
// zeros when the journal cannot be read.
struct journal_layout
{
    int page_size = 0;
    int captures_root = 0;
};

inline journal_layout layout_of_journal(const QString &folder)
{
    journal_layout layout;
    const QString name = QStringLiteral("journal layout ") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("journal.sqlite")));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA page_size")) && query.next())
                layout.page_size = query.value(0).toInt();
            if (query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'captures'")) && query.next())
                layout.captures_root = query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return layout;
}

inline int journal_captures_root(const QString &folder)
{
    return layout_of_journal(folder).captures_root;
}

// A bad sector: one page of the journal's file holds garbage; false when
// the journal could not be read or written.
inline bool overwrite_journal_page(const QString &folder, int page)
{
    const int page_size = layout_of_journal(folder).page_size;
    if (page < 1 || page_size < 512)
        return false;
    QFile journal(QDir(folder).filePath(QStringLiteral("journal.sqlite")));
    if (!journal.open(QIODevice::ReadWrite) || !journal.seek(qint64(page - 1) * page_size))
        return false;
    return journal.write(QByteArray(page_size, char(0x5a))) == page_size && journal.flush();
}

// The page that roots the table of captures overwritten.
inline bool damage_journal(const QString &folder)
{
    return overwrite_journal_page(folder, journal_captures_root(folder));
}

} // namespace outbox_test
