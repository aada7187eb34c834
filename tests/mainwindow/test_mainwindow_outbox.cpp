// The signed-in window's captures on the station's outbox, on a cluster of
// the test's own that it stops and starts: a snapshot taken while the
// server is away keeps every detail and the doctor who took it, however the
// connection comes back; one the doctor deleted never comes back, whatever
// refill runs meanwhile; one not yet stored is saved to disk as the picture
// it is, and with the server hung it is saved and deleted at once; a
// recording finished during an outage reaches the gallery and its
// row; the doctor hears of the outage once, and nothing claims a picture is
// held in memory; a capture the disk cannot take at close is named at the
// next start, and the close opens no box.

#include "noise_picture.h"
#include "missing_tool.h"
#include "own_pg_cluster.h"

#include "admin_window_fixture.h"
#include "pg_window_setup.h"
#include "stored_capture.h"

#include "camera_page.h"
#include "capture_file.h"
#include "database.h"
#include "database_worker_harness.h"
#include "globals.h"
#include "next_start_notes.h"
#include "outbox_fault_points.h"
#include "photo_page.h"
#include "toast_log.h"
#include "ui_mainwindow.h"
#include "worker_settle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

const QString main_db = QStringLiteral("Corvessa Orvanta");

QString stored(const QString &sql_of_capture, const QString &capture_id)
{
    return worker_harness::scalar(main_db, sql_of_capture.arg(capture_id));
}

int rows_of(const QString &capture_id)
{
    return stored(QStringLiteral("SELECT count(*) FROM pictures WHERE capture_id = '%1'"), capture_id).toInt() +
           stored(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'"), capture_id).toInt();
}

int gallery_entries_of(MainWindow &w, const QString &capture_id)
{
    return w.media_gallery().entries_of_capture(capture_id).size();
}

// Rows of the capture the gallery's views show now (entries set aside while
// a refill runs are not among them).
int shown_rows_of(MainWindow &w, const QString &capture_id)
{
    const QStandardItemModel *model = w.media_gallery().recent_media_model();
    int shown = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto *top = dynamic_cast<const DataPreviewItem *>(model->item(row));
        if (!top)
            continue;
        shown += top->capture_id == capture_id ? 1 : 0;
        for (int k = 0; k < top->rowCount(); ++k) {
            const auto *child = dynamic_cast<const DataPreviewItem *>(top->child(k));
            shown += child && child->capture_id == capture_id ? 1 : 0;
        }
    }
    return shown;
}

} // namespace

class TestMainWindowOutbox : public QObject, private AdminWindowFixture
{
    Q_OBJECT

    std::unique_ptr<OwnPgCluster> cluster;

    // A snapshot as the camera page hands it to the outbox; its row.
    capture_row snapshot(const QString &name, int serie = -1, const QColor &colour = QColor())
    {
        capture_row row = Outbox::new_row(name, QDateTime::currentDateTime(), media_picture);
        row.serie_id = serie;
        row.description = QStringLiteral("камера");
        QImage picture = noise(64, 48, 1);
        if (colour.isValid())
            picture.fill(colour);
        emit w->camera_page()->keeping_picture(row, std::make_shared<const QImage>(picture));
        return row;
    }

    void short_pauses()
    {
        database *db = w->database_worker();
        QMetaObject::invokeMethod(db, [db] { db->set_reconnect_delays(200, 1000); }, Qt::QueuedConnection);
        QVERIFY(settle_worker(db));
        w->outbox().set_retry_pauses(100, 500);
    }

