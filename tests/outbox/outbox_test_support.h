#pragma once

// Shared by the outbox's tests: the stored bytes of a picture row, the
// pictures a capture test takes, and an outbox wired to a worker.

#include "media_test_support.h"
#include "noise_picture.h"
#include "outbox.h"

#include <QDir>
#include <QSignalSpy>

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

} // namespace outbox_test
