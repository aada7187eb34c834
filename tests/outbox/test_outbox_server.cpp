// The outbox against a server that misbehaves: another writer taking a key
// at the very moment of a store, a server that stops answering while a
// capture is stored or deleted, a capture the server keeps failing, and a
// server that is away while the doctor goes on taking pictures.

#include "outbox_test_support.h"

#include "capture_uploader.h"
#include "capture_withdrawals.h"
#include "missing_tool.h"
#include "own_pg_cluster.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <mutex>

using namespace media_test;
using namespace outbox_test;

namespace {

capture_row picture_row_named(const QString &name)
{
    capture_row row = Outbox::new_row(name, QDateTime::currentDateTime(), media_picture);
    row.doctor_id = 0;
    row.doctor_src = 0;
    return row;
}

// A connection of another station, in this thread: it holds a row of its
// own uncommitted while the worker stores.
class other_writer
{
public:
    other_writer()
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name());
        db_.setHostName(test_pg::host());
        db_.setPort(test_pg::port());
        db_.setUserName(QStringLiteral("postgres"));
        db_.setDatabaseName(main_db);
    }
    ~other_writer()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name());
    }
    bool exec(const QString &sql)
    {
        if (!db_.isOpen() && !db_.open())
            return false;
        QSqlQuery query(db_);
        if (query.exec(sql))
            return true;
        qWarning() << "other station:" << query.lastError().text();
        return false;
    }

private:
    static QString name() { return QStringLiteral("other_station"); }
    QSqlDatabase db_;
};

// Sessions of the main database waiting for a lock (the worker's insert
// behind the other station's uncommitted row).
int sessions_waiting_for_a_lock()
{
    return count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                                "datname = 'Corvessa Orvanta'"));
}

// Rows whose insert was committed, whatever became of them afterwards.
int committed_inserts(const QString &capture_id)
{
    return count(QStringLiteral("SELECT count(*) FROM inserted_captures WHERE capture_id = '%1'").arg(capture_id));
}

} // namespace

