// The signed-in window's snapshots through a database outage, at exit and on
// bad files, on a cluster of the test's own that it stops and starts: the
// doctor is told when the connection goes and comes back, a snapshot kept
// on disk reaches its row once the server answers, a save still unanswered
// at exit lands on disk and is stored at the next start, the disk copy on a
// full disk is reported and leaves nothing cut off, and a cut-off file is
// never added.

#include "hostile_pictures.h"
#include "noise_picture.h"
#include "own_pg_cluster.h"

#include "admin_window_fixture.h"
#include "pg_window_setup.h"

#include "camera_page.h"
#include "database.h"
#include "database_worker_harness.h"
#include "globals.h"
#include "photo_page.h"
#include "picture_backup.h"
#include "picture_file_write.h"
#include "picture_integrity.h"
#include "pop_up_widget.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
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

// Message boxes that, like a doctor who leaves one open, let the program
// run on while they are shown.
class LingeringPresenter : public RecordingPresenter
{
public:
    QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                     const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button) override
    {
        const auto answer = RecordingPresenter::show(parent, icon, title, text, buttons, default_button);
        if (while_shown && title == linger_on) {
            // Once: a message shown meanwhile does not linger again.
            const std::function<void()> linger = std::move(while_shown);
            while_shown = nullptr;
            linger();
        }
        return answer;
    }
    QString linger_on;
    std::function<void()> while_shown;
};

int gallery_entries_named(QStandardItemModel *model, const QString &name)
{
    int found = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        found += model->item(row)->text() == name ? 1 : 0;
    return found;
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

    void cleanupTestCase()
    {
        close_admin_window();
        cluster.reset();
    }

    void snapshots_through_an_outage()
    {
        short_reconnect_pauses();
        presenter.reset();
        auto lingering = std::make_unique<LingeringPresenter>();
        LingeringPresenter *shown = lingering.get();
        presenter = std::move(lingering);
        // The doctor leaves the backup's message open while the server comes
        // back: without a restart and without a request the timer finds the
        // server, and the backup reaches its row and leaves the disk.
        QStringList files_while_away;
        QString toast_while_away;
        shown->linger_on = QStringLiteral("Не удалось добавить изображение в базу данных");
        shown->while_shown = [&] {
            files_while_away = backup_files();
            toast_while_away = popup_widget->popupText();
            QVERIFY(cluster->start());
            QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("away")), 1, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(backup_files().size(), 0, 10000);
            QTRY_VERIFY(popup_widget->popupText().contains(QStringLiteral("добавлен в базу данных")));
        };
        QVERIFY(cluster->stop());
        snapshot(QStringLiteral("away"));
        // Kept on disk, with the two messages the doctor had before, and
        // the loss told.
        QTRY_VERIFY_WITH_TIMEOUT(!files_while_away.isEmpty(), 20000);
        QCOMPARE(files_while_away.size(), 1);
        QVERIFY2(toast_while_away.startsWith(QStringLiteral("Соединение с базой данных потеряно")),
                 qPrintable(toast_while_away));
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("away")), 1, 30000);
        QVERIFY(std::any_of(presenter->messages.cbegin(), presenter->messages.cend(), [](const auto &m) {
            return m.title == QStringLiteral("Отсутствует подключение к базе данных");
        }));
        // One entry in the gallery, the stored one, also once a refill the
        // answers may have asked for is over.
        for (int round = 0; round < 2; ++round)
            QVERIFY(settle_worker(w->database_worker()));
        QCOMPARE(gallery_entries_named(w->media_gallery().recent_media_model(), QStringLiteral("away")), 1);
        DataPreviewItem *filed = nullptr;
        for (int row = 0; row < w->media_gallery().recent_media_model()->rowCount(); ++row) {
            auto *item = static_cast<DataPreviewItem *>(w->media_gallery().recent_media_model()->item(row));
            if (item->text() == QStringLiteral("away"))
                filed = item;
        }
        QVERIFY(filed);
        QVERIFY(filed->stored_in_db);
        QVERIFY(filed->file_path.isEmpty());
        QCOMPARE(worker_harness::scalar(main_db, QStringLiteral("SELECT description FROM pictures WHERE name = 'away'")),
                 QStringLiteral("камера"));

        snapshot(QStringLiteral("back"));
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("back")), 1, 20000);
        QCOMPARE(pictures_named(QStringLiteral("away")), 1);
        QVERIFY(picture_backup_register::waiting().isEmpty());
    }

    void save_unanswered_at_exit_lands_on_disk()
    {
        // A slow database that refuses the picture in the end: its answer,
        // the one order to write the backup, comes as the worker stops.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("CREATE FUNCTION slow_refusal() RETURNS trigger AS $$ BEGIN "
                                                       "PERFORM pg_sleep(1); RAISE EXCEPTION 'slow refusal'; END $$ "
                                                       "LANGUAGE plpgsql"),
                                        QStringLiteral("CREATE TRIGGER slow BEFORE INSERT ON pictures FOR EACH ROW "
                                                       "EXECUTE FUNCTION slow_refusal()")}));
        snapshot(QStringLiteral("at exit"));
        // Closed right after the snapshot.
        w.reset();
        presenter.reset();
        QCOMPARE(backup_files().size(), 1);
        const QList<picture_backup> waiting = picture_backup_register::waiting();
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().name, QStringLiteral("at exit"));
        QCOMPARE(waiting.first().description, QStringLiteral("камера"));
        QImage kept;
        QVERIFY(picture_integrity::read_whole_file(waiting.first().file_path, &kept));
        QCOMPARE(kept.size(), QSize(64, 48));

        // The next start stores it (on fresh databases: the setup drops them).
        open_admin_window();
        QVERIFY(w->is_logged_in());
        QTRY_COMPARE_WITH_TIMEOUT(pictures_named(QStringLiteral("at exit")), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(backup_files().size(), 0, 10000);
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
        QVERIFY(QMetaObject::invokeMethod(w->camera_page(), "get_cam_snap", Q_ARG(QImage *, snap),
                                          Q_ARG(DataPreviewItem *, item), Q_ARG(QString, QStringLiteral("камера"))));
        // The copy is written on the picture worker; its word comes after.
        QTRY_VERIFY_WITH_TIMEOUT(popup_widget->popupText().startsWith(QStringLiteral("Копия снимка не записана на диск")),
                                 20000);
        const QStringList left = QDir(images_path).entryList(QDir::Files | QDir::Hidden);
        const QString toast_text = popup_widget->popupText();
        save_to_disk_enabled = was;
        QProcess::execute(QStringLiteral("umount"), {images_path});
        QCOMPARE(left, QStringList());
        QVERIFY2(toast_text.startsWith(QStringLiteral("Копия снимка не записана на диск")), qPrintable(toast_text));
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