    void wait_kept(const QString &capture_id)
    {
        w->outbox().flush();
        QTRY_COMPARE_WITH_TIMEOUT(gallery_entries_of(*w, capture_id), 1, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        cluster = std::make_unique<OwnPgCluster>();
        if (!cluster->running())
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no PostgreSQL server binaries for a cluster of the test's own"));
        open_admin_window();
        QVERIFY(w->is_logged_in());
        short_pauses();
    }

    void cleanup()
    {
        capture_file::simulate_full_disk(false);
        if (!QTest::currentTestFailed())
            return;
        cluster->start(); // refused, harmlessly, when it runs
        if (!w) {
            open_admin_window();
            short_pauses();
        }
    }

    void cleanupTestCase()
    {
        close_admin_window();
        cluster.reset();
    }

    // Taken while the server is away and stored when it is back, after
    // another doctor signed in meanwhile: the row has its description, its
    // series and the doctor who took it. The doctor hears of the outage
    // once and is never told a picture waits in memory.
    void snapshot_through_an_outage_keeps_its_details_and_doctor()
    {
        const ToastLog toasts;
        QVERIFY(cluster->stop());
        const capture_row row = snapshot(QStringLiteral("outage"), 31);
        wait_kept(row.capture_id);
        QTRY_VERIFY_WITH_TIMEOUT(toasts.count_containing(QStringLiteral("сохранены на диске станции")) == 1, 30000);
        const doctor_info taker = current_user.get();
        doctor_info other = taker;
        other.id = 4242;
        current_user.set(other);
        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(row.capture_id), 1, 60000);
        current_user.set(taker);
        QCOMPARE(stored(QStringLiteral("SELECT id_serie || '|' || description || '|' || id_doctor || '|' || name FROM "
                                       "pictures WHERE capture_id = '%1'"),
                        row.capture_id),
                 QStringLiteral("31|камера|%1|outage").arg(taker.id));
        QTRY_VERIFY(w->media_gallery().entries_of_capture(row.capture_id).value(0) &&
                    w->media_gallery().entries_of_capture(row.capture_id).first()->stored_in_db);
        QCOMPARE(toasts.count_containing(QStringLiteral("сохранены на диске станции")), 1);
        QCOMPARE(toasts.count_containing(QStringLiteral("памяти")), 0);
        QVERIFY(w->outbox().held().isEmpty());
    }

