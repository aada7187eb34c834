// The signed-in window's snapshots through a database outage, at exit and on
// bad files, on a cluster of the test's own that it stops and starts: the
// doctor is told once when the connection goes and comes back, without a
// box between the snapshot key and the camera; a snapshot kept on disk
// reaches its row once the server answers, one the doctor deleted never; a
// snapshot reaching the window as it closes and a save the database does not
// answer in time at close land on disk and are stored at the next start;
// nothing opens a dialog while the window closes; a backup the server
// refuses is set aside once; with the database and the disk both away a
// picture waits in memory; the disk copy on a full disk is reported and
// leaves nothing cut off, and a cut-off file is never added.

#include "hostile_pictures.h"
#include "next_start_notes.h"
#include "ordered_worker.h"
#include "noise_picture.h"
#include "own_pg_cluster.h"

#include "admin_window_fixture.h"
#include "pg_window_setup.h"

#include "camera_page.h"
#include "database.h"
#include "database_worker_harness.h"
#include "globals.h"
#include "page_manager.h"
#include "photo_page.h"
#include "picture_backup.h"
#include "picture_backup_register.h"
#include "picture_file_write.h"
#include "picture_integrity.h"
#include "pop_up_widget.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>

#include <algorithm>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString main_db = QStringLiteral("Corvessa Orvanta");


int pictures_named(const QString &name)
{
    return worker_harness::scalar(main_db, QStringLiteral("SELECT count(*) FROM pictures WHERE name = '%1'").arg(name))
        .toInt();
}

QStringList backup_files()
{
    return QDir(images_path).entryList({QStringLiteral("*_backup*")}, QDir::Files);
}

int gallery_entries_named(QStandardItemModel *model, const QString &name)
{
    int found = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        found += model->item(row)->text() == name ? 1 : 0;
    return found;
}

DataPreviewItem *gallery_entry_named(QStandardItemModel *model, const QString &name)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row)->text() == name)
            return static_cast<DataPreviewItem *>(model->item(row));
    }
    return nullptr;
}

bool registered(const QString &name)
{
    const QList<picture_backup> waiting = picture_backup_register::waiting();
    return std::any_of(waiting.cbegin(), waiting.cend(), [&name](const picture_backup &b) { return b.name == name; });
}

// The server takes no picture while this trigger is on (a definite no, as
// for a row it cannot take).
const QStringList refuse_pictures = {
    QStringLiteral("CREATE OR REPLACE FUNCTION refuse_picture() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                   "'refused'; END $$ LANGUAGE plpgsql"),
    QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON pictures FOR EACH ROW EXECUTE FUNCTION refuse_picture()")};
const QStringList take_pictures = {QStringLiteral("DROP TRIGGER IF EXISTS refuse ON pictures")};

// A session of the test's own on the server. What it holds (a lock) is let
// go when it ends, also when a check fails on the way.
class server_session
{
public:
    explicit server_session(int port)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(test_pg::host());
        db.setPort(port);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(main_db);
        opened = db.open();
    }
    ~server_session() { end(); }
    server_session(const server_session &) = delete;
    server_session &operator=(const server_session &) = delete;

    bool is_open() const { return opened; }
    bool exec(const QString &sql) { return QSqlQuery(QSqlDatabase::database(name, false)).exec(sql); }
    void end()
    {
        if (!QSqlDatabase::contains(name))
            return;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

private:
    const QString name = QStringLiteral("test session");
    bool opened = false;
};

// The key of the lock by which a test session holds the pictures' inserts
// on the server.
constexpr int held_insert_lock = 7301;

// Sessions of the server with an insert of a picture, running, waiting or
// left in an open transaction.
int sessions_inserting_pictures()
{
    return worker_harness::scalar(main_db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid <> "
                                                          "pg_backend_pid() AND query LIKE 'INSERT INTO pictures%'"))
        .toInt();
}

// What the window said at the next start about the last close.
bool told_at_start(const RecordingPresenter &presenter, const QString &words)
{
    return std::any_of(presenter.messages.cbegin(), presenter.messages.cend(),
                       [&words](const auto &m) { return (m.title + m.text).contains(words); });
}

} // namespace

class TestMainWindowPictureBackups : public QObject, private AdminWindowFixture
{
    Q_OBJECT

    std::unique_ptr<OwnPgCluster> cluster;

