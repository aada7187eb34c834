#pragma once

// Shared by the picture and study tests: a worker started once against the
// cluster, requests that wait while this (the GUI) thread keeps serving the
// worker's blocking calls into its models, and small readers of the tables.

#include "data_preview_item.h"
#include "database_worker_harness.h"
#include "globals.h"
#include "picture_encoding.h"
#include "thumbnails.h"

#include <QBuffer>
#include <QIcon>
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

// A small picture of one colour.
inline QImage filled(const QColor &colour)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A picture capture as the outbox keeps it: taken now by the logged-in
// user, in the station's picture format.
inline capture_row picture_capture(const QString &name, const QDateTime &date_time = QDateTime::currentDateTime())
{
    return new_capture_row(name, date_time, media_picture);
}

// The worker's answer to one store of a capture; not answered when the
// worker did not finish in time.
struct capture_answer
{
    bool answered = false;
    capture_store_result result = capture_store_result::unreached;
    int id = -1;
    int src = -1;
    QString reason;
};

// A picture encoded as the outbox keeps it, for a capture's row.
inline QByteArray encoded_picture(const capture_row &row, const QImage &picture)
{
    return picture_encoding::encode(picture, row.format, current_compression_level);
}

// A picture's icon as the outbox keeps it.
inline QByteArray encoded_icon(const QImage &picture)
{
    return picture_encoding::encode(picture.scaled(150, 150, Qt::KeepAspectRatio, Qt::FastTransformation),
                                    QStringLiteral("JPEG"), 0);
}

// Queues a store of a picture capture in the worker, as the outbox's
// uploader sends it; the answer comes as capture_stored.
inline void request_picture_store(worker_harness::Worker &w, const capture_row &row, const QImage &picture)
{
    const QByteArray data = encoded_picture(row, picture);
    const QByteArray icon = encoded_icon(picture);
    w.request([row, data, icon](database *db) { db->store_capture(row, data, icon); });
}

// Stores a capture's bytes through the worker as the outbox's uploader does
// and waits for the answer.
inline capture_answer offer_capture(worker_harness::Worker &w, const capture_row &row, const QByteArray &data,
                                    const QByteArray &icon)
{
    capture_answer answer;
    QObject here;
    QObject::connect(w.db, &database::capture_stored, &here,
                     [&answer, asked = row.capture_id](const QString &capture_id, capture_store_result result, int id,
                                                       int src, const QString &reason) {
                         if (capture_id == asked)
                             answer = capture_answer{true, result, id, src, reason};
                     });
    w.request([row, data, icon](database *db) { db->store_capture(row, data, icon); });
    w.settle();
    return answer;
}

// The same for a picture.
inline capture_answer offer_picture(worker_harness::Worker &w, const capture_row &row, const QImage &picture)
{
    return offer_capture(w, row, encoded_picture(row, picture), encoded_icon(picture));
}

// A picture of one colour stored as a capture of the camera, with its
// description, and a gallery item for it with the gallery's icon (the
// caller's); null when not stored.
inline DataPreviewItem *store_gallery_picture(worker_harness::Worker &w, const QColor &colour,
                                              const QString &description)
{
    capture_row row = picture_capture(QStringLiteral("кольпоскопия"));
    row.description = description;
    QImage picture = filled(colour);
    const capture_answer answer = offer_picture(w, row, picture);
    if (answer.result != capture_store_result::stored)
        return nullptr;
    auto *item = new DataPreviewItem(row.name, row.date_time, media_picture, true);
    item->id = answer.id;
    item->src = answer.src;
    item->stored_in_db = true;
    item->capture_id = row.capture_id;
    QIcon icon;
    image_to_icon(&picture, &icon, 150, 150);
    item->setData(icon, Qt::DecorationRole);
    return item;
}

// The built-in administrator is the logged-in user.
inline void sign_in_as_admin()
{
    doctor_info admin;
    admin.id = 0;
    admin.src = 0;
    admin.role = 0;
    current_user.set(admin);
}

// A worker on a fresh main database, logged in as the administrator.
inline std::unique_ptr<worker_harness::Worker> start_worker()
{
    test_pg::drop_databases({main_db});
    test_pg::write_installation_settings();
    auto w = std::make_unique<worker_harness::Worker>();
    w->initialize();
    sign_in_as_admin();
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
