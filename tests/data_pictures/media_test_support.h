#pragma once

// Shared by the picture and study tests: a worker started once against the
// cluster, requests that wait while this (the GUI) thread keeps serving the
// worker's blocking calls into its models, and small readers of the tables.

#include "data_preview_item.h"
#include "database_worker_harness.h"
#include "globals.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>
#include <memory>

namespace media_test {

const QString main_db = QStringLiteral("Corvessa Orvanta");

using worker_harness::scalar;

inline int count(const QString &sql)
{
    return scalar(main_db, sql).toInt();
}

// Runs `f` in the worker's thread and waits for it while this thread keeps
// serving the worker's calls into models living here; then delivers the
// answers the worker queued.
template <typename F> void run(worker_harness::Worker &w, F f)
{
    w.request(f);
    QVERIFY2(w.settle(), "the worker did not finish its request in time");
}

// A small JPEG icon as hex, for picture rows written straight into a table.
inline QString icon_hex(const QColor &color = Qt::blue)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImage icon(12, 8, QImage::Format_RGB32);
    icon.fill(color);
    icon.save(&buffer, "JPEG");
    return QString::fromLatin1(data.toHex());
}

// A worker on a fresh main database, logged in as the administrator.
// A small picture of one colour.
inline QImage filled(const QColor &colour)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A picture of one colour stored through the worker as the camera page
// stores it, and a gallery item for it (the caller's); null when not stored.
inline DataPreviewItem *store_gallery_picture(worker_harness::Worker &w, const QColor &colour,
                                              const QString &description)
{
    auto *stored = new DataPreviewItem(QStringLiteral("кольпоскопия"), QDateTime::currentDateTime(), media_picture, true);
    auto *picture = new QImage(filled(colour));
    run(w, [stored, picture, description](database *db) {
        db->save_img_to_db(stored, picture, description, false, false);
    });
    DataPreviewItem *item = stored->stored_in_db ? new DataPreviewItem(*stored) : nullptr;
    delete stored;
    delete picture;
    return item;
}

inline std::unique_ptr<worker_harness::Worker> start_worker()
{
    test_pg::drop_databases({main_db});
    test_pg::write_installation_settings();
    auto w = std::make_unique<worker_harness::Worker>();
    w->initialize();
    doctor_info admin;
    admin.id = 0;
    admin.src = 0;
    admin.role = 0;
    current_user.set(admin);
    return w;
}

// Removes what a test stored, keeping the built-in rows.
// `all_pictures` removes the built-in pictures too.
inline bool clean_tables(bool all_pictures)
{
    return test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER IF EXISTS refuse ON pictures"),
                                   QStringLiteral("DROP FUNCTION IF EXISTS refuse_picture()"),
                                   all_pictures ? QStringLiteral("DELETE FROM pictures")
                                                : QStringLiteral("DELETE FROM pictures WHERE src <> 0"),
                                   QStringLiteral("DELETE FROM video_previews"),
                                   QStringLiteral("DELETE FROM act_contents WHERE src <> 0")});
}

// Makes the server refuse a picture statement: `when` is the trigger's
// timing and event ("BEFORE UPDATE", "BEFORE INSERT"), `condition` its WHEN.
inline bool refuse_pictures(const QString &when, const QString &condition)
{
    return test_pg::exec(main_db, {QStringLiteral("CREATE FUNCTION refuse_picture() RETURNS trigger AS $$ BEGIN "
                                                  "RAISE EXCEPTION 'picture refused by test'; END $$ LANGUAGE plpgsql"),
                                   QStringLiteral("CREATE TRIGGER refuse ") + when +
                                       QStringLiteral(" ON pictures FOR EACH ROW WHEN (") + condition +
                                       QStringLiteral(") EXECUTE FUNCTION refuse_picture()")});
}

} // namespace media_test
