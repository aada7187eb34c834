// The outbox's journal against its own disk: a journal damaged between two
// runs, a disk that refuses a journal write at any step, a kill between the
// steps of a deletion and a data folder moved whole. Whatever the journal
// cannot take or give, no capture is lost, stored twice, refused for it or
// brought back once its deletion was taken.

#include "outbox_test_support.h"

#include "capture_journal.h"
#include "next_start_notes.h"
#include "missing_tool.h"
#include "outbox_fault_points.h"
#include "own_pg_cluster.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace media_test;
using namespace outbox_test;

namespace {

// The station's disk as the outbox's journal meets it: from the n-th
// journal write (counted from `fill_at`) every one fails, as on a full
// disk, until `make_room`.
class JournalDisk
{
public:
    JournalDisk()
    {
        outbox_fault_points::set_hook([this](outbox_fault_points::step step) {
            if (step != outbox_fault_points::step::journal_write)
                return outbox_fault_points::outcome::go_on;
            const int n = ++writes;
            const int from = full_from.load();
            if (from > 0 && n >= from) {
                ++failures;
                return outbox_fault_points::outcome::fail;
            }
            return outbox_fault_points::outcome::go_on;
        });
    }
    ~JournalDisk() { outbox_fault_points::set_hook({}); }

    void fill_at(int n)
    {
        writes = 0;
        failures = 0;
        full_from = n;
    }
    void make_room() { full_from = 0; }
    int failed() const { return failures; }

private:
    std::atomic<int> writes{0};
    std::atomic<int> failures{0};
    std::atomic<int> full_from{0};
};

// Statements straight into the journal's file, as an earlier version or a
// test leaves it (the outbox closed).
bool journal_exec(const QString &journal_file, const QString &sql, const QVariantList &values)
{
    bool done = false;
    const QString name = QStringLiteral("journal_exec");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(journal_file);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            done = query.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

QStringList set_aside_journals(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("journal.sqlite.damaged-*")}, QDir::Files);
}

} // namespace

class TestOutboxJournal : public QObject
{
    Q_OBJECT

    std::unique_ptr<OwnPgCluster> cluster;
    std::unique_ptr<worker_harness::Worker> w;
    std::unique_ptr<QTemporaryDir> root;
    QString folder;
    std::unique_ptr<Outbox> outbox;

    QString journal_file() const { return QDir(folder).filePath(QStringLiteral("journal.sqlite")); }

    // The outbox of a station whose server is not asked: what it keeps stays.
    bool open_alone()
    {
        outbox = std::make_unique<Outbox>();
        return outbox->open(folder);
    }

    bool open_connected()
    {
        outbox = connected_outbox(folder, w->db);
        return bool(outbox);
    }

    // The database's worker held (as by a server that answers nothing)
    // until `held` is false: past the close's wait for the answers of
    // stores without the disk.
    void hold_worker(const std::shared_ptr<std::atomic<bool>> &held)
    {
        *held = true;
        QMetaObject::invokeMethod(w->db, [held] { while (*held) QThread::msleep(10); }, Qt::QueuedConnection);
    }

    // The capture handed to the outbox as the station hands it: a picture
    // kept, or a recording begun and finished.
    void hand_over(const capture_row &row, quint32 seed)
    {
        if (row.kind == media_video) {
            outbox->begin_recording(row);
            outbox->end_recording(row.capture_id, row.file_path, recording_icon(),
                                  QString::fromLatin1(CaptureJournal::ended_finished));
        } else {
            outbox->keep_picture(row, noise(40, 30, seed));
        }
    }

    // The start as the station makes it: the outbox woken, and the
    // recordings it lists as cut off by the close filed, as the camera page
    // takes them up. The captures it listed.
    QList<held_capture> start_as_the_station()
    {
        outbox->wake();
        const QList<held_capture> listed = outbox->held();
        for (const held_capture &capture : listed) {
            if (capture.recording)
                outbox->end_recording(capture.row.capture_id, capture.row.file_path, recording_icon(), QString());
        }
        return listed;
    }

    // A connected outbox with one recording begun in `videos`: its entry is
    // in the journal. An empty row when it could not be begun.
    capture_row recording_begun(const QTemporaryDir &videos)
    {
        if (!open_connected())
            return capture_row();
        const capture_row row = fake_recording(videos.filePath(QStringLiteral("осмотр.mp4")));
        if (row.capture_id.isEmpty())
            return row;
        outbox->begin_recording(row);
        outbox->flush();
        return row;
    }

    // One picture on the station's disk only; the outbox closed after it.
    capture_row keep_one_alone(const QString &name)
    {
        const capture_row row = snapshot_row(name);
        if (!open_alone())
            return capture_row();
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        outbox->keep_picture(row, noise(40, 30, 21));
        if (!kept.wait(30000) && kept.isEmpty())
            return capture_row();
        outbox.reset();
        return row;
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
        root = std::make_unique<QTemporaryDir>();
        folder = root->filePath(QStringLiteral("data/outbox"));
        next_start_notes::take();
    }