    // A snapshot as the camera page hands it to the data layer.
    void snapshot(const QString &name)
    {
        auto *item = new DataPreviewItem(name, QDateTime::currentDateTime(), media_picture, true);
        emit w->saving_img_to_db(item, new QImage(noise(64, 48, 1)), QStringLiteral("камера"), true, false);
    }

    void short_reconnect_pauses()
    {
        database *db = w->database_worker();
        QMetaObject::invokeMethod(db, [db] { db->set_reconnect_delays(200, 1000); }, Qt::QueuedConnection);
        QVERIFY(settle_worker(db));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        cluster = std::make_unique<OwnPgCluster>();
        if (!cluster->running())
            QSKIP("no PostgreSQL server binaries for a cluster of the test's own");
        open_admin_window();
        QVERIFY(w->is_logged_in());
    }

    // A failed check leaves what it changed; put back, the next test runs on
    // its own.
    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        cluster->start(); // refused, harmlessly, when it runs
        const QString away = images_path + QStringLiteral(".away");
        if (QFileInfo(images_path).isFile() && QFile::remove(images_path))
            QDir().rename(away, images_path);
        test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER IF EXISTS refuse ON pictures"),
                                QStringLiteral("DROP TRIGGER IF EXISTS slow ON pictures"),
                                QStringLiteral("DROP TRIGGER IF EXISTS slow_no ON pictures")});
        for (const picture_backup &backup : picture_backup_register::waiting())
            picture_backup_register::discard(backup.file_path);
        if (!w)
            open_admin_window();
        if (!presenter)
            presenter = std::make_unique<RecordingPresenter>();
    }

    void cleanupTestCase()
    {
        close_admin_window();
        cluster.reset();
    }

    void snapshots_through_an_outage()
    {
        short_reconnect_pauses();
        presenter->messages.clear();
        QSignalSpy toasts(popup_widget, &PopUpWidget::text_set);
        QVERIFY(cluster->stop());
        // Three presses during the outage: no box stands between them and
        // the camera, the loss is told once, each picture is kept on disk.
        for (const QString &name : {QStringLiteral("away 1"), QStringLiteral("away 2"), QStringLiteral("away 3")})
            snapshot(name);
        QTRY_VERIFY_WITH_TIMEOUT(registered(QStringLiteral("away 1")) && registered(QStringLiteral("away 2")) &&
                                     registered(QStringLiteral("away 3")),
                                 20000);
        QCOMPARE(backup_files().size(), 3);
        // A toast may replace another before it is read: every one is heard.
        QStringList told;
        for (const QList<QVariant> &toast : qAsConst(toasts))
            told << toast.first().toString();
        QCOMPARE(told.filter(QStringLiteral("Соединение с базой данных потеряно")).size(), 1);
        for (const auto &m : qAsConst(presenter->messages))
            qWarning("box: %s: %s", qPrintable(m.title), qPrintable(m.text));
        QCOMPARE(presenter->messages.size(), 0);

        // The doctor deletes one of them while the server is away: its entry,
        // file and register entry go.
        QStandardItemModel *gallery = w->media_gallery().recent_media_model();
        DataPreviewItem *deleted = gallery_entry_named(gallery, QStringLiteral("away 2"));
        QVERIFY(deleted);
        QVERIFY(!deleted->stored_in_db);
        const QString deleted_file = deleted->file_path;
        QVERIFY(QFileInfo::exists(deleted_file));
        for (int row = 0; row < gallery->rowCount(); ++row)
            gallery->item(row)->setCheckState(gallery->item(row) == deleted ? Qt::Checked : Qt::Unchecked);
        QVERIFY(QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteCheckedGalleryImages_clicked"));
        QTRY_COMPARE(gallery_entries_named(gallery, QStringLiteral("away 2")), 0);
        QVERIFY(!QFileInfo::exists(deleted_file));
        QVERIFY(!registered(QStringLiteral("away 2")));
        // Only the question whether to delete was a box.
        QCOMPARE(presenter->messages.size(), 1);
        presenter->messages.clear();

        // The server comes back: the kept ones are stored once each, the
        // deleted one never, and one entry each is left in the gallery.
        const int toasts_before_return = toasts.size();
        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("away 1")), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("away 3")), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(backup_files().size(), 0, 10000);
        QVERIFY(picture_backup_register::waiting().isEmpty());
        for (int round = 0; round < 2; ++round)
            QVERIFY(settle_worker(w->database_worker()));
        QCOMPARE(pictures_named(QStringLiteral("away 2")), 0);
        for (const QString &name : {QStringLiteral("away 1"), QStringLiteral("away 3")}) {
            QCOMPARE(gallery_entries_named(gallery, name), 1);
            DataPreviewItem *filed = gallery_entry_named(gallery, name);
            QVERIFY(filed->stored_in_db);
            QVERIFY(filed->file_path.isEmpty());
        }
        QCOMPARE(gallery_entries_named(gallery, QStringLiteral("away 2")), 0);
        QCOMPARE(worker_harness::scalar(main_db, QStringLiteral("SELECT description FROM pictures WHERE name = 'away 1'")),
                 QStringLiteral("камера"));
        QStringList told_on_return;
        for (int i = toasts_before_return; i < toasts.size(); ++i)
            told_on_return << toasts.at(i).first().toString();
        QVERIFY2(!told_on_return.filter(QStringLiteral("добавлен в базу данных")).isEmpty() ||
                     !told_on_return.filter(QStringLiteral("Соединение с базой данных восстановлено")).isEmpty(),
                 qPrintable(told_on_return.join(QStringLiteral(" | "))));
        QCOMPARE(presenter->messages.size(), 0);

        snapshot(QStringLiteral("back"));
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("back")), 1, 20000);
        QVERIFY(picture_backup_register::waiting().isEmpty());
    }

    // The doctor opens the photo page during the outage: its refill finds no
    // server, the backups come back into the gallery, and the gallery's own
    // delete button takes one of them, which then never reaches the database.
    void backup_deleted_with_the_button_after_a_failed_refill()
    {
        short_reconnect_pauses();
        w->page_manager()->setCurrentPage(0);
        QVERIFY(cluster->stop());
        snapshot(QStringLiteral("kept past a failed refill"));
        snapshot(QStringLiteral("deleted past a failed refill"));
        QTRY_VERIFY_WITH_TIMEOUT(registered(QStringLiteral("kept past a failed refill")) &&
                                     registered(QStringLiteral("deleted past a failed refill")),
                                 20000);
        w->page_manager()->setCurrentPage(2);
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 20000);
        QStandardItemModel *gallery = w->media_gallery().recent_media_model();
        DataPreviewItem *deleted = gallery_entry_named(gallery, QStringLiteral("deleted past a failed refill"));
        QVERIFY(deleted);
        const QString deleted_file = deleted->file_path;
        QVERIFY(QFileInfo::exists(deleted_file));
        for (int row = 0; row < gallery->rowCount(); ++row)
            gallery->item(row)->setCheckState(gallery->item(row) == deleted ? Qt::Checked : Qt::Unchecked);
        QAbstractButton *remove = ui()->buttonDeleteCheckedGalleryImages;
        QVERIFY(remove->isEnabled());
        presenter->messages.clear();
        remove->click();
        QTRY_COMPARE(gallery_entries_named(gallery, QStringLiteral("deleted past a failed refill")), 0);
        QCOMPARE(presenter->messages.size(), 1); // the question whether to delete
        QVERIFY(!QFileInfo::exists(deleted_file));
        QVERIFY(!registered(QStringLiteral("deleted past a failed refill")));
        QVERIFY(registered(QStringLiteral("kept past a failed refill")));

        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("kept past a failed refill")), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(backup_files().size(), 0, 10000);
        for (int round = 0; round < 2; ++round)
            QVERIFY(settle_worker(w->database_worker()));
        QCOMPARE(pictures_named(QStringLiteral("deleted past a failed refill")), 0);
        w->page_manager()->setCurrentPage(0);
    }

    // The server goes away just after a request used the connection: the
    // next request's query breaks on it. The loss is told before that
    // request's failure, so the failure is said without a box, as part of
    // the outage the doctor was just told of.
    void request_broken_by_the_outage_opens_no_box()
    {
        short_reconnect_pauses();
        database *db = w->database_worker();
        QMetaObject::invokeMethod(db, [db] { db->set_idle_check_ms(600000); }, Qt::QueuedConnection);
        w->page_manager()->setCurrentPage(2);
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 20000);
        QVERIFY(cluster->stop());
        presenter->messages.clear();
        ui()->buttonRefreshGalleryImages->click();
        // The failure and the loss are queued before the refill's end.
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 20000);
        QVERIFY2(popup_widget->popupText().contains(QStringLiteral("подключение")),
                 qPrintable(popup_widget->popupText()));
        for (const auto &m : qAsConst(presenter->messages))
            qWarning("box: %s: %s", qPrintable(m.title), qPrintable(m.text));
        QCOMPARE(presenter->messages.size(), 0);

        QVERIFY(cluster->start());
        QTRY_VERIFY_WITH_TIMEOUT(
            popup_widget->popupText().startsWith(QStringLiteral("Соединение с базой данных восстановлено")), 20000);
        QMetaObject::invokeMethod(db, [db] { db->set_idle_check_ms(database::idle_check_ms); }, Qt::QueuedConnection);
        w->page_manager()->setCurrentPage(0);
        snapshot(QStringLiteral("after the broken request"));
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("after the broken request")), 1, 20000);
        QCOMPARE(presenter->messages.size(), 0);
    }

    // Deleted by the doctor while the worker stores it: the stored row goes
    // too, it is not filed back by a refill.
    void backup_deleted_while_it_is_stored_never_stays()
    {
        QVERIFY(test_pg::exec(main_db, refuse_pictures));
        snapshot(QStringLiteral("deleted while stored"));
        QTRY_VERIFY_WITH_TIMEOUT(registered(QStringLiteral("deleted while stored")), 20000);
        QVERIFY(test_pg::exec(main_db, take_pictures));
        const picture_backup backup = picture_backup_register::waiting().first();
        // Stored before this thread hears of it.
        database *db = w->database_worker();
        QVERIFY(QMetaObject::invokeMethod(db, [db, backup] { db->store_picture_backup(backup); },
                                          Qt::BlockingQueuedConnection));
        QCOMPARE(pictures_named(QStringLiteral("deleted while stored")), 1);
        QStandardItemModel *gallery = w->media_gallery().recent_media_model();
        presenter->messages.clear();
        for (int row = 0; row < gallery->rowCount(); ++row) {
            gallery->item(row)->setCheckState(gallery->item(row)->text() == QStringLiteral("deleted while stored")
                                                  ? Qt::Checked
                                                  : Qt::Unchecked);
        }
        QVERIFY(QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteCheckedGalleryImages_clicked"));
        QCOMPARE(gallery_entries_named(gallery, QStringLiteral("deleted while stored")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("deleted while stored")), 0, 20000);
        for (int round = 0; round < 2; ++round)
            QVERIFY(settle_worker(w->database_worker()));
        QTRY_VERIFY(!w->media_gallery().is_refilling());
        QCOMPARE(gallery_entries_named(gallery, QStringLiteral("deleted while stored")), 0);
        QVERIFY(picture_backup_register::waiting().isEmpty());
    }

    // The backup is encoded and written on the picture worker: while that
    // is busy, the entry is filed and nothing is written yet.
    void backup_is_written_off_the_gui_thread()
    {
        QVERIFY(test_pg::exec(main_db, refuse_pictures));
        presenter->messages.clear();
        auto release = std::make_shared<QSemaphore>();
        w->picture_worker()->run(w.get(), [release] { release->acquire(); }, [] {});
        snapshot(QStringLiteral("refused once"));
        QStandardItemModel *gallery = w->media_gallery().recent_media_model();
        QTRY_COMPARE_WITH_TIMEOUT(gallery_entries_named(gallery, QStringLiteral("refused once")), 1, 20000);
        const bool written_meanwhile = !backup_files().isEmpty();
        release->release();
        QVERIFY(!written_meanwhile);
        QTRY_VERIFY_WITH_TIMEOUT(registered(QStringLiteral("refused once")), 20000);
        QCOMPARE(gallery_entry_named(gallery, QStringLiteral("refused once"))->file_path,
                 picture_backup_register::waiting().first().file_path);
        // The server said no to this picture, not the connection: told by a
        // toast, still no box.
        QTRY_VERIFY(popup_widget->popupText().contains(QStringLiteral("refused once")));
        QCOMPARE(presenter->messages.size(), 0);
        QVERIFY(test_pg::exec(main_db, take_pictures));
        // Stored as at a reconnect, before the next test.
        emit w->picture_backups().storing_picture_backup(picture_backup_register::waiting().first());
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("refused once")), 1, 20000);
        QTRY_VERIFY(picture_backup_register::waiting().isEmpty());
    }

    // A backup stored while a gallery refill is with the worker leaves one
    // entry, the stored one, and no entry of the removed file.
    void backup_stored_during_a_refill_leaves_no_ghost()
    {
        QVERIFY(test_pg::exec(main_db, refuse_pictures));
        snapshot(QStringLiteral("stored in a refill"));
        QTRY_VERIFY_WITH_TIMEOUT(registered(QStringLiteral("stored in a refill")), 20000);
        QVERIFY(test_pg::exec(main_db, take_pictures));
        const QList<picture_backup> waiting = picture_backup_register::waiting();
        QCOMPARE(waiting.size(), 1);
        // The store is with the worker before the refill, and answers while
        // the refill has the unstored entries set aside.
        emit w->picture_backups().storing_picture_backup(waiting.first());
        w->media_gallery().update_media_data();
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("stored in a refill")), 1, 20000);
        for (int round = 0; round < 3; ++round)
            QVERIFY(settle_worker(w->database_worker()));
        QTRY_VERIFY(!w->media_gallery().is_refilling());
        QStandardItemModel *gallery = w->media_gallery().recent_media_model();
        QCOMPARE(gallery_entries_named(gallery, QStringLiteral("stored in a refill")), 1);
        DataPreviewItem *entry = gallery_entry_named(gallery, QStringLiteral("stored in a refill"));
        QVERIFY(entry->stored_in_db);
        QVERIFY(entry->file_path.isEmpty());
        QCOMPARE(backup_files().size(), 0);
    }

    // A backup the server refuses is set aside in "refused" beside the
    // backups, the doctor told once where it is, and it is not offered again.
    void refused_backup_is_set_aside_once()
    {
        QVERIFY(test_pg::exec(main_db, refuse_pictures));
        snapshot(QStringLiteral("never taken"));
        QTRY_VERIFY_WITH_TIMEOUT(registered(QStringLiteral("never taken")), 20000);
        presenter->messages.clear();
        const QString file_name = QFileInfo(picture_backup_register::waiting().first().file_path).fileName();
        // Offered as at a reconnect, twice.
        for (int round = 0; round < 2; ++round) {
            emit w->database_worker()->connection_restored();
            QVERIFY(settle_worker(w->database_worker()));
            QCoreApplication::processEvents();
        }
        const QString refused = QDir(picture_backup_register::refused_folder()).filePath(file_name);
        QTRY_VERIFY(QFileInfo::exists(refused));
        QVERIFY(!registered(QStringLiteral("never taken")));
        QCOMPARE(backup_files().size(), 0);
        QCOMPARE(presenter->messages.size(), 1);
        QVERIFY2(presenter->messages.first().text.contains(QDir::toNativeSeparators(refused)),
                 qPrintable(presenter->messages.first().text));
        QVERIFY(test_pg::exec(main_db, take_pictures));
        QCOMPARE(pictures_named(QStringLiteral("never taken")), 0);
        QVERIFY(QDir(picture_backup_register::refused_folder()).removeRecursively());
    }

    // With the database away and the disk not taking the file, the picture
    // is kept in memory, said once, and written when the disk comes back.
    void database_and_disk_away_keep_the_picture_in_memory()
    {
        short_reconnect_pauses();
        presenter->messages.clear();
        QVERIFY(cluster->stop());
        // The images folder turned into a file: nothing can be written there.
        const QString away = images_path + QStringLiteral(".away");
        QVERIFY(QDir().rename(images_path, away));
        {
            QFile blocker(images_path);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        w->picture_backups().set_memory_retry_interval(200);
        snapshot(QStringLiteral("in memory 1"));
        snapshot(QStringLiteral("in memory 2"));
        QTRY_COMPARE_WITH_TIMEOUT(w->picture_backups().pictures_only_in_memory(), 2, 20000);
        const QString told = popup_widget->popupText();
        QVERIFY2(told.contains(QStringLiteral("в памяти")), qPrintable(told));
        QCOMPARE(presenter->messages.size(), 0);
        QStandardItemModel *gallery = w->media_gallery().recent_media_model();
        QCOMPARE(gallery_entries_named(gallery, QStringLiteral("in memory 1")), 1);
        // The disk comes back.
        QVERIFY(QFile::remove(images_path));
        QVERIFY(QDir().rename(away, images_path));
        QTRY_COMPARE_WITH_TIMEOUT(w->picture_backups().pictures_only_in_memory(), 0, 20000);
        QVERIFY(registered(QStringLiteral("in memory 1")));
        QVERIFY(registered(QStringLiteral("in memory 2")));
        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("in memory 1")), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("in memory 2")), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(backup_files().size(), 0, 10000);
        QCOMPARE(presenter->messages.size(), 0);
    }

    // The other way round: the disk stays away, the database comes back.
    void picture_in_memory_is_stored_when_the_database_comes_back()
    {
        short_reconnect_pauses();
        QVERIFY(cluster->stop());
        const QString away = images_path + QStringLiteral(".away");
        QVERIFY(QDir().rename(images_path, away));
        {
            QFile blocker(images_path);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        snapshot(QStringLiteral("in memory 3"));
        QTRY_COMPARE_WITH_TIMEOUT(w->picture_backups().pictures_only_in_memory(), 1, 20000);
        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("in memory 3")), 1, 30000);
        QTRY_COMPARE(w->picture_backups().pictures_only_in_memory(), 0);
        QVERIFY(QFile::remove(images_path));
        QVERIFY(QDir().rename(away, images_path));
        for (int round = 0; round < 2; ++round)
            QVERIFY(settle_worker(w->database_worker()));
        QTRY_COMPARE(gallery_entries_named(w->media_gallery().recent_media_model(), QStringLiteral("in memory 3")), 1);
        QVERIFY(gallery_entry_named(w->media_gallery().recent_media_model(), QStringLiteral("in memory 3"))->stored_in_db);
    }

    // A snapshot posted to the window just before it closes (as the camera
    // thread does while it stops) is stored or kept as a registered backup.
    void snapshot_at_the_moment_of_close_is_kept()
    {
        auto *item = new DataPreviewItem(QStringLiteral("at close"), QDateTime::currentDateTime(), media_picture, true);
        QVERIFY(QMetaObject::invokeMethod(w->camera_page(), "get_cam_snap", Qt::QueuedConnection,
                                          Q_ARG(QImage *, new QImage(noise(64, 48, 2))), Q_ARG(DataPreviewItem *, item),
                                          Q_ARG(QString, QStringLiteral("камера"))));
        w.reset();
        presenter.reset();
        const bool stored = pictures_named(QStringLiteral("at close")) == 1;
        QVERIFY2(stored || registered(QStringLiteral("at close")), "the snapshot was neither stored nor kept on disk");
        // (A start sets up fresh databases: a backup is stored then, a
        // stored picture is gone with the old ones.)
        open_admin_window();
        QVERIFY(w->is_logged_in());
        if (!stored)
            QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("at close")), 1, 30000);
    }

    // A save the database does not answer within the close's deadline is
    // written as a registered backup from what was noted as it left, while
    // the worker still waits; the worker then gives the save up, adding no
    // second backup, and the next start stores it.
    void save_unanswered_at_exit_lands_on_disk()
    {
        // The server holds the save until the test lets go: it cannot answer
        // before the close's deadline however long the close takes to reach
        // the database worker on a busy machine.
        server_session holder(cluster->port());
        QVERIFY(holder.is_open());
        QVERIFY(holder.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(held_insert_lock)));
        QVERIFY(test_pg::exec(main_db,
                              {QStringLiteral("CREATE FUNCTION held_picture() RETURNS trigger AS $$ BEGIN PERFORM "
                                              "pg_advisory_xact_lock(%1); RETURN NEW; END $$ LANGUAGE plpgsql")
                                   .arg(held_insert_lock),
                               QStringLiteral("CREATE TRIGGER slow BEFORE INSERT ON pictures FOR EACH ROW "
                                              "EXECUTE FUNCTION held_picture()")}));
        w->set_close_save_deadline(300);
        snapshot(QStringLiteral("at exit"));
        presenter->messages.clear();
        // Closed right after the snapshot.
        w.reset();
        QCOMPARE(presenter->messages.size(), 0);
        presenter.reset();
        QCOMPARE(backup_files().size(), 1);
        const QList<picture_backup> waiting = picture_backup_register::waiting();
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().name, QStringLiteral("at exit"));
        QCOMPARE(waiting.first().description, QStringLiteral("камера"));
        QImage kept;
        QVERIFY(picture_integrity::read_whole_file(waiting.first().file_path, &kept));
        QCOMPARE(kept.size(), QSize(64, 48));
        // The close did not wait for the held save past its deadline: the
        // worker gave it up, and once let go the server drops it with the
        // connection, storing nothing.
        holder.end();
        QTRY_COMPARE_WITH_TIMEOUT(sessions_inserting_pictures(), 0, 20000);
        QCOMPARE(pictures_named(QStringLiteral("at exit")), 0);
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER slow ON pictures")}));

        // The next start (on fresh databases: the setup drops them) stores
        // it once; what the close could not say is said now.
        open_admin_window();
        QVERIFY(w->is_logged_in());
        QTRY_COMPARE_WITH_TIMEOUT(backup_files().size(), 0, 30000);
        QCOMPARE(pictures_named(QStringLiteral("at exit")), 1);
        QTRY_VERIFY(std::any_of(presenter->messages.cbegin(), presenter->messages.cend(), [](const auto &m) {
            return (m.title + m.text).contains(QStringLiteral("Снимок сохранён на диск")) &&
                   m.text.contains(QStringLiteral("at exit"));
        }));
    }

    // A close with a save the server holds (another session's lock, a
    // paused server) ends soon after the save is written as a backup, not
    // at the request's own deadline: meanwhile the program would still run
    // without a window, and a start would be refused. The next start
    // stores the picture once.
    void close_does_not_wait_for_a_held_save_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("table locked") << false;
        QTest::newRow("server paused") << true;
    }

    void close_does_not_wait_for_a_held_save()
    {
        QFETCH(bool, paused);
        const QString name = paused ? QStringLiteral("held by a pause") : QStringLiteral("held by a lock");
        // The save is the worker's only request: what the window asked for
        // as it opened (a connection being opened among them) is done.
        QVERIFY(settle_worker(w->database_worker()));
        server_session locker(cluster->port());
        QVERIFY(locker.is_open());
        if (paused) {
            QVERIFY(cluster->pause());
        } else {
            QVERIFY(locker.exec(QStringLiteral("BEGIN")));
            QVERIFY(locker.exec(QStringLiteral("LOCK TABLE pictures IN ACCESS EXCLUSIVE MODE")));
        }
        w->set_close_save_deadline(300);
        snapshot(name);
        QElapsedTimer closing;
        closing.start();
        w.reset();
        const qint64 close_ms = closing.elapsed();
        presenter.reset();
        // Let go only now: the close ended while the server still held the save.
        if (paused)
            QVERIFY(cluster->resume());
        locker.end();
        // Well below the watchdog's stall time and the statement timeout,
        // one of which ended the wait before.
        QVERIFY2(close_ms < database::request_stall_ms, qPrintable(QStringLiteral("closed in %1 ms").arg(close_ms)));
        QVERIFY(registered(name));

        open_admin_window();
        QVERIFY(w->is_logged_in());
        QTRY_COMPARE_WITH_TIMEOUT(backup_files().size(), 0, 30000);
        QCOMPARE(pictures_named(name), 1);
        // Said as it was: the server did not answer in time, and the picture
        // waited on disk; it was no lost connection.
        QTRY_VERIFY(told_at_start(*presenter, QStringLiteral("Снимок сохранён на диск")));
        QVERIFY(told_at_start(*presenter, QStringLiteral("не ответила вовремя")));
        QVERIFY(!told_at_start(*presenter, QStringLiteral("Отсутствует подключение")));
    }

    // While the window closes nothing opens a dialog: the data layer's
    // report and the backup of a picture the server refused then are
    // printed and said at the next start.
    void nothing_opens_while_closing()
    {
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("CREATE FUNCTION slow_refusal() RETURNS trigger AS $$ BEGIN "
                                                       "PERFORM pg_sleep(1); RAISE EXCEPTION 'slow refusal'; END $$ "
                                                       "LANGUAGE plpgsql"),
                                        QStringLiteral("CREATE TRIGGER slow_no BEFORE INSERT ON pictures FOR EACH ROW "
                                                       "EXECUTE FUNCTION slow_refusal()")}));
        w->set_close_save_deadline(30000);
        snapshot(QStringLiteral("refused at exit"));
        presenter->messages.clear();
        w.reset();
        QCOMPARE(presenter->messages.size(), 0);
        presenter.reset();
        QVERIFY(registered(QStringLiteral("refused at exit")));
        QVERIFY(QFileInfo::exists(next_start_notes::file_path()));
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER slow_no ON pictures")}));

        open_admin_window();
        QVERIFY(w->is_logged_in());
        QTRY_VERIFY(std::any_of(presenter->messages.cbegin(), presenter->messages.cend(), [](const auto &m) {
            return m.text.contains(QStringLiteral("slow refusal"));
        }));
        QVERIFY(!QFileInfo::exists(next_start_notes::file_path()));
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("refused at exit")), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(backup_files().size(), 0, 10000);
    }

    // A window closed before it told the notes of the last close opens no
    // box as it goes and leaves them for the next start.
    void notes_of_the_last_close_wait_for_a_window_that_stays()
    {
        close_admin_window();
        next_start_notes::keep(QStringLiteral("Снимок сохранён на диск"), QStringLiteral("kept for a start"));
        open_admin_window();
        // Closed before its event loop ran.
        w.reset();
        QCOMPARE(presenter->messages.size(), 0);
        QVERIFY(QFileInfo::exists(next_start_notes::file_path()));

        open_admin_window();
        QTRY_VERIFY(told_at_start(*presenter, QStringLiteral("kept for a start")));
        QVERIFY(!QFileInfo::exists(next_start_notes::file_path()));
    }

    void disk_copy_on_a_full_disk_is_reported()
    {
        QTemporaryDir mount_check;
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=64k"), QStringLiteral("tmpfs"), images_path}) != 0)
            QSKIP("no small file system can be mounted here (the writer's own test covers the full disk)");
        const bool was = save_to_disk_enabled;
        save_to_disk_enabled = true;
        auto *item = new DataPreviewItem(QStringLiteral("full disk"), QDateTime::currentDateTime(), media_picture, true);
        auto *snap = new QImage(noise(600, 400, 4));
        QSignalSpy toasts(popup_widget, &PopUpWidget::text_set);
        QVERIFY(QMetaObject::invokeMethod(w->camera_page(), "get_cam_snap", Q_ARG(QImage *, snap),
                                          Q_ARG(DataPreviewItem *, item), Q_ARG(QString, QStringLiteral("камера"))));
        // The copy is written on the picture worker; its word comes after,
        // and the picture's own toast may follow it at once.
        const auto told_of_the_disk = [&toasts] {
            for (const QList<QVariant> &toast : qAsConst(toasts)) {
                if (toast.first().toString().startsWith(QStringLiteral("Копия снимка не записана на диск")))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(told_of_the_disk(), 20000);
        const QStringList left = QDir(images_path).entryList(QDir::Files | QDir::Hidden);
        save_to_disk_enabled = was;
        QProcess::execute(QStringLiteral("umount"), {images_path});
        QCOMPARE(left, QStringList());
        // The picture itself still reaches the database.
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("full disk")), 1, 20000);
    }

    void cut_file_is_not_added()
    {
        QTemporaryDir dir;
        const QString whole = dir.filePath(QStringLiteral("whole.jpg"));
        QVERIFY(picture_file::write_whole(noise(200, 150, 5), whole, "JPEG", 90));
        const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
        QVERIFY(hostile::write(cut, hostile::truncated_jpeg(200, 150)));

        QSignalSpy saves(w.get(), &MainWindow::saving_img_to_db);
        presenter->messages.clear();
        w->choose_open_file = [cut](const QString &, const QString &, const QString &) { return cut; };
        QVERIFY(QMetaObject::invokeMethod(w->photo_page(), "on_buttonAddNewGalleryImage_clicked"));
        // The file is read on a worker; its answer comes after.
        QTRY_COMPARE_WITH_TIMEOUT(presenter->messages.size(), 1, 20000);
        QCOMPARE(saves.count(), 0);
        QVERIFY(presenter->messages.first().text.contains(QStringLiteral("обрезан")));

        w->choose_open_file = [whole](const QString &, const QString &, const QString &) { return whole; };
        QVERIFY(QMetaObject::invokeMethod(w->photo_page(), "on_buttonAddNewGalleryImage_clicked"));
        QTRY_COMPARE_WITH_TIMEOUT(saves.count(), 1, 20000);
        QVERIFY(settle_worker(w->database_worker()));
    }
};

QTEST_MAIN(TestMainWindowPictureBackups)
#include "test_mainwindow_picture_backups.moc"