class TestOutboxServer : public QObject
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

    // The worker's own deadlines: a store on a hung server ends at the
    // stall time and the server's probe.
    void set_stall_ms(int stall_ms)
    {
        w->in_worker([this, stall_ms] { w->db->set_request_deadlines(20000, stall_ms); });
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
        w->in_worker([this] { w->db->set_reconnect_delays(200, 400); });
        w->record(&database::capture_stored, QStringLiteral("capture_stored"));
        // What the server committed, kept even when the row is deleted later.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("CREATE TABLE inserted_captures (capture_id uuid)"),
                                        QStringLiteral("CREATE FUNCTION note_insert() RETURNS trigger AS $$ BEGIN "
                                                       "INSERT INTO inserted_captures VALUES (NEW.capture_id); "
                                                       "RETURN NEW; END $$ LANGUAGE plpgsql"),
                                        QStringLiteral("CREATE TRIGGER note_insert AFTER INSERT ON pictures FOR EACH "
                                                       "ROW EXECUTE FUNCTION note_insert()")}));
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
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER IF EXISTS fail_one ON pictures"),
                                        QStringLiteral("DROP FUNCTION IF EXISTS fail_one()"),
                                        QStringLiteral("DELETE FROM inserted_captures")}));
        set_stall_ms(10000);
        folder = std::make_unique<QTemporaryDir>();
        open_outbox();
    }

    void cleanup()
    {
        outbox.reset();
        QVERIFY(w->settle());
    }

    // Another writer commits a row with one of the store's unique keys
    // while the store waits for it: the capture's own id (an earlier try
    // of it that the server finished late) means it is stored; the row's
    // new number (the highest plus one, which another station took at the
    // same moment) is tried again with a new one. Neither is a refusal.
    void key_taken_at_the_moment_of_the_store_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("own_id");
        QTest::newRow("picture, its own id") << int(media_picture) << true;
        QTest::newRow("picture, the new number") << int(media_picture) << false;
        QTest::newRow("recording, its own id") << int(media_video) << true;
        QTest::newRow("recording, the new number") << int(media_video) << false;
    }

    void key_taken_at_the_moment_of_the_store()
    {
        QFETCH(int, kind);
        QFETCH(bool, own_id);
        const bool video = kind == media_video;
        const QString table = video ? QStringLiteral("video_previews") : QStringLiteral("pictures");
        capture_row row = picture_row_named(QStringLiteral("taken key"));
        row.kind = kind;
        row.file_path = folder->filePath(QStringLiteral("video_taken.mp4"));
        const int node = w->db->node_number();
        const int next_number = count(video ? QStringLiteral("SELECT COALESCE(MAX(id) + 1, 1) FROM video_previews")
                                            : QStringLiteral("SELECT COALESCE(MAX(id) + 1, 1) FROM pictures WHERE "
                                                             "src = %1")
                                                  .arg(node));
        const int other_id = own_id ? 9000 : next_number;
        const QString other_capture = own_id ? row.capture_id : QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString icon = QStringLiteral("'\\x%1'::bytea").arg(icon_hex());
        const QString insert =
            video ? QStringLiteral("INSERT INTO video_previews (id, name, date_time, icon, filepath, id_doctor, "
                                   "src_doctor, capture_id) VALUES (%1, 'other', now(), %2, '/other.mp4', 0, 0, '%3')")
                        .arg(other_id)
                        .arg(icon, other_capture)
                  : QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, parts_count, icon, "
                                   "id_doctor, src_doctor, capture_id) VALUES (%1, %2, now(), 'other', %3, 1, %3, 0, "
                                   "0, '%4')")
                        .arg(other_id)
                        .arg(node)
                        .arg(icon, other_capture);

        other_writer other;
        QVERIFY(other.exec(QStringLiteral("BEGIN")));
        QVERIFY(other.exec(insert));
        w->events.clear();
        const QImage picture = noise(32, 24, 21);
        const QByteArray data = video ? QByteArray() : encoded_picture(row, picture);
        const QByteArray icon_data = encoded_icon(picture);
        w->request([row, data, icon_data](database *db) { db->store_capture(row, data, icon_data); });
        // The store's insert waits for the other station's row.
        QTRY_VERIFY_WITH_TIMEOUT(sessions_waiting_for_a_lock() >= 1, 15000);
        QVERIFY(other.exec(QStringLiteral("COMMIT")));
        QVERIFY(w->settle());

        const QList<QVariantList> answers = w->of(QStringLiteral("capture_stored"));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().at(1).value<capture_store_result>(), capture_store_result::stored);
        const int stored_id = answers.first().at(2).toInt();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 WHERE capture_id = '%2'").arg(table, row.capture_id)), 1);
        QCOMPARE(count(QStringLiteral("SELECT id FROM %1 WHERE capture_id = '%2'").arg(table, row.capture_id)),
                 stored_id);
        if (own_id) {
            QCOMPARE(stored_id, other_id);
        } else {
            QVERIFY(stored_id != other_id);
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 2);
        }
    }

    // The same end to end: the gallery's picture is stored, not refused.
    void picture_whose_id_another_try_committed_is_stored()
    {
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy refused(outbox.get(), &Outbox::refused);
        const capture_row row = picture_row_named(QStringLiteral("committed late"));
        other_writer other;
        QVERIFY(other.exec(QStringLiteral("BEGIN")));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, parts_count, icon, "
                                          "id_doctor, src_doctor, capture_id) VALUES (9100, %1, now(), 'late', "
                                          "'\\x00'::bytea, 1, '\\x00'::bytea, 0, 0, '%2')")
                               .arg(w->db->node_number())
                               .arg(row.capture_id)));
        outbox->keep_picture(row, noise(32, 24, 22));
        QTRY_VERIFY_WITH_TIMEOUT(sessions_waiting_for_a_lock() >= 1, 15000);
        QVERIFY(other.exec(QStringLiteral("COMMIT")));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QCOMPARE(refused.count(), 0);
        QCOMPARE(stored.first().at(1).toInt(), 9100);
        QVERIFY(outbox->held().isEmpty());
        QVERIFY(outbox_files(folder->path()).isEmpty());
    }

    // The doctor deletes a capture whose store waits on a server that
    // stopped answering: no insert of it is ever committed, whether the
    // server comes back at once (the store goes on and must not commit)
    // or stays hung (the deletion does not wait for the server, nor for
    // the request's own deadline).
    void deletion_during_a_hung_store_commits_no_insert_data()
    {
        QTest::addColumn<bool>("stays_hung");
        QTest::newRow("server back at once") << false;
        QTest::newRow("server stays hung") << true;
    }

    void deletion_during_a_hung_store_commits_no_insert()
    {
        QFETCH(bool, stays_hung);
        // The request's own deadline is far: only the deletion can end the
        // wait within the test's limit.
        set_stall_ms(60000);
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        server_back resume{cluster.get()};
        QVERIFY(cluster->pause());
        const capture_row row = picture_row_named(QStringLiteral("deleted while hung"));
        outbox->keep_picture(row, noise(32, 24, 23));
        QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 1, 30000);
        // The store is with the worker, which waits for the server.
        QTest::qWait(500);
        outbox->discard(row.capture_id, media_picture);
        if (stays_hung) {
            QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 30000);
            QVERIFY(outbox->held().isEmpty());
        }
        QVERIFY(cluster->resume());
        QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 60000);
        QVERIFY(w->settle());
        // Whatever the server still held of the store has ended by now:
        // a later capture is stored behind it.
        const capture_row later = picture_row_named(QStringLiteral("after the deletion"));
        outbox->keep_picture(later, noise(32, 24, 24));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 60000);
        QCOMPARE(stored.first().first().value<capture_row>().capture_id, later.capture_id);
        QCOMPARE(committed_inserts(row.capture_id), 0);
        QCOMPARE(rows_of(row.capture_id), 0);
        QVERIFY(outbox->held().isEmpty());
    }

    // A withdrawal (the doctor's deletion, the close that leaves a store
    // unanswered) says whether a commit of the capture may have left
    // already, and no try of it sends one afterwards; several captures
    // withdrawn at once each keep their mark. The mark is the request's: a
    // later request for the same capture (the next start's) commits.
    void withdrawal_says_whether_a_commit_may_have_left_data()
    {
        QTest::addColumn<bool>("begun");
        QTest::addColumn<bool>("commit_sent");
        QTest::addColumn<int>("ended"); // 0: runs still, 1: stored, 2: its commit's answer lost
        QTest::addColumn<bool>("nothing_committed");
        QTest::newRow("asked, not begun") << false << false << 0 << true;
        QTest::newRow("running, before its commit") << true << false << 0 << true;
        QTest::newRow("running, its commit sent") << true << true << 0 << false;
        QTest::newRow("its commit's answer lost") << true << true << 2 << false;
        QTest::newRow("stored and answered") << true << true << 1 << true;
    }

    void withdrawal_says_whether_a_commit_may_have_left()
    {
        QFETCH(bool, begun);
        QFETCH(bool, commit_sent);
        QFETCH(int, ended);
        QFETCH(bool, nothing_committed);
        capture_withdrawals marks;
        const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString capture = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const quint64 other_request = capture_withdrawals::new_request();
        const quint64 request = capture_withdrawals::new_request();
        int stall_checks = 0;
        int commits = 0;
        const auto send = [&commits] { ++commits; return true; };
        if (begun) {
            marks.store_begins(request, capture, [&stall_checks] { ++stall_checks; });
            if (commit_sent)
                QVERIFY(marks.send_commit_unless_withdrawn(send));
            if (ended != 0)
                marks.store_ends(ended == 1);
        }
        QVERIFY(marks.withdraw(other_request, other));
        QCOMPARE(marks.withdraw(request, capture), nothing_committed);
        // A store running before its commit is cut short at once.
        QCOMPARE(stall_checks, begun && !commit_sent ? 1 : 0);
        if (begun && ended == 0) {
            QVERIFY(marks.withdrawn());
            marks.store_ends(false);
        }
        // Every later try of a withdrawn request commits nothing.
        for (const auto &[number, id] : {qMakePair(other_request, other), qMakePair(request, capture)}) {
            marks.store_begins(number, id, {});
            QVERIFY(marks.withdrawn());
            QVERIFY(!marks.send_commit_unless_withdrawn(send));
            marks.store_ends(false);
        }
        QCOMPARE(commits, commit_sent ? 1 : 0);
        // A new request for the capture is not withdrawn by the old one's
        // mark: it commits.
        marks.store_begins(capture_withdrawals::new_request(), capture, {});
        QVERIFY(!marks.withdrawn());
        QVERIFY(marks.send_commit_unless_withdrawn(send));
        marks.store_ends(true);
        QCOMPARE(commits, commit_sent ? 2 : 1);
    }

    // How often a deletion still meets a committed insert: the server
    // hangs at a random moment of a store, the doctor deletes the capture,
    // the server resumes. Only a commit that had left before the deletion
    // can be committed (and its row is deleted then). A measurement, run
    // with ORVANTA_RACE_TRIES set to the number of tries; it prints what it
    // found and fails only when a deletion made before the store's commit
    // left was not kept.
    void deletion_racing_a_hung_store_is_measured()
    {
        const int tries = qEnvironmentVariableIntValue("ORVANTA_RACE_TRIES");
        if (tries <= 0)
            QSKIP("a measurement: ORVANTA_RACE_TRIES sets the number of tries");
        set_stall_ms(60000);
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        server_back resume{cluster.get()};
        // Answers as the worker sends them, before they are delivered here.
        std::mutex answered_mutex;
        QSet<QString> answered_stored;
        int withdrawn = 0;
        QObject here;
        QVERIFY(connect(
            w->db, &database::capture_stored, &here,
            [&](const QString &capture_id, capture_store_result result) {
                std::lock_guard<std::mutex> lock(answered_mutex);
                if (result == capture_store_result::stored)
                    answered_stored.insert(capture_id);
                if (result == capture_store_result::withdrawn)
                    ++withdrawn;
            },
            Qt::DirectConnection));
        int after_its_answer = 0;
        int inserted_before_its_answer = 0;
        int never_inserted = 0;
        QRandomGenerator random(53);
        for (int i = 0; i < tries; ++i) {
            const capture_row row = picture_row_named(QStringLiteral("race %1").arg(i));
            outbox->keep_picture(row, noise(1200, 900, quint32(100 + i)));
            QTRY_COMPARE_WITH_TIMEOUT(kept.count(), i + 1, 30000);
            QTest::qWait(int(random.bounded(40)));
            QVERIFY(cluster->pause());
            bool answered = false;
            {
                std::lock_guard<std::mutex> lock(answered_mutex);
                answered = answered_stored.contains(row.capture_id);
            }
            outbox->discard(row.capture_id, media_picture);
            QTest::qWait(200);
            QVERIFY(cluster->resume());
            QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), i + 1, 60000);
            QVERIFY(w->settle());
            QCOMPARE(rows_of(row.capture_id), 0);
            if (answered)
                ++after_its_answer;
            else if (committed_inserts(row.capture_id) > 0)
                ++inserted_before_its_answer;
            else
                ++never_inserted;
        }
        qInfo("%d tries: %d deleted after the store's answer, %d inserted and deleted although deleted before "
              "the answer (the commit had left), %d never inserted (%d of them stores the deletion stopped)",
              tries, after_its_answer, inserted_before_its_answer, never_inserted, withdrawn);
    }

    // With the server hung, the doctor hears it while the first capture
    // still waits for its answer, long before the request's own deadline
    // (the stall time and the server's probe) ends the store.
    void hung_server_is_told_before_the_request_deadline()
    {
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QStringList order;
        QObject here;
        QVERIFY(connect(outbox.get(), &Outbox::server_away, &here, [&order] { order << QStringLiteral("away"); }));
        QVERIFY(connect(w->db, &database::capture_stored, &here, [&order] { order << QStringLiteral("answer"); }));
        server_back resume{cluster.get()};
        QVERIFY(cluster->pause());
        QElapsedTimer since_capture;
        since_capture.start();
        outbox->keep_picture(picture_row_named(QStringLiteral("hung 1")), noise(32, 24, 25));
        QTRY_VERIFY_WITH_TIMEOUT(!order.isEmpty(), 60000);
        const qint64 told_after = since_capture.elapsed();
        QCOMPARE(order.first(), QStringLiteral("away"));
        QVERIFY2(told_after < 10000, qPrintable(QStringLiteral("told after %1 ms").arg(told_after)));
        QCOMPARE(kept.count(), 1);
        QVERIFY(cluster->resume());
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 60000);
        QCOMPARE(order.count(QStringLiteral("away")), 1);
    }

    // The captures of an outage all deleted, the server back without a
    // store to show it: a capture that meets the server hung again is told
    // all the same.
    void second_outage_is_told_after_the_first_ended_in_a_deletion()
    {
        set_stall_ms(60000);
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy discarded(outbox.get(), &Outbox::discarded);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy away(outbox.get(), &Outbox::server_away);
        server_back resume{cluster.get()};
        QVERIFY(cluster->pause());
        const capture_row first = picture_row_named(QStringLiteral("first outage"));
        outbox->keep_picture(first, noise(32, 24, 31));
        QTRY_COMPARE_WITH_TIMEOUT(away.count(), 1, 60000);
        outbox->discard(first.capture_id, media_picture);
        QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 60000);
        QVERIFY(cluster->resume());
        QVERIFY(w->settle());
        QVERIFY(cluster->pause());
        QElapsedTimer since_capture;
        since_capture.start();
        outbox->keep_picture(picture_row_named(QStringLiteral("second outage")), noise(32, 24, 32));
        QTRY_COMPARE_WITH_TIMEOUT(away.count(), 2, 60000);
        QVERIFY2(since_capture.elapsed() < 10000, qPrintable(QStringLiteral("told after %1 ms").arg(since_capture.elapsed())));
        QVERIFY(cluster->resume());
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 60000);
        QCOMPARE(rows_of(first.capture_id), 0);
    }

    // A store the server takes a moment over (a lock held briefly) is no
    // outage: nothing is said.
    void slow_store_under_the_limit_says_nothing()
    {
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy away(outbox.get(), &Outbox::server_away);
        other_writer other;
        QVERIFY(other.exec(QStringLiteral("BEGIN")));
        QVERIFY(other.exec(QStringLiteral("LOCK TABLE pictures IN ACCESS EXCLUSIVE MODE")));
        outbox->keep_picture(picture_row_named(QStringLiteral("slow")), noise(32, 24, 26));
        QTRY_VERIFY_WITH_TIMEOUT(sessions_waiting_for_a_lock() >= 1, 15000);
        QTest::qWait(CaptureUploader::answer_limit_ms / 5);
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QCOMPARE(away.count(), 0);
    }

    // One capture the server always fails (and would go on failing) does
    // not hold the captures taken after it: they are stored, its tries are
    // counted, and once it has failed often while others were stored the
    // doctor is told which one, once. It is stored when the server takes
    // it again.
    void capture_always_failing_does_not_hold_the_others()
    {
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("CREATE FUNCTION fail_one() RETURNS trigger AS $$ BEGIN "
                                                       "RAISE EXCEPTION 'busy' USING ERRCODE = '55P03'; END $$ "
                                                       "LANGUAGE plpgsql"),
                                        QStringLiteral("CREATE TRIGGER fail_one BEFORE INSERT ON pictures FOR EACH ROW "
                                                       "WHEN (NEW.name = 'always failing') EXECUTE FUNCTION "
                                                       "fail_one()")}));
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy stuck(outbox.get(), &Outbox::capture_stuck);
        int tries_of_failing = 0;
        QObject here;
        const capture_row failing = picture_row_named(QStringLiteral("always failing"));
        QVERIFY(connect(w->db, &database::capture_stored, &here,
                        [&tries_of_failing, id = failing.capture_id](const QString &capture_id) {
                            if (capture_id == id)
                                ++tries_of_failing;
                        }));
        outbox->keep_picture(failing, noise(32, 24, 27));
        QTRY_VERIFY_WITH_TIMEOUT(tries_of_failing >= 1, 30000);
        QList<capture_row> others;
        for (int i = 0; i < 6; ++i) {
            others << picture_row_named(QStringLiteral("behind %1").arg(i));
            outbox->keep_picture(others.last(), noise(32, 24, quint32(30 + i)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), others.size(), 60000);
        for (const capture_row &other : others)
            QCOMPARE(rows_of(other.capture_id), 1);
        QTRY_COMPARE_WITH_TIMEOUT(stuck.count(), 1, 60000);
        QCOMPARE(stuck.first().first().value<capture_row>().capture_id, failing.capture_id);
        QVERIFY(stuck.first().at(1).toInt() >= CaptureUploader::stuck_after_tries);
        QVERIFY(!stuck.first().at(2).toString().isEmpty());
        // Still tried, and named once only.
        const int tries_when_told = tries_of_failing;
        QTRY_VERIFY_WITH_TIMEOUT(tries_of_failing > tries_when_told + 2, 30000);
        QCOMPARE(stuck.count(), 1);
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER fail_one ON pictures")}));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), others.size() + 1, 60000);
        QCOMPARE(rows_of(failing.capture_id), 1);
        QVERIFY(outbox->held().isEmpty());
    }

    // A server away: a capture taken during the pause after a failed try
    // waits for the pause's end with the others, instead of sending the
    // worker to the server once more for each press.
    void new_capture_does_not_cut_the_pause_short()
    {
        outbox->set_retry_pauses(30000, 30000);
        QSignalSpy kept(outbox.get(), &Outbox::kept);
        QSignalSpy stored(outbox.get(), &Outbox::stored);
        QSignalSpy away(outbox.get(), &Outbox::server_away);
        int tries = 0;
        QObject here;
        QVERIFY(connect(w->db, &database::capture_stored, &here, [&tries] { ++tries; }));
        QVERIFY(cluster->stop());
        outbox->keep_picture(picture_row_named(QStringLiteral("away 0")), noise(32, 24, 40));
        QTRY_VERIFY_WITH_TIMEOUT(away.count() >= 1, 30000);
        QCOMPARE(tries, 1);
        for (int i = 1; i < 4; ++i)
            outbox->keep_picture(picture_row_named(QStringLiteral("away %1").arg(i)), noise(32, 24, quint32(40 + i)));
        QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 4, 30000);
        outbox->flush();
        QVERIFY(w->settle());
        QCoreApplication::processEvents();
        QCOMPARE(tries, 1);
        // The server back ends the pause at once.
        QVERIFY(cluster->start());
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 4, 60000);
        QVERIFY(outbox->held().isEmpty());
    }
};

QTEST_MAIN(TestOutboxServer)

#include "test_outbox_server.moc"