    void cleanup()
    {
        outbox.reset();
        outbox_fault_points::set_hook({});
        QVERIFY(w->settle());
    }

    // A journal damaged or lost between two runs (a bad sector, a file
    // system's repair after a crash) names no capture: the start keeps the
    // picture, sets the journal aside, takes the picture in again under its
    // own id, and says so once; the picture is stored.
    void damaged_journal_keeps_its_pictures_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("the captures' root page") << QStringLiteral("root page");
        QTest::newRow("the file's first page") << QStringLiteral("first page");
        QTest::newRow("the file emptied") << QStringLiteral("emptied");
        QTest::newRow("the file gone") << QStringLiteral("gone");
    }
    void damaged_journal_keeps_its_pictures()
    {
        QFETCH(QString, damage);
        const capture_row row = keep_one_alone(QStringLiteral("kept before the damage"));
        QVERIFY(!row.capture_id.isEmpty());
        QCOMPARE(outbox_files(folder).size(), 1);
        QVERIFY2(!QFile::exists(journal_file() + QStringLiteral("-wal")), "the journal's log was not folded in");
        const int captures_root = journal_captures_root(folder);
        QVERIFY(captures_root > 1);
        if (damage == QLatin1String("root page") || damage == QLatin1String("first page")) {
            QVERIFY(overwrite_journal_page(folder, damage == QLatin1String("first page") ? 1 : captures_root));
        } else if (damage == QLatin1String("emptied")) {
            QVERIFY(QFile::resize(journal_file(), 0));
        } else {
            QVERIFY(QFile::remove(journal_file()));
        }
        const int set_aside = damage == QLatin1String("gone") ? 0 : 1;

        QVERIFY(open_connected());
        QCOMPARE(outbox_files(folder), QStringList{row.capture_id + QStringLiteral(".jpg")});
        QCOMPARE(set_aside_journals(folder).size(), set_aside);
        const QList<held_capture> held = outbox->held();
        QCOMPARE(held.size(), 1);
        QCOMPARE(held.first().row.capture_id, row.capture_id);
        QVERIFY(!held.first().icon.isNull());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy refused(outbox.get(), &Outbox::refused);
        outbox->wake();
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QCOMPARE(refused.count(), 0);
        QCOMPARE(rows_of(row.capture_id), 1);
        QTRY_VERIFY_WITH_TIMEOUT(outbox_files(folder).isEmpty(), 30000);

        const QList<next_start_note> notes = next_start_notes::take();
        QCOMPARE(notes.size(), 1);
        if (set_aside)
            QVERIFY(notes.first().text.contains(set_aside_journals(folder).first()));
        // Said once: the start after it has nothing to say.
        outbox.reset();
        QVERIFY(open_connected());
        QVERIFY(next_start_notes::take().isEmpty());
        QCOMPARE(set_aside_journals(folder).size(), set_aside);
    }

    // The start that takes the pictures in again is cut short (the disk
    // refuses the new journal's writes): no file goes, nothing is said yet,
    // and the next start takes them in and says it.
    void recovery_cut_short_goes_on_at_the_next_start()
    {
        const capture_row row = keep_one_alone(QStringLiteral("kept before the damage"));
        QVERIFY(!row.capture_id.isEmpty());
        QVERIFY(damage_journal(folder));
        {
            JournalDisk disk;
            disk.fill_at(1);
            outbox = std::make_unique<Outbox>();
            QVERIFY(!outbox->open(folder));
            outbox.reset();
        }
        QCOMPARE(outbox_files(folder).size(), 1);
        QVERIFY(next_start_notes::take().isEmpty());
        QVERIFY(open_alone());
        const QList<held_capture> held = outbox->held();
        QCOMPARE(held.size(), 1);
        QCOMPARE(held.first().row.capture_id, row.capture_id);
        QCOMPARE(next_start_notes::take().size(), 1);
    }

    // A journal another program holds (a second station started on the same
    // data folder) cannot be read, yet is whole: the outbox does not open,
    // keeps every file, sets nothing aside and says nothing of damage; once
    // it is free the picture is there.
    void journal_held_by_another_program_is_left_alone()
    {
        const capture_row row = keep_one_alone(QStringLiteral("kept before"));
        QVERIFY(!row.capture_id.isEmpty());
        const QString name = QStringLiteral("other_program");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(journal_file());
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(other.open());
            QSqlQuery hold(other);
            QVERIFY(hold.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
            QVERIFY(hold.exec(QStringLiteral("SELECT count(*) FROM captures")) && hold.next());
            hold.finish();
            outbox = std::make_unique<Outbox>();
            QString fault;
            QVERIFY(!outbox->open(folder, &fault));
            QVERIFY(!fault.isEmpty());
            outbox.reset();
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(outbox_files(folder).size(), 1);
        QVERIFY(set_aside_journals(folder).isEmpty());
        QVERIFY(next_start_notes::take().isEmpty());
        QVERIFY(open_alone());
        QCOMPARE(outbox->held().size(), 1);
        QCOMPARE(outbox->held().first().row.capture_id, row.capture_id);
    }

    // A stored picture's file the disk would not let go stays behind its
    // settled entry; the next start clears it, as named by nobody.
    void file_left_by_a_refused_removal_goes_at_the_next_start()
    {
        QVERIFY(open_connected());
        std::atomic<int> refused_removals{0};
        outbox_fault_points::set_hook([&refused_removals](outbox_fault_points::step step) {
            if (step != outbox_fault_points::step::file_remove)
                return outbox_fault_points::outcome::go_on;
            ++refused_removals;
            return outbox_fault_points::outcome::fail;
        });
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        const capture_row row = snapshot_row(QStringLiteral("file stays"));
        outbox->keep_picture(row, noise(40, 30, 25));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        outbox->flush();
        QCOMPARE(refused_removals.load(), 1);
        QCOMPARE(outbox_files(folder).size(), 1);
        QVERIFY(outbox->held().isEmpty());
        outbox.reset();
        outbox_fault_points::set_hook({});
        QVERIFY(open_connected());
        QVERIFY(outbox_files(folder).isEmpty());
        QVERIFY(next_start_notes::take().isEmpty());
        QCOMPARE(rows_of(row.capture_id), 1);
    }

    // A journal write refused by a full disk, at each step of a capture's
    // road: the capture waits, whole, on the disk and in the journal, and
    // ends as the server answered once the disk has room: stored or
    // refused once, never refused for a file taken away too early.
    void journal_write_refused_on_the_road_data()
    {
        QTest::addColumn<int>("failing_write");
        QTest::addColumn<bool>("server_refuses");
        QTest::addColumn<bool>("reaches_server_meanwhile");
        // The writes of one capture: 1 its entry, 2 marked as offered, 3 its end.
        QTest::newRow("marked as offered") << 2 << false << false;
        QTest::newRow("its end after the store") << 3 << false << true;
        QTest::newRow("its end after a refusal") << 3 << true << false;
    }
    void journal_write_refused_on_the_road()
    {
        QFETCH(int, failing_write);
        QFETCH(bool, server_refuses);
        QFETCH(bool, reaches_server_meanwhile);
        QVERIFY(open_connected());
        JournalDisk disk;
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy refused(outbox.get(), &Outbox::refused);
        capture_row row = snapshot_row(QStringLiteral("full disk"));
        if (server_refuses) {
            row.doctor_id = 4242; // no such doctor: the server says no
            row.doctor_src = 0;
        }
        disk.fill_at(failing_write);
        outbox->keep_picture(row, noise(40, 30, 22));
        QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 1, 30000);
        // Tried again while the disk is full, and nothing told meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(disk.failed() >= 3, 30000);
        QCOMPARE(stored.count(), 0);
        QCOMPARE(refused.count(), 0);
        QCOMPARE(outbox->held().size(), 1);
        QCOMPARE(outbox_files(folder).size(), 1);
        QCOMPARE(rows_of(row.capture_id), reaches_server_meanwhile ? 1 : 0);

        disk.make_room();
        QTRY_COMPARE_WITH_TIMEOUT(stored.count() + refused.count(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(outbox->held().isEmpty(), 30000);
        QTest::qWait(500);
        QCOMPARE(stored.count(), server_refuses ? 0 : 1);
        QCOMPARE(refused.count(), server_refuses ? 1 : 0);
        QCOMPARE(rows_of(row.capture_id), server_refuses ? 0 : 1);
        QVERIFY(outbox_files(folder).isEmpty());
        if (server_refuses)
            QVERIFY(QFile::exists(refused.first().at(2).toString()));
    }

    // The doctor deletes a capture stored and gone from the outbox; the
    // station goes down right after the deletion's first journal commit
    // (its later writes refused, then closed): the next start deletes the
    // row all the same. When the journal cannot take even the deletion's
    // mark, the row is deleted on the server at once, and the deletion
    // holds once it is: the close does not end it.
    void deletion_of_a_stored_capture_holds_data()
    {
        QTest::addColumn<bool>("mark_written");
        QTest::newRow("after its first commit") << true;
        QTest::newRow("its mark refused") << false;
    }
    void deletion_of_a_stored_capture_holds()
    {
        QFETCH(bool, mark_written);
        QVERIFY(open_connected());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        const capture_row row = snapshot_row(QStringLiteral("stored, then deleted"));
        outbox->keep_picture(row, noise(40, 30, 23));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QCOMPARE(rows_of(row.capture_id), 1);
        {
            JournalDisk disk;
            disk.fill_at(mark_written ? 2 : 1);
            QSignalSpy noted(outbox.get(), &Outbox::discard_noted);
            outbox->discard(row.capture_id, media_picture);
            QTRY_VERIFY_WITH_TIMEOUT(disk.failed() >= 1, 30000);
            if (!mark_written) {
                QTRY_COMPARE_WITH_TIMEOUT(noted.count(), 1, 30000);
                QCOMPARE(rows_of(row.capture_id), 0);
            }
            outbox.reset();
        }
        QVERIFY(open_connected());
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        outbox->wake();
        if (mark_written)
            QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 30000);
        QVERIFY(w->settle());
        QCOMPARE(rows_of(row.capture_id), 0);
        QVERIFY(outbox->held().isEmpty());
    }

    // A recording begins while the journal cannot be written (a full disk)
    // and ends once there is room again: it is stored once, under its
    // file's name, and nothing of it stays in the outbox.
    void recording_begun_on_a_full_journal_is_stored_once()
    {
        QVERIFY(open_connected());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy not_kept(outbox.get(), &Outbox::not_kept);
        QTemporaryDir videos;
        const QString file = videos.filePath(QStringLiteral("приём.mp4"));
        const capture_row row = fake_recording(file);
        QVERIFY(!row.capture_id.isEmpty());
        {
            JournalDisk disk;
            disk.fill_at(1);
            outbox->begin_recording(row);
            outbox->flush();
            QCOMPARE(disk.failed(), 1);
        }
        const QImage icon = recording_icon();
        outbox->end_recording(row.capture_id, file, icon, QString::fromLatin1(CaptureJournal::ended_finished));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QCOMPARE(not_kept.count(), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1' AND name = '%2'")
                           .arg(row.capture_id, QFileInfo(file).fileName())),
                 1);
        QCOMPARE(journal_entries(folder), 0);
    }

    // Its beginning's entry written, its end refused by a full journal: the
    // recording is stored without the disk, or the doctor is told it was
    // not kept, its file named and left where it is (the server refuses it
    // too, or has not answered when the station closes). Either way its
    // entry goes once the journal takes writes again, not told at the next
    // start as a recording the close cut off and filed once more.
    void recording_ended_on_a_full_journal_leaves_no_entry_data()
    {
        QTest::addColumn<bool>("server_refuses");
        QTest::addColumn<bool>("unanswered_at_close");
        QTest::newRow("stored without the disk") << false << false;
        QTest::newRow("refused by the server too") << true << false;
        QTest::newRow("unanswered as the station closes") << true << true;
    }
    void recording_ended_on_a_full_journal_leaves_no_entry()
    {
        QFETCH(bool, server_refuses);
        QFETCH(bool, unanswered_at_close);
        QVERIFY(open_connected());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy not_kept(outbox.get(), &Outbox::not_kept);
        QTemporaryDir videos;
        const QString file = videos.filePath(QStringLiteral("осмотр.mp4"));
        capture_row row = fake_recording(file);
        QVERIFY(!row.capture_id.isEmpty());
        if (server_refuses) {
            row.doctor_id = 4242; // no such doctor: the server says no
            row.doctor_src = 0;
        }
        outbox->begin_recording(row);
        outbox->flush();
        QCOMPARE(journal_entries(folder), 1);
        const QImage icon = recording_icon();
        const auto held = std::make_shared<std::atomic<bool>>(false);
        const auto let_go = qScopeGuard([held] { *held = false; });
        if (unanswered_at_close)
            hold_worker(held);
        {
            JournalDisk disk;
            disk.fill_at(1);
            outbox->end_recording(row.capture_id, file, icon, QString::fromLatin1(CaptureJournal::ended_finished));
            if (unanswered_at_close) {
                QTRY_COMPARE_WITH_TIMEOUT(outbox->stores_without_disk_in_flight(), 1, 30000);
                disk.make_room();
                outbox->close();
                *held = false;
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(stored.count() + not_kept.count(), 1, 30000);
            }
            QVERIFY(disk.failed() >= 1);
        }
        QCOMPARE(stored.count(), server_refuses ? 0 : 1);
        QCOMPARE(not_kept.count(), server_refuses ? 1 : 0);
        if (server_refuses) {
            QCOMPARE(not_kept.first().at(0).value<capture_row>().file_path, file);
            QVERIFY(QFile::exists(file));
        }
        if (unanswered_at_close)
            QVERIFY(not_kept.first().at(1).toString().contains(QStringLiteral("не ответила до закрытия программы")));
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        QVERIFY(w->settle());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(row.capture_id)),
                 server_refuses ? 0 : 1);
    }

    // A recording whose end the journal refused just before the close: the
    // close hears the refusal while the database can still take the
    // recording, stores it and tells the doctor so, once. What the next
    // start files of the entry its beginning left is that same recording:
    // one row.
    void recording_refused_by_the_journal_as_the_station_closes_is_told_once()
    {
        QTemporaryDir videos;
        const capture_row row = recording_begun(videos);
        QVERIFY(!row.capture_id.isEmpty());
        const QString file = row.file_path;
        QSignalSpy not_kept(outbox.get(), &Outbox::not_kept);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        {
            JournalDisk disk;
            disk.fill_at(1);
            outbox->end_recording(row.capture_id, file, recording_icon(),
                                  QString::fromLatin1(CaptureJournal::ended_finished));
            // The journal's refusal waits in this thread's queue as it closes.
            outbox->flush();
            outbox->close();
            QVERIFY(disk.failed() >= 1);
        }
        QCOMPARE(stored.count(), 1);
        QCOMPARE(not_kept.count(), 0);
        QVERIFY(QFile::exists(file));
        QVERIFY(w->settle());
        // The next start files whatever the journal lists; the entry of
        // this stored one only goes.
        QVERIFY(open_connected());
        start_as_the_station();
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        QVERIFY(w->settle());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(row.capture_id)),
                 1);
    }

    // As above, unanswered as the station closes, and the journal refuses
    // to let its entry go too: nothing is said lost; the next start files
    // it as a recording the close cut off (as the camera page takes such
    // entries up), and it is stored once, whatever the store the close
    // left did meanwhile: also when that store is still with the worker as
    // the next start asks for the same capture, and answers first.
    void recording_its_close_could_not_forget_is_filed_at_the_next_start_data()
    {
        QTest::addColumn<bool>("held_past_the_start");
        QTest::newRow("worker free before the next start") << false;
        QTest::newRow("worker held past the next start") << true;
    }
    void recording_its_close_could_not_forget_is_filed_at_the_next_start()
    {
        QFETCH(bool, held_past_the_start);
        QTemporaryDir videos;
        const capture_row row = recording_begun(videos);
        QVERIFY(!row.capture_id.isEmpty());
        const QString file = row.file_path;
        QSignalSpy not_kept(outbox.get(), &Outbox::not_kept);
        const auto held = std::make_shared<std::atomic<bool>>(false);
        const auto let_go = qScopeGuard([held] { *held = false; });
        hold_worker(held);
        {
            JournalDisk disk;
            disk.fill_at(1);
            outbox->end_recording(row.capture_id, file, recording_icon(),
                                  QString::fromLatin1(CaptureJournal::ended_finished));
            QTRY_COMPARE_WITH_TIMEOUT(outbox->stores_without_disk_in_flight(), 1, 30000);
            outbox->close();
            if (!held_past_the_start)
                *held = false;
            QVERIFY(disk.failed() >= 1);
        }
        QCOMPARE(not_kept.count(), 0);
        QCOMPARE(journal_entries(folder), 1);
        if (!held_past_the_start)
            QVERIFY(w->settle());

        QVERIFY(open_connected());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        const QList<held_capture> unfinished = outbox->held();
        QCOMPARE(unfinished.size(), 1);
        QVERIFY(unfinished.first().recording);
        QCOMPARE(unfinished.first().row.capture_id, row.capture_id);
        outbox->end_recording(row.capture_id, file, recording_icon(), QString());
        if (held_past_the_start) {
            // The new store is queued behind the one the close withdrew.
            outbox->flush();
            *held = false;
        }
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QCOMPARE(discarded.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(row.capture_id)),
                 1);
        QVERIFY(QFile::exists(file));
    }

    // A recording stored without the disk whose entry the journal could not
    // let go (a full disk from its end on) is stored: the next start does
    // not offer it again, so a row the doctor deleted meanwhile stays
    // deleted. The photo page that asked for that deletion may be gone
    // before it is answered (the station closed), and tell the outbox
    // nothing of it.
    void recording_stored_without_the_journal_is_not_offered_again_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("kept by the doctor") << false;
        QTest::newRow("deleted by the doctor") << true;
    }
    void recording_stored_without_the_journal_is_not_offered_again()
    {
        QFETCH(bool, deleted);
        QTemporaryDir videos;
        const capture_row row = recording_begun(videos);
        QVERIFY(!row.capture_id.isEmpty());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        {
            JournalDisk disk;
            disk.fill_at(1);
            outbox->end_recording(row.capture_id, row.file_path, recording_icon(),
                                  QString::fromLatin1(CaptureJournal::ended_finished));
            QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
            outbox->flush();
            QCOMPARE(journal_entries(folder), 1);
            if (deleted)
                QVERIFY(test_pg::exec(main_db, {QStringLiteral("DELETE FROM video_previews WHERE capture_id = '%1'")
                                                    .arg(row.capture_id)}));
            outbox->close();
        }
        QVERIFY(w->settle());

        QVERIFY(open_connected());
        QSignalSpy stored_again(outbox.get(), &Outbox::stored);
        QVERIFY(start_as_the_station().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList({QStringLiteral("*.mark")}, QDir::Files).isEmpty(), 30000);
        QVERIFY(w->settle());
        QCOMPARE(stored_again.count(), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(row.capture_id)),
                 deleted ? 0 : 1);
        QVERIFY(QFile::exists(row.file_path));
    }

    // The outbox says a deletion is taken once it is on the disk, as it
    // says "kept": a station that goes down right after (every later write
    // refused, then closed) neither stores the capture nor keeps its row.
    void deletion_is_on_disk_when_the_outbox_says_so_data()
    {
        QTest::addColumn<bool>("stored_first");
        QTest::newRow("waiting, its store asked") << false;
        QTest::newRow("stored and gone from the outbox") << true;
    }
    void deletion_is_on_disk_when_the_outbox_says_so()
    {
        QFETCH(bool, stored_first);
        const capture_row row = snapshot_row(QStringLiteral("deleted, then down"));
        // Not stored first: the store is asked of a server that never answers.
        QVERIFY(stored_first ? open_connected() : open_alone());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        outbox->keep_picture(row, noise(40, 30, 24));
        QTRY_COMPARE_WITH_TIMEOUT((stored_first ? stored : kept).count(), 1, 30000);
        // Its store asked: the entry's mark that it left is written after
        // "kept", and must not be taken for the deletion's write below.
        if (!stored_first)
            QTRY_COMPARE_WITH_TIMEOUT(journal_value(folder, QStringLiteral("SELECT sent FROM captures WHERE "
                                                                           "capture_id = '%1'")
                                                                .arg(row.capture_id))
                                          .toInt(),
                                      1, 30000);
        QSignalSpy noted(outbox.get(), &Outbox::discard_noted);
        {
            // Every write after the deletion's own commit is refused.
            JournalDisk disk;
            disk.fill_at(2);
            outbox->discard(row.capture_id, media_picture);
            QTRY_COMPARE_WITH_TIMEOUT(noted.count(), 1, 30000);
            QCOMPARE(noted.first().at(0).toString(), row.capture_id);
            outbox.reset();
        }
        QVERIFY(open_connected());
        QSignalSpy stored_after(outbox.get(), &Outbox::stored);
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        QCOMPARE(outbox->held().size(), 0);
        outbox->wake();
        QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 30000);
        QCOMPARE(stored_after.count(), 0);
        QCOMPARE(rows_of(row.capture_id), 0);
        QVERIFY(outbox_files(folder).isEmpty());
    }

    // The doctor deletes a waiting capture while the journal refuses every
    // write (a full disk): the doctor hears that the deletion waits, and a
    // close before the disk has room does not end it. The next start shows
    // nothing of the capture and never stores it, whether the disk is still
    // full then or not; once the journal takes writes the capture is gone
    // for good, its row too when a store had reached the server. A
    // recording's file, the doctor's own, stays where it is.
    void deletion_waiting_for_the_journal_outlasts_the_close_data()
    {
        QTest::addColumn<bool>("stored_first");
        QTest::addColumn<bool>("full_at_next_start");
        QTest::addColumn<bool>("recording");
        QTest::newRow("waiting on a station alone") << false << false << false;
        QTest::newRow("waiting, the disk still full") << false << true << false;
        QTest::newRow("stored, its entry not let go yet") << true << false << false;
        QTest::newRow("stored, the disk still full") << true << true << false;
        QTest::newRow("recording waiting on a station alone") << false << false << true;
        QTest::newRow("recording waiting, the disk still full") << false << true << true;
    }
    void deletion_waiting_for_the_journal_outlasts_the_close()
    {
        QFETCH(bool, stored_first);
        QFETCH(bool, full_at_next_start);
        QFETCH(bool, recording);
        QTemporaryDir videos;
        const capture_row row = recording ? fake_recording(videos.filePath(QStringLiteral("удалённое.mp4")))
                                          : snapshot_row(QStringLiteral("deleted on a full disk"));
        QVERIFY(!row.capture_id.isEmpty());
        JournalDisk disk;
        QVERIFY(stored_first ? open_connected() : open_alone());
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy delayed(outbox.get(), &Outbox::discard_delayed);
        QSignalSpy noted(outbox.get(), &Outbox::discard_noted);
        // Stored first: the writes of the capture are its entry, its mark as
        // offered and its end, which the full disk refuses.
        disk.fill_at(stored_first ? 3 : 0);
        hand_over(row, 26);
        if (recording) {
            outbox->flush();
            QCOMPARE(outbox->held().size(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 1, 30000);
        }
        if (stored_first) {
            QTRY_COMPARE_WITH_TIMEOUT(rows_of(row.capture_id), 1, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(disk.failed() >= 1, 30000);
        } else {
            outbox->flush();
            disk.fill_at(1);
        }
        outbox->discard(row.capture_id, row.kind);
        QTRY_COMPARE_WITH_TIMEOUT(delayed.count(), 1, 30000);
        QCOMPARE(delayed.first().at(0).toString(), row.capture_id);
        QCOMPARE(noted.count(), 0);
        outbox.reset();
        if (full_at_next_start) {
            // Tried while the journal still refuses: nothing is stored or
            // shown, and the next close finds it deleted still.
            QVERIFY(open_connected());
            QSignalSpy stored_meanwhile(outbox.get(), &Outbox::stored);
            QCOMPARE(outbox->held().size(), 0);
            const int failed_before = disk.failed();
            outbox->wake();
            QTRY_VERIFY_WITH_TIMEOUT(disk.failed() >= failed_before + 3, 30000);
            QCOMPARE(stored_meanwhile.count(), 0);
            outbox.reset();
        }
        disk.make_room();
        QVERIFY(open_connected());
        QSignalSpy stored_after(outbox.get(), &Outbox::stored);
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        QCOMPARE(outbox->held().size(), 0);
        outbox->wake();
        QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        QCOMPARE(stored_after.count(), 0);
        QCOMPARE(rows_of(row.capture_id), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).filter(row.capture_id), QStringList());
        if (recording) {
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'")
                               .arg(row.capture_id)),
                     0);
            QVERIFY(QFile::exists(row.file_path));
            QCOMPARE(QDir(videos.path()).entryList(QDir::Files), QStringList{QStringLiteral("удалённое.mp4")});
        }
    }

    // The doctor deletes a stored capture gone from the outbox, and before
    // it a waiting one, while the journal refuses every write and the
    // server is down: neither the journal's mark nor the row's deletion can
    // hold the stored one's deletion. The close leaves it a mark of its
    // own; the next start deletes both (the row too, at once, whatever
    // deletion the journal still cannot take) and shows neither, whether
    // the disk has room then or not.
    void deletion_of_a_capture_the_outbox_let_go_outlasts_the_close_data()
    {
        QTest::addColumn<bool>("full_at_next_start");
        QTest::newRow("room at the next start") << false;
        QTest::newRow("the disk still full") << true;
    }
    void deletion_of_a_capture_the_outbox_let_go_outlasts_the_close()
    {
        QFETCH(bool, full_at_next_start);
        JournalDisk disk;
        QVERIFY(open_connected());
        const capture_row stored_row = snapshot_row(QStringLiteral("stored, then deleted on a full disk"));
        const capture_row waiting_row = snapshot_row(QStringLiteral("waiting, deleted first"));
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy delayed(outbox.get(), &Outbox::discard_delayed);
        outbox->keep_picture(stored_row, noise(40, 30, 27));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        bool down = false;
        const auto server_back = qScopeGuard([this, &down] {
            if (down)
                cluster->start();
        });
        QVERIFY(cluster->stop());
        down = true;
        outbox->keep_picture(waiting_row, noise(40, 30, 28));
        QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 2, 30000);
        outbox->flush();
        disk.fill_at(1);
        outbox->discard(waiting_row.capture_id, media_picture);
        outbox->discard(stored_row.capture_id, media_picture);
        QTRY_COMPARE_WITH_TIMEOUT(delayed.count(), 2, 30000);
        outbox.reset();
        QVERIFY(cluster->start());
        down = false;
        // The worker's tries while the server was down are over first.
        QVERIFY(w->settle());
        if (full_at_next_start) {
            // The stored one's row goes without the journal; the waiting
            // one stays marked, never stored.
            QVERIFY(open_connected());
            QSignalSpy stored_meanwhile(outbox.get(), &Outbox::stored);
            QCOMPARE(outbox->held().size(), 0);
            outbox->wake();
            QTRY_COMPARE_WITH_TIMEOUT(rows_of(stored_row.capture_id), 0, 30000);
            QCOMPARE(stored_meanwhile.count(), 0);
            outbox.reset();
        }
        disk.make_room();
        QVERIFY(open_connected());
        QSignalSpy stored_after(outbox.get(), &Outbox::stored);
        QCOMPARE(outbox->held().size(), 0);
        outbox->wake();
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        outbox->flush();
        QCOMPARE(stored_after.count(), 0);
        QCOMPARE(rows_of(stored_row.capture_id), 0);
        QCOMPARE(rows_of(waiting_row.capture_id), 0);
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
        QCOMPARE(left.filter(stored_row.capture_id), QStringList());
        QCOMPARE(left.filter(waiting_row.capture_id), QStringList());
    }

    // A stored capture whose entry the journal could not let go, deleted
    // while it refuses every write; the journal is damaged before the next
    // start. The capture is not taken in again, and its row goes; a
    // recording's file, the doctor's own, stays where it is.
    void deletion_waiting_for_the_journal_outlasts_its_damage_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("picture") << false;
        QTest::newRow("recording") << true;
    }
    void deletion_waiting_for_the_journal_outlasts_its_damage()
    {
        QFETCH(bool, recording);
        QTemporaryDir videos;
        const capture_row row = recording ? fake_recording(videos.filePath(QStringLiteral("удалённое.mp4")))
                                          : snapshot_row(QStringLiteral("deleted, then the journal damaged"));
        QVERIFY(!row.capture_id.isEmpty());
        JournalDisk disk;
        QVERIFY(open_connected());
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy delayed(outbox.get(), &Outbox::discard_delayed);
        // The capture's entry, its end (a recording's) and its mark as
        // offered are written; its entry's removal after the store is not.
        disk.fill_at(recording ? 4 : 3);
        hand_over(row, 29);
        if (recording)
            outbox->wake();
        else
            QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 1, 30000);
        const QString rows_sql = QStringLiteral("SELECT count(*) FROM %1 WHERE capture_id = '%2'")
                                     .arg(recording ? QStringLiteral("video_previews") : QStringLiteral("pictures"),
                                          row.capture_id);
        QTRY_COMPARE_WITH_TIMEOUT(count(rows_sql), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(disk.failed() >= 1, 30000);
        outbox->discard(row.capture_id, row.kind);
        QTRY_COMPARE_WITH_TIMEOUT(delayed.count(), 1, 30000);
        outbox.reset();
        QVERIFY(damage_journal(folder));
        disk.make_room();

        QVERIFY(open_connected());
        QSignalSpy stored_after(outbox.get(), &Outbox::stored);
        QCOMPARE(outbox->held().size(), 0);
        outbox->wake();
        QTRY_COMPARE_WITH_TIMEOUT(count(rows_sql), 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        outbox->flush();
        QCOMPARE(stored_after.count(), 0);
        QCOMPARE(outbox_files(folder).filter(row.capture_id), QStringList());
        if (recording)
            QVERIFY(QFile::exists(row.file_path));
    }

    // The data folder moved whole between two runs (a new disk, another
    // account): the outbox finds its pictures and recordings, whether its
    // journal names them as this version does or by the absolute paths of
    // an earlier one.
    void moved_data_folder_keeps_its_captures_data()
    {
        QTest::addColumn<bool>("absolute_entries");
        QTest::newRow("as named now") << false;
        QTest::newRow("absolute, by an earlier version") << true;
    }
    void moved_data_folder_keeps_its_captures()
    {
        QFETCH(bool, absolute_entries);
        const capture_row picture = keep_one_alone(QStringLiteral("before the move"));
        QVERIFY(!picture.capture_id.isEmpty());
        const QString old_picture_path = QDir(folder).filePath(picture.capture_id + QStringLiteral(".jpg"));
        QVERIFY(QFile::exists(old_picture_path));
        if (absolute_entries)
            QVERIFY(journal_exec(journal_file(), QStringLiteral("UPDATE captures SET file_path = ? WHERE capture_id = ?"),
                                 {old_picture_path, picture.capture_id}));
        // A recording beside the outbox, in the data folder's own video folder.
        const QString video_folder = root->filePath(QStringLiteral("data/video"));
        QVERIFY(QDir().mkpath(video_folder));
        QFile video(QDir(video_folder).filePath(QStringLiteral("video_moved.mp4")));
        QVERIFY(video.open(QIODevice::WriteOnly) && video.write("not played here") > 0);
        video.close();
        const capture_row recording =
            Outbox::new_row(QStringLiteral("video_moved.mp4"), QDateTime::currentDateTime(), media_video);
        QVERIFY(open_alone());
        outbox->begin_recording(recording);
        const QImage icon = recording_icon();
        outbox->end_recording(recording.capture_id, video.fileName(), icon,
                              QString::fromLatin1(CaptureJournal::ended_finished));
        outbox->flush();
        outbox.reset();

        QVERIFY(QDir(root->path()).rename(QStringLiteral("data"), QStringLiteral("moved")));
        folder = root->filePath(QStringLiteral("moved/outbox"));
        QVERIFY(open_connected());
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy refused(outbox.get(), &Outbox::refused);
        outbox->wake();
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 2, 30000);
        QCOMPARE(refused.count(), 0);
        QCOMPARE(rows_of(picture.capture_id), 1);
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT filepath FROM video_previews WHERE capture_id = '%1'")
                                     .arg(recording.capture_id)),
                 root->filePath(QStringLiteral("moved/video/video_moved.mp4")));
        QVERIFY(outbox_files(folder).isEmpty());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestOutboxJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_outbox_journal.moc"
