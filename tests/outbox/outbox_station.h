#pragma once

// What the outbox's tests on a cluster of their own share: a side session
// that locks the stored media while it lives, and the station (its outbox,
// the gallery the doctor sees and what joins them) on a running worker.

#include "outbox_test_support.h"

#include "database.h"
#include "media_gallery.h"
#include "ordered_worker.h"
#include "outbox_gallery.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <memory>

namespace outbox_test {

// A session of the test's own on the station's database, under its own
// connection name; false when it could not open.
inline bool open_side_session(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(test_pg::host());
    db.setPort(test_pg::port());
    db.setUserName(QStringLiteral("postgres"));
    db.setDatabaseName(main_db);
    db.setConnectOptions(QStringLiteral("connect_timeout=2"));
    return db.open();
}

// A session of the test's own that locks the pictures while it lives.
class table_lock
{
public:
    explicit table_lock(const QString &name) : name(name)
    {
        if (open_side_session(name)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            QSqlQuery query(db);
            held = query.exec(QStringLiteral("BEGIN")) &&
                   query.exec(QStringLiteral("LOCK TABLE pictures, video_previews IN ACCESS EXCLUSIVE MODE"));
        }
    }
    ~table_lock()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    table_lock(const table_lock &) = delete;
    table_lock &operator=(const table_lock &) = delete;
    bool held = false;

private:
    QString name;
};

// The station: its outbox and the gallery the doctor sees, filed with what
// the outbox holds and refilled once, as the window starts them.
struct station
{
    station(const QString &folder, database *db, OrderedWorker *pictures, QStringList &notices, QStringList &warnings)
        : notices(notices), warnings(warnings)
    {
        gallery.create_models();
        gallery.set_picture_worker(pictures);
        gallery.connect_database(db);
        gallery.set_station_src(db->node_number());
        opened = outbox.open(folder);
        outbox.set_retry_pauses(20, 150);
        outbox.connect_database(db);
        outbox_gallery = std::make_unique<OutboxGallery>(outbox, gallery);
        QObject::connect(outbox_gallery.get(), &OutboxGallery::notice, &outbox,
                         [this](const QString &text) { this->notices << text; });
        QObject::connect(outbox_gallery.get(), &OutboxGallery::warning, &outbox,
                         [this](const QString &, const QString &text) { this->warnings << text; });
        outbox_gallery->file_held(outbox.held());
        gallery.update_media_data();
        outbox.wake();
    }
    ~station()
    {
        outbox.close();
        outbox_gallery.reset();
        gallery.forget_unstored_pictures();
    }
    station(const station &) = delete;
    station &operator=(const station &) = delete;

    MediaGallery gallery;
    Outbox outbox;
    std::unique_ptr<OutboxGallery> outbox_gallery;
    bool opened = false;
    // What the doctor was told, over every start of the sequence.
    QStringList &notices;
    QStringList &warnings;
};

} // namespace outbox_test
