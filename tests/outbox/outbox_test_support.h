#pragma once

// Shared by the outbox's tests: the stored bytes of a picture row, the
// pictures a capture test takes, and an outbox wired to a worker.

#include "media_test_support.h"
#include "noise_picture.h"
#include "outbox.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace outbox_test {

using media_test::main_db;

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

} // namespace outbox_test
