// The outbox on its own road: a capture is on the station's disk before
// anything else, stored once (also when an answer was lost), never stored
// once deleted, and kept through an outage, a hung or locked server and a
// kill, until its row is committed.

#include "outbox_test_support.h"

#include "capture_file.h"
#include "capture_journal.h"
#include "data_preview_item.h"
#include "missing_tool.h"
#include "own_pg_cluster.h"
#include "picture_encoding.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

using namespace media_test;
using namespace outbox_test;

namespace {

} // namespace

class TestOutboxRoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<OwnPgCluster> cluster;
    std::unique_ptr<worker_harness::Worker> w;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<Outbox> outbox;

    void open_outbox()
    {
        outbox = connected_outbox(folder->path(), w->db);
        QVERIFY(outbox);
    }

    // The outbox opened again on a disk that keeps nothing, until the
    // test's cleanup gives it room: every capture goes straight to the
    // database.
    bool reopen_on_a_full_disk()
    {
        outbox.reset();
        capture_file::simulate_full_disk(true);
        outbox = connected_outbox(folder->path(), w->db);
        return bool(outbox);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        cluster = std::make_unique<OwnPgCluster>();
        if (!cluster->running())
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no PostgreSQL server binaries for a cluster of the test's own"));
        w = start_worker();
        QVERIFY(w->db->is_connected());
        // Recorded once: a second recording would hear each answer twice.
        w->record(&database::capture_stored, QStringLiteral("capture_stored"));
        w->in_worker([this] {
            w->db->set_reconnect_delays(200, 400);
            w->db->set_request_deadlines(1500, 3000);
        });
    }

    void cleanupTestCase()
    {
        outbox.reset();
        w.reset();
        cluster.reset();
    }

    void init()
    {
        QVERIFY(clean_tables(true));
        folder = std::make_unique<QTemporaryDir>();
        open_outbox();
    }

    void cleanup()
    {
        capture_file::simulate_full_disk(false);
        outbox.reset();
        QVERIFY(w->settle());
    }

    void capture_is_stored_once_with_its_details_and_bytes()
    {
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        const QImage picture = noise(64, 48, 3);
        capture_row row = snapshot_row(QStringLiteral("2026-12-16 10-05-09_001"), 7);
        row.doctor_id = 0;
        row.doctor_src = 0;
        outbox->keep_picture(row, picture);
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QCOMPARE(kept.count(), 1);
        QCOMPARE(rows_of(row.capture_id), 1);
        QCOMPARE(stored_bytes(row.capture_id), picture_encoding::encode(picture, row.format, current_compression_level));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT name || '|' || id_serie || '|' || description || '|' || "
                                                "id_doctor || '|' || (id_act IS NULL) FROM pictures WHERE "
                                                "capture_id = '%1'")
                                     .arg(row.capture_id)),
                 QStringLiteral("2026-12-16 10-05-09_001|7|камера|0|true"));
        QVERIFY(outbox->held().isEmpty());
        QVERIFY(outbox_files(folder->path()).isEmpty());
    }

    // An answer lost after the commit: the same capture offered again is
    // found, not added a second time.
    void a_store_tried_again_finds_its_committed_row()
    {
        capture_row row = snapshot_row(QStringLiteral("twice"));
        row.doctor_id = 0;
        row.doctor_src = 0;
        const QByteArray data = picture_encoding::encode(noise(20, 20, 1), QStringLiteral("JPEG"), 0);
        const QByteArray icon = picture_encoding::encode(noise(10, 10, 1), QStringLiteral("JPEG"), 0);
        w->events.clear();
        for (int i = 0; i < 2; ++i)
            w->request([row, data, icon](database *db) { db->store_capture(row, data, icon); });
        QVERIFY(w->settle());
        const QList<QVariantList> answers = w->of(QStringLiteral("capture_stored"));
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(0).at(1).value<capture_store_result>(), capture_store_result::stored);
        QCOMPARE(answers.at(1).at(1).value<capture_store_result>(), capture_store_result::stored);
        QCOMPARE(answers.at(1).at(2), answers.at(0).at(2));
        QCOMPARE(rows_of(row.capture_id), 1);
    }

    // Stopped server: every capture waits on disk, the doctor hears once;
    // one deleted meanwhile never reaches the table; the rest are stored
    // once when the server is back.
    void outage_keeps_captures_and_a_deletion_holds()
    {
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy away(outbox.get(), &Outbox::server_away);
        QSignalSpy back(outbox.get(), &Outbox::server_back);
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        QVERIFY(cluster->stop());
        QList<capture_row> rows;
        for (int i = 0; i < 3; ++i) {
            rows << snapshot_row(QStringLiteral("outage %1").arg(i));
            outbox->keep_picture(rows.last(), noise(32, 24, quint32(10 + i)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 3, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(away.count() >= 1, 30000);
        outbox->discard(rows.at(1).capture_id, media_picture);
        QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 30000);
        QCOMPARE(outbox->held().size(), 2);
        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 2, 60000);
        QCOMPARE(away.count(), 1);
        QCOMPARE(back.count(), 1);
        QCOMPARE(rows_of(rows.at(0).capture_id), 1);
        QCOMPARE(rows_of(rows.at(1).capture_id), 0);
        QCOMPARE(rows_of(rows.at(2).capture_id), 1);
        QVERIFY(outbox->held().isEmpty());
        QVERIFY(outbox_files(folder->path()).isEmpty());
    }

    // The doctor deletes a capture while its store is with a hung server:
    // whatever the server did with it, no row stays.
    void deletion_during_a_store_on_a_hung_server_leaves_no_row()
    {
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        server_back resume{cluster.get()};
        QVERIFY(cluster->pause());
        const capture_row row = snapshot_row(QStringLiteral("hung"));
        outbox->keep_picture(row, noise(32, 24, 5));
        QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 1, 30000);
        QTest::qWait(300);
        outbox->discard(row.capture_id, media_picture);
        QVERIFY(cluster->resume());
        QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 60000);
        QCOMPARE(stored.count(), 0);
        QCOMPARE(rows_of(row.capture_id), 0);
        QVERIFY(outbox->held().isEmpty());
    }

    // The doctor deletes a capture whose store's commit had left as the
    // client dropped the connection (its answer lost): the commit goes
    // through after the deletion reached the server, and no row stays.
    void deletion_racing_a_commit_whose_answer_was_lost_leaves_no_row()
    {
        QVERIFY(create_held_commit(15000));
        const auto unheld = qScopeGuard([] { drop_held_commit(); });
        server_back resume{cluster.get()};
        // The deletion's first try comes well before the commit is through.
        outbox->set_retry_pauses(1000, 2000);
        w->events.clear();
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        QVERIFY(arm_held_commit());
        const capture_row row = snapshot_row(QStringLiteral("deleted as its commit goes on"));
        outbox->keep_picture(row, noise(40, 30, 36));
        QTRY_VERIFY_WITH_TIMEOUT(commit_held(), 20000);
        // The client's check finds no server and drops the connection.
        QVERIFY(cluster->pause_postmaster());
        QTRY_VERIFY_WITH_TIMEOUT(!w->of(QStringLiteral("capture_stored")).isEmpty(), 30000);
        QVERIFY(cluster->resume_postmaster());
        QVERIFY2(commit_held(), "the commit ended before the deletion could race it");
        outbox->discard(row.capture_id, media_picture);
        QTRY_COMPARE_WITH_TIMEOUT(held_commits(), 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder->path()), 0, 30000);
        QCOMPARE(rows_of(row.capture_id), 0);
    }

    // A lock held past the statement deadline: the capture is tried again
    // once it is released, not at the next program start.
    void capture_held_by_a_lock_is_stored_once_the_lock_goes()
    {
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy away(outbox.get(), &Outbox::server_away);
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("locker"));
        {
            locker.setHostName(test_pg::host());
            locker.setPort(test_pg::port());
            locker.setUserName(QStringLiteral("postgres"));
            locker.setDatabaseName(main_db);
            QVERIFY(locker.open());
            QSqlQuery lock(locker);
            QVERIFY(lock.exec(QStringLiteral("BEGIN")));
            QVERIFY(lock.exec(QStringLiteral("LOCK TABLE pictures IN ACCESS EXCLUSIVE MODE")));
            const capture_row row = snapshot_row(QStringLiteral("locked"));
            outbox->keep_picture(row, noise(32, 24, 6));
            QTRY_VERIFY_WITH_TIMEOUT(away.count() >= 1, 30000);
            QCOMPARE(stored.count(), 0);
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
            QCOMPARE(rows_of(row.capture_id), 1);
        }
        locker.close();
        locker = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }

    // The server says no (the doctor's row is gone): the file is set aside
    // where the doctor finds it, and is not offered again.
    void refused_capture_is_set_aside_once()
    {
        QSignalSpy refused(outbox.get(), &Outbox::refused);
        capture_row row = snapshot_row(QStringLiteral("refused"));
        row.doctor_id = 4242;
        row.doctor_src = 0;
        outbox->keep_picture(row, noise(32, 24, 7));
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 30000);
        const QString kept_at = refused.first().at(2).toString();
        QVERIFY(kept_at.startsWith(folder->path() + QStringLiteral("/refused/")));
        QVERIFY(QFile::exists(kept_at));
        QVERIFY(outbox->held().isEmpty());
        QTest::qWait(500);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(rows_of(row.capture_id), 0);
    }

    // The doctor asks for a waiting capture's picture as the uploader
    // stores it and takes its file away: the stored row answers, not the
    // "no image" picture.
    void picture_asked_as_its_file_goes_is_read_from_its_row()
    {
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        const QImage picture = noise(48, 32, 12);
        const capture_row row = snapshot_row(QStringLiteral("asked as stored"));
        outbox->keep_picture(row, picture);
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        DataPreviewItem asked(row.name, row.date_time, media_picture, true);
        asked.capture_id = row.capture_id;
        asked.stored_in_db = false;
        asked.file_path = folder->filePath(QStringLiteral("gone.jpg"));
        QImage back;
        bool ok = false;
        w->in_worker([&] { ok = w->db->get_img(&asked, &back, database::internal); });
        QVERIFY(ok);
        QImage expected;
        QVERIFY(expected.loadFromData(picture_encoding::encode(picture, row.format, current_compression_level)));
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    }

    // A finished recording whose file is gone before it is stored (cleaned
    // away, a disk that went): no row pointing at nothing, and a word.
    void recording_without_its_file_is_not_stored()
    {
        QSignalSpy refused(outbox.get(), &Outbox::refused);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        capture_row row = Outbox::new_row(QStringLiteral("video_gone.mp4"), QDateTime::currentDateTime(), media_video);
        const QString video = folder->filePath(QStringLiteral("video_gone.mp4"));
        outbox->begin_recording(row);
        const QImage icon = recording_icon();
        outbox->end_recording(row.capture_id, video, icon, QString::fromLatin1(CaptureJournal::ended_finished));
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 30000);
        QVERIFY(refused.first().at(1).toString().contains(QStringLiteral("не найден")));
        QCOMPARE(stored.count(), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(row.capture_id)),
                 0);
        QVERIFY(outbox->held().isEmpty());
    }

    // Stored and gone from the outbox before the doctor's deletion reached
    // it (a random sequence found the mark lost): its row goes, also when
    // the server is away as the deletion comes.
    void deletion_after_the_store_deletes_the_row()
    {
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        const capture_row row = snapshot_row(QStringLiteral("stored, then deleted"));
        outbox->keep_picture(row, noise(32, 24, 9));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QCOMPARE(rows_of(row.capture_id), 1);
        QVERIFY(cluster->stop());
        outbox->discard(row.capture_id, media_picture);
        QTest::qWait(300);
        QCOMPARE(discarded.count(), 0);
        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 60000);
        QCOMPARE(rows_of(row.capture_id), 0);
        QVERIFY(outbox->held().isEmpty());
    }

    // The station's disk does not keep captures (the outbox folder is a
    // file, so the journal cannot open; or the disk is full) while the
    // server answers: snapshots and a recording saved to the doctor's chosen
    // file are stored under their own ids, filed, told once, never "not
    // kept"; the recording carries the chosen file's name, and its
    // temporary file goes once something names the copy.
    // A capture the disk could not keep is with the worker, stored straight
    // into the database, as the window closes: the close waits for its
    // answer, so a store that committed is never told as lost.
    void direct_store_under_way_at_the_close_is_told_by_its_answer()
    {
        QVERIFY(reopen_on_a_full_disk());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy not_kept(outbox.get(), &Outbox::not_kept);
        const capture_row row = snapshot_row(QStringLiteral("closed while stored directly"));
        outbox->keep_picture(row, noise(40, 30, 31));
        outbox->flush();
        // The disk's refusal reaches the facade, which asks the database.
        QCoreApplication::sendPostedEvents(outbox.get(), QEvent::MetaCall);
        outbox->close();
        QCOMPARE(not_kept.count(), 0);
        QCOMPARE(stored.count(), 1);
        QVERIFY(w->settle());
        QCOMPARE(rows_of(row.capture_id), 1);
    }

    // The same store held by a hung server past the close's wait: told not
    // kept, and withdrawn with that word, so the server that comes back
    // afterwards (the worker still running) commits nothing of it.
    void direct_store_left_by_the_close_is_never_committed()
    {
        // The worker waits on the hung server well past the close's wait.
        w->in_worker([this] { w->db->set_request_deadlines(1500, 30000); });
        const auto deadlines_back =
            qScopeGuard([this] { w->in_worker([this] { w->db->set_request_deadlines(1500, 3000); }); });
        QVERIFY(reopen_on_a_full_disk());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy not_kept(outbox.get(), &Outbox::not_kept);
        server_back resume{cluster.get()};
        QVERIFY(cluster->pause());
        const capture_row row = snapshot_row(QStringLiteral("left by the close"));
        outbox->keep_picture(row, noise(40, 30, 32));
        outbox->flush();
        QCoreApplication::sendPostedEvents(outbox.get(), QEvent::MetaCall);
        QCOMPARE(outbox->stores_without_disk_in_flight(), 1);
        outbox->close();
        QCOMPARE(stored.count(), 0);
        QCOMPARE(not_kept.count(), 1);
        const QString fault = not_kept.first().at(1).toString();
        QVERIFY2(fault.endsWith(QStringLiteral("база данных не ответила до закрытия программы")), qPrintable(fault));
        QVERIFY(!not_kept.first().at(2).toBool()); // nothing of it committed
        QVERIFY(cluster->resume());
        QVERIFY(w->settle());
        QCOMPARE(rows_of(row.capture_id), 0);
        // The worker goes on with what comes next.
        outbox = connected_outbox(folder->path(), w->db);
        QVERIFY(outbox);
        QSignalSpy next_stored(outbox.get(), &Outbox::stored);
        const capture_row next = snapshot_row(QStringLiteral("after the close"));
        outbox->keep_picture(next, noise(40, 30, 33));
        QTRY_COMPARE_WITH_TIMEOUT(next_stored.count(), 1, 60000);
        QCOMPARE(rows_of(next.capture_id), 1);
        QCOMPARE(rows_of(row.capture_id), 0);
    }

    // A capture the disk could not keep, whose store's commit left while the
    // server hung (its answer lost, the connection dropped) and whose second
    // try found no server to look: it may be stored, and is, once the held
    // commit goes through. Told so, not told lost.
    void direct_store_whose_commit_answer_was_lost_is_told_perhaps_stored()
    {
        QVERIFY(create_held_commit(8000));
        const auto unheld = qScopeGuard([] { drop_held_commit(); });
        QVERIFY(reopen_on_a_full_disk());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy not_kept(outbox.get(), &Outbox::not_kept);
        server_back resume{cluster.get()};
        QVERIFY(arm_held_commit());
        const capture_row row = snapshot_row(QStringLiteral("answer lost"));
        outbox->keep_picture(row, noise(40, 30, 34));
        QTRY_VERIFY_WITH_TIMEOUT(commit_held(), 20000);
        // No new connection is answered: the client's check of the server
        // fails, and so does the second try's connection.
        QVERIFY(cluster->pause_postmaster());
        QTRY_COMPARE_WITH_TIMEOUT(not_kept.count(), 1, 60000);
        QVERIFY(cluster->resume_postmaster());
        QCOMPARE(stored.count(), 0);
        const QString fault = not_kept.first().at(1).toString();
        QVERIFY2(not_kept.first().at(2).toBool(), qPrintable(fault));
        QVERIFY2(fault.contains(QStringLiteral("неизвестно, сохранена ли запись")), qPrintable(fault));
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(row.capture_id), 1, 20000);
    }

    void capture_the_disk_cannot_keep_is_stored_directly_data()
    {
        QTest::addColumn<bool>("folder_is_a_file");
        QTest::newRow("outbox folder replaced by a file") << true;
        QTest::newRow("full disk") << false;
    }

    void capture_the_disk_cannot_keep_is_stored_directly()
    {
        QFETCH(bool, folder_is_a_file);
        outbox.reset();
        const QString path = folder->filePath(QStringLiteral("outbox"));
        if (folder_is_a_file) {
            QFile blocker(path);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        capture_file::simulate_full_disk(!folder_is_a_file);
        outbox = std::make_unique<Outbox>();
        QCOMPARE(outbox->open(path), !folder_is_a_file);
        outbox->set_retry_pauses(100, 400);
        outbox->connect_database(w->db);
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy not_kept(outbox.get(), &Outbox::not_kept);
        QSignalSpy told(outbox.get(), &Outbox::disk_not_keeping);

        QList<capture_row> rows;
        QList<QImage> pictures;
        for (int i = 0; i < 2; ++i) {
            rows << snapshot_row(QStringLiteral("no disk %1").arg(i), 3);
            pictures << noise(40, 30, quint32(20 + i));
            outbox->keep_picture(rows.last(), pictures.last());
        }
        // A recording copied to the doctor's file.
        QTemporaryDir elsewhere;
        const QString temp = elsewhere.filePath(QStringLiteral("video_17_12_2026_10_00_00_AbCdEf.mp4"));
        const QString chosen = elsewhere.filePath(QStringLiteral("приём.mp4"));
        for (const QString &file : {temp, chosen}) {
            QFile video(file);
            QVERIFY(video.open(QIODevice::WriteOnly));
            QCOMPARE(video.write("not really a video"), qint64(18));
        }
        capture_row video_row = Outbox::new_row(QFileInfo(temp).fileName(), QDateTime::currentDateTime(), media_video);
        video_row.file_path = temp;
        outbox->begin_recording(video_row);
        const QImage icon = recording_icon();
        outbox->end_recording(video_row.capture_id, chosen, icon, QString::fromLatin1(CaptureJournal::ended_finished));

        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 3, 30000);
        QCOMPARE(not_kept.count(), 0);
        QCOMPARE(kept.count(), 3);
        QCOMPARE(told.count(), 1);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows_of(rows.at(i).capture_id), 1);
            QCOMPARE(stored_bytes(rows.at(i).capture_id),
                     picture_encoding::encode(pictures.at(i), rows.at(i).format, current_compression_level));
        }
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT name || '|' || filepath FROM video_previews WHERE capture_id = '%1'")
                                     .arg(video_row.capture_id)),
                 QStringLiteral("приём.mp4|") + chosen);
        for (const QList<QVariant> &filed : qAsConst(kept)) {
            const capture_row row = filed.at(0).value<capture_row>();
            if (row.kind == media_video)
                QCOMPARE(row.name, QStringLiteral("приём.mp4"));
        }
        QTRY_VERIFY(!QFile::exists(temp));
        QVERIFY(QFile::exists(chosen));
    }

    // Neither the disk nor the server takes a capture: "not kept" at once,
    // with both reasons, and the recording named.
    void capture_neither_takes_is_not_kept_at_once()
    {
        outbox.reset();
        const QString path = folder->filePath(QStringLiteral("outbox"));
        {
            QFile blocker(path);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        outbox = std::make_unique<Outbox>();
        QVERIFY(!outbox->open(path));
        outbox->connect_database(w->db);
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy not_kept(outbox.get(), &Outbox::not_kept);
        QSignalSpy told(outbox.get(), &Outbox::disk_not_keeping);
        QVERIFY(cluster->stop());
        const auto started = qScopeGuard([this] { cluster->start(); });
        outbox->keep_picture(snapshot_row(QStringLiteral("nowhere")), noise(32, 24, 30));
        capture_row video_row =
            Outbox::new_row(QStringLiteral("video_nowhere.mp4"), QDateTime::currentDateTime(), media_video);
        video_row.file_path = folder->filePath(QStringLiteral("video_nowhere.mp4"));
        {
            QFile video(video_row.file_path);
            QVERIFY(video.open(QIODevice::WriteOnly));
        }
        outbox->begin_recording(video_row);
        outbox->end_recording(video_row.capture_id, video_row.file_path, QImage(),
                              QString::fromLatin1(CaptureJournal::ended_finished));
        QTRY_COMPARE_WITH_TIMEOUT(not_kept.count(), 2, 20000);
        QCOMPARE(kept.count(), 0);
        QCOMPARE(told.count(), 0);
        const capture_row video_not_kept = not_kept.at(1).at(0).value<capture_row>();
        QCOMPARE(video_not_kept.file_path, video_row.file_path);
        QVERIFY(QFile::exists(video_row.file_path));
    }

    // A station killed right after the outbox took a picture: the next
    // start finds it whole, and stores it.
    void capture_survives_a_kill()
    {
        outbox.reset();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--keep-and-wait"), folder->path()});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.waitForReadyRead(100) || child.canReadLine(), 30000);
        const QString capture_id = QString::fromLatin1(child.readLine()).trimmed();
        QVERIFY(!capture_id.isEmpty());
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));

        open_outbox();
        const QList<held_capture> held = outbox->held();
        QCOMPARE(held.size(), 1);
        QCOMPARE(held.first().row.capture_id, capture_id);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        outbox->wake();
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QCOMPARE(rows_of(capture_id), 1);
    }
};

namespace {

// The child of capture_survives_a_kill: keeps one picture, says its id
// once the outbox has it, and waits to be killed.
int keep_and_wait(const QString &folder)
{
    Outbox outbox;
    if (!outbox.open(folder))
        return 2;
    const capture_row row = snapshot_row(QStringLiteral("killed"));
    QObject::connect(&outbox, &Outbox::kept, [](const capture_row &kept, const shared_picture &, const shared_picture &) {
        printf("%s\n", qPrintable(kept.capture_id));
        fflush(stdout);
    });
    outbox.keep_picture(row, noise(40, 30, 8));
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--keep-and-wait")
        return keep_and_wait(QString::fromLocal8Bit(argv[2]));
    TestOutboxRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_outbox_road.moc"