    // Deleted while it waited, with a refill during the outage and another
    // once the server is back: never stored, never shown again.
    void deleted_waiting_capture_never_comes_back()
    {
        QVERIFY(cluster->stop());
        const capture_row row = snapshot(QStringLiteral("deleted while away"));
        wait_kept(row.capture_id);
        DataPreviewItem *entry = w->media_gallery().entries_of_capture(row.capture_id).first();
        entry->setCheckState(Qt::Checked);
        presenter->answer = QMessageBox::Ok;
        QVERIFY(QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteCheckedGalleryImages_clicked"));
        QTRY_COMPARE_WITH_TIMEOUT(gallery_entries_of(*w, row.capture_id), 0, 20000);
        w->media_gallery().update_media_data();
        QVERIFY(cluster->start());
        const capture_row after = snapshot(QStringLiteral("after the deletion"));
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(after.capture_id), 1, 60000);
        w->media_gallery().update_media_data();
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 30000);
        QCOMPARE(rows_of(row.capture_id), 0);
        QCOMPARE(gallery_entries_of(*w, row.capture_id), 0);
        QCOMPARE(gallery_entries_of(*w, after.capture_id), 1);
        QVERIFY(w->outbox().held().isEmpty());
    }

    // The station's disk cannot take the deletion's mark (full): the
    // capture the doctor deleted stays in view, once, through a refill, and
    // the doctor hears once that the deletion waits for room; once the mark
    // is written it goes, "deleted" is said, and no refill brings it back.
    void deleted_capture_leaves_the_view_once_its_mark_is_on_disk()
    {
        QVERIFY(cluster->stop());
        const capture_row row = snapshot(QStringLiteral("deleted on a full disk"));
        wait_kept(row.capture_id);
        auto disk_full = std::make_shared<std::atomic<bool>>(true);
        outbox_fault_points::set_hook([disk_full](outbox_fault_points::step step) {
            return step == outbox_fault_points::step::journal_write && disk_full->load()
                       ? outbox_fault_points::outcome::fail
                       : outbox_fault_points::outcome::go_on;
        });
        const auto unhook = qScopeGuard([] { outbox_fault_points::set_hook({}); });
        const QString waits = QStringLiteral("ждёт места на диске");
        const QString deleted = QStringLiteral("Изображения и данные о видеофайлах были удалены");
        const ToastLog toasts;
        DataPreviewItem *entry = w->media_gallery().entries_of_capture(row.capture_id).value(0);
        QVERIFY(entry);
        entry->setCheckState(Qt::Checked);
        presenter->answer = QMessageBox::Ok;
        QVERIFY(QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteCheckedGalleryImages_clicked"));
        QCOMPARE(gallery_entries_of(*w, row.capture_id), 1);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count_containing(waits), 1, 20000);
        // The outbox tries the mark again meanwhile; a refill (the server
        // away) keeps the entry in view, once.
        w->media_gallery().update_media_data();
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 30000);
        QTest::qWait(1000);
        QCOMPARE(shown_rows_of(*w, row.capture_id), 1);
        QCOMPARE(gallery_entries_of(*w, row.capture_id), 1);
        QCOMPARE(toasts.count_containing(waits), 1);
        QCOMPARE(toasts.count(deleted), 0);

        disk_full->store(false);
        QTRY_COMPARE_WITH_TIMEOUT(gallery_entries_of(*w, row.capture_id), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(deleted), 1, 20000);
        QVERIFY(cluster->start());
        const capture_row after = snapshot(QStringLiteral("after the full disk"));
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(after.capture_id), 1, 60000);
        w->media_gallery().update_media_data();
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 30000);
        QCOMPARE(rows_of(row.capture_id), 0);
        QCOMPARE(gallery_entries_of(*w, row.capture_id), 0);
        QCOMPARE(toasts.count_containing(waits), 1);
        QTRY_VERIFY_WITH_TIMEOUT(w->outbox().held().isEmpty(), 20000);
    }

    // "Сохранить на диск" of a capture not yet stored writes its picture,
    // read from the outbox, never the "no image" picture of a row it lacks.
    void waiting_capture_is_saved_to_disk_as_it_is()
    {
        QVERIFY(cluster->stop());
        const capture_row row = snapshot(QStringLiteral("saved while away"), -1, QColor(Qt::darkGreen));
        wait_kept(row.capture_id);
        QTemporaryDir target;
        const QString path = target.filePath(QStringLiteral("copy.jpg"));
        w->photo_page()->choose_save_file = [path](const QString &, const QString &, const QString &) { return path; };
        const ToastLog toasts;
        w->photo_page()->save_img_to_disk_selected(w->media_gallery().entries_of_capture(row.capture_id).first());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 20000);
        const QImage written(path);
        QCOMPARE(written.size(), QSize(64, 48));
        const QColor middle = written.pixelColor(32, 24);
        QVERIFY2(qAbs(middle.green() - 128) < 12 && middle.red() < 12 && middle.blue() < 12,
                 qPrintable(middle.name()));
        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(row.capture_id), 1, 60000);
    }

    // With the server hung (every backend paused) the doctor opens the
    // photo page, whose refill waits for the worker, then saves a capture
    // waiting in the outbox to disk and deletes it: the file is written,
    // the delete buttons are usable and the entry is gone, each well
    // within a request's deadline; and once the server goes on the
    // capture is never stored.
    void waiting_capture_is_saved_and_deleted_at_once_with_the_server_hung()
    {
        QVERIFY(cluster->pause());
        auto resume = qScopeGuard([this] { cluster->resume(); });
        const capture_row row = snapshot(QStringLiteral("saved while hung"), -1, QColor(Qt::darkGreen));
        wait_kept(row.capture_id);
        QElapsedTimer since;
        since.start();
        w->media_gallery().update_media_data();
        QVERIFY(w->media_gallery().is_refilling());
        QTemporaryDir target;
        const QString path = target.filePath(QStringLiteral("copy.jpg"));
        w->photo_page()->choose_save_file = [path](const QString &, const QString &, const QString &) { return path; };
        DataPreviewItem *entry = w->media_gallery().entries_of_capture(row.capture_id).value(0);
        QVERIFY(entry);
        w->photo_page()->save_img_to_disk_selected(entry);
        QTRY_VERIFY_WITH_TIMEOUT(QImage(path).size() == QSize(64, 48), 120000);
        const qint64 saved_after = since.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(ui()->buttonDeleteCheckedGalleryImages->isEnabled() &&
                                     ui()->buttonDeleteAllGalleryImages->isEnabled(),
                                 120000);
        const qint64 usable_after = since.elapsed();
        entry = w->media_gallery().entries_of_capture(row.capture_id).value(0);
        QVERIFY(entry);
        entry->setCheckState(Qt::Checked);
        presenter->answer = QMessageBox::Ok;
        QVERIFY(QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteCheckedGalleryImages_clicked"));
        QTRY_COMPARE_WITH_TIMEOUT(gallery_entries_of(*w, row.capture_id), 0, 120000);
        const qint64 deleted_after = since.elapsed();
        const bool still_refilling = w->media_gallery().is_refilling();
        QVERIFY(cluster->resume());
        resume.dismiss();
        // Half the watchdog's deadline: a read queued behind the refill
        // waits for all of it and the reconnection after it.
        const qint64 bound = database::request_stall_ms / 2;
        QVERIFY2(saved_after < bound && usable_after < bound && deleted_after < bound,
                 qPrintable(QStringLiteral("saved after %1 ms, buttons usable after %2 ms, deleted after %3 ms "
                                           "(refill still waiting: %4)")
                                .arg(saved_after)
                                .arg(usable_after)
                                .arg(deleted_after)
                                .arg(still_refilling)));
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 120000);
        const capture_row after = snapshot(QStringLiteral("after the hang"));
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(after.capture_id), 1, 60000);
        QCOMPARE(rows_of(row.capture_id), 0);
        QCOMPARE(gallery_entries_of(*w, row.capture_id), 0);
    }

    // A recording finished while the server is away reaches the gallery at
    // once and its row once the server is back.
    void recording_finished_during_an_outage_is_stored_after()
    {
        QVERIFY(cluster->stop());
        QTemporaryDir folder;
        const QString video = folder.filePath(QStringLiteral("video_16_12_2026_10_00_00_1.mp4"));
        QFile file(video);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, 'v'));
        file.close();
        capture_row row = Outbox::new_row(QFileInfo(video).fileName(), QDateTime::currentDateTime(), media_video);
        row.file_path = video;
        emit w->camera_page()->recording_begun(row);
        QImage icon(150, 150, QImage::Format_RGB32);
        icon.fill(Qt::white);
        emit w->camera_page()->recording_filed(row.capture_id, video, icon, QStringLiteral("finished"));
        wait_kept(row.capture_id);
        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(row.capture_id), 1, 60000);
        QCOMPARE(stored(QStringLiteral("SELECT filepath FROM video_previews WHERE capture_id = '%1'"), row.capture_id),
                 video);
        QTRY_VERIFY(w->media_gallery().entries_of_capture(row.capture_id).value(0) &&
                    w->media_gallery().entries_of_capture(row.capture_id).first()->id > 0);
        w->media_gallery().update_media_data();
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 30000);
        QCOMPARE(gallery_entries_of(*w, row.capture_id), 1);
    }

    // A capture neither the disk nor the server takes as the window closes
    // (the disk alone would have it stored directly): the close opens no
    // box, and the next start names it.
    void capture_not_kept_at_close_is_named_at_the_next_start()
    {
        next_start_notes::take();
        QVERIFY(cluster->stop());
        capture_file::simulate_full_disk(true);
        snapshot(QStringLiteral("at the close"));
        presenter->messages.clear();
        w->close();
        w.reset();
        capture_file::simulate_full_disk(false);
        QVERIFY(cluster->start());
        QCOMPARE(presenter->messages.size(), 0);
        const QList<next_start_note> notes = next_start_notes::take();
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().text.contains(QStringLiteral("at the close")) &&
                     notes.first().text.contains(QStringLiteral("не сохранён")),
                 qPrintable(notes.first().text));
        open_admin_window();
        short_pauses();
    }

    // The uploader stores a waiting capture while a refill runs (the
    // server is back and the doctor opens the photo page): the gallery
    // shows it once, not its stored row beside its own entry.
    void capture_stored_during_a_refill_shows_once()
    {
        QVERIFY(cluster->stop());
        const capture_row row = snapshot(QStringLiteral("stored during a refill"));
        wait_kept(row.capture_id);
        QVERIFY(cluster->start());
        // The store lands while this thread is busy: its answer waits in
        // the queue and meets the refill asked for below.
        QElapsedTimer waited;
        waited.start();
        while (rows_of(row.capture_id) != 1 && waited.elapsed() < 60000)
            QThread::msleep(100);
        QCOMPARE(rows_of(row.capture_id), 1);
        w->media_gallery().update_media_data();
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 30000);
        QCOMPARE(shown_rows_of(*w, row.capture_id), 1);
    }

    // With the server hung, a refill (the doctor opens the photo page)
    // waits for the request deadline and the reconnection; the capture
    // waiting in the outbox stays in view meanwhile, as it does when the
    // server refuses at once.
    void waiting_capture_stays_in_view_while_a_refill_waits_for_a_hung_server()
    {
        QVERIFY(cluster->pause());
        const capture_row taken_while_hung = snapshot(QStringLiteral("taken while hung"));
        wait_kept(taken_while_hung.capture_id);
        w->media_gallery().update_media_data();
        QTest::qWait(1500);
        const bool refilling = w->media_gallery().is_refilling();
        const int shown = shown_rows_of(*w, taken_while_hung.capture_id);
        QVERIFY(cluster->resume());
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 120000);
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(taken_while_hung.capture_id), 1, 60000);
        QVERIFY2(shown == 1, qPrintable(QStringLiteral("shown %1 time(s) 1.5 s into a refill (still running: %2)")
                                            .arg(shown)
                                            .arg(refilling)));
    }
};

QTEST_MAIN(TestMainWindowOutbox)
#include "test_mainwindow_outbox.moc"
