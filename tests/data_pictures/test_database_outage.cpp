// The database worker through a server outage, on a cluster of the test's
// own that it stops and starts: a restarted server is reconnected on the
// next request, a stopped one is told once and reconnected by the timer
// when it is back; a save whose connection breaks under it is retried once;
// a capture offered while the server is away is answered quietly, one the
// server refuses is told as refused. A server that hangs (paused) or holds a
// statement (a lock) ends a save within its deadline; the connection is
// tried before a request only after a pause.

#include "noise_picture.h"
#include "own_pg_cluster.h"

#include "media_test_support.h"
#include "patients_table_model.h"
#include "picture_encoding.h"
#include "picture_file_write.h"
#include "test_pg.h"

#include <atomic>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace media_test;

// Whatever a test's outcome, a paused server goes on and the worker is done
// with what it was given before the test's objects go.
struct resumed
{
    OwnPgCluster *cluster;
    worker_harness::Worker *worker;
    ~resumed()
    {
        cluster->resume();
        worker->settle();
    }
};

class TestDatabaseOutage : public QObject
{
    Q_OBJECT

    std::unique_ptr<OwnPgCluster> cluster;
    std::unique_ptr<worker_harness::Worker> w;
    bool worker_given_up = false;

    // A snapshot as the camera page sends it: with a disk backup, no waiting.
    DataPreviewItem *save_snapshot(const QString &name, QImage **picture = nullptr)
    {
        auto *item = new DataPreviewItem(name, QDateTime::currentDateTime(), media_picture, true);
        auto *img = new QImage(noise(64, 48, 5));
        if (picture)
            *picture = img;
        w->request([item, img](database *db) { db->save_img_to_db(item, img, QStringLiteral("камера"), true, false); });
        return item;
    }

    void start_recorded_worker()
    {
        w = start_worker();
        w->record(&database::save_img_to_db_succeed, QStringLiteral("saved"));
        w->record(&database::save_img_to_db_disk_backup, QStringLiteral("backup"));
        w->record(&database::connection_lost, QStringLiteral("lost"));
        w->record(&database::connection_restored, QStringLiteral("restored"));
        w->record(&database::capture_stored, QStringLiteral("capture_stored"));
        w->record(&database::imgs_description_updated, QStringLiteral("description_updated"));
        w->record(&database::table_patients_filled, QStringLiteral("patients_filled"));
    }

    void restart_server()
    {
        QVERIFY(cluster->stop());
        QVERIFY(cluster->start());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        cluster = std::make_unique<OwnPgCluster>();
        if (!cluster->running())
            QSKIP("no PostgreSQL server binaries for a cluster of the test's own");
        start_recorded_worker();
        QVERIFY(w->db->is_connected());
    }

    void cleanupTestCase()
    {
        w.reset();
        cluster.reset();
    }

    void init()
    {
        QVERIFY(clean_tables(true));
        w->events.clear();
    }

    void cleanup()
    {
        // A worker given up with a close opens nothing again.
        if (worker_given_up) {
            worker_given_up = false;
            w.reset();
            start_recorded_worker();
        }
    }


    void restarted_server_is_reconnected_by_the_next_request()
    {
        restart_server();
        std::unique_ptr<DataPreviewItem> item(save_snapshot(QStringLiteral("after restart")));
        QVERIFY(w->settle());
        // Stored as if nothing had happened: no message, no backup.
        QCOMPARE(w->names(), (QStringList{"description_updated", "saved"}));
        QVERIFY(item->stored_in_db);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE name = 'after restart'")), 1);
        delete w->of(QStringLiteral("saved")).first().at(1).value<QImage *>();
    }

    void stopped_server_is_told_and_reconnected_by_the_timer()
    {
        w->in_worker([this] { w->db->set_reconnect_delays(200, 800); });
        QVERIFY(cluster->stop());
        QImage *picture = nullptr;
        std::unique_ptr<DataPreviewItem> item(save_snapshot(QStringLiteral("while away"), &picture));
        QVERIFY(w->settle());
        // The save comes back for its disk backup; the loss is told once.
        QVERIFY2(w->names().contains(QStringLiteral("backup")), qPrintable(w->describe()));
        QCOMPARE(w->names().count(QStringLiteral("lost")), 1);
        QVERIFY(!w->names().contains(QStringLiteral("saved")));

        // Several timer attempts fail meanwhile; the loss is not told again.
        QTest::qWait(1500);
        QCOMPARE(w->names().count(QStringLiteral("lost")), 1);
        QVERIFY(!w->names().contains(QStringLiteral("restored")));

        QVERIFY(cluster->start());
        // Back without any request: the timer found it.
        QTRY_VERIFY_WITH_TIMEOUT(w->names().contains(QStringLiteral("restored")), 20000);
        QVERIFY(w->names().indexOf(QStringLiteral("lost")) < w->names().indexOf(QStringLiteral("restored")));
        QVERIFY(w->db->is_connected());

        w->events.clear();
        std::unique_ptr<DataPreviewItem> next(save_snapshot(QStringLiteral("after outage")));
        QVERIFY(w->settle());
        QCOMPARE(w->names(), (QStringList{"description_updated", "saved"}));
        delete picture;
        delete w->of(QStringLiteral("saved")).first().at(1).value<QImage *>();
        w->in_worker([this] {
            w->db->set_reconnect_delays(database::reconnect_first_delay_ms, database::reconnect_longest_delay_ms);
        });
    }

    void request_while_away_reconnects_when_the_server_is_back()
    {
        // A long timer pause: only the request itself can reconnect.
        w->in_worker([this] { w->db->set_reconnect_delays(600000, 600000); });
        QVERIFY(cluster->stop());
        QImage *picture = nullptr;
        std::unique_ptr<DataPreviewItem> away(save_snapshot(QStringLiteral("away"), &picture));
        QVERIFY(w->settle());
        QVERIFY(w->names().contains(QStringLiteral("lost")));
        QVERIFY(cluster->start());
        w->events.clear();
        std::unique_ptr<DataPreviewItem> back(save_snapshot(QStringLiteral("back")));
        QVERIFY(w->settle());
        QCOMPARE(w->names(), (QStringList{"restored", "description_updated", "saved"}));
        delete picture;
        delete w->of(QStringLiteral("saved")).first().at(1).value<QImage *>();
        w->in_worker([this] {
            w->db->set_reconnect_delays(database::reconnect_first_delay_ms, database::reconnect_longest_delay_ms);
        });
    }

    // The patients page empties its table as it asks and waits for this
    // answer to show it again: without a connection it is a failure, with
    // a model of no rows, not silence.
    void patients_fill_while_away_answers_a_failure()
    {
        w->in_worker([this] { w->db->set_reconnect_delays(600000, 600000); });
        QVERIFY(cluster->stop());
        w->request([](database *db) { db->fill_table_patients(); });
        QVERIFY(w->settle());
        QVERIFY(w->names().contains(QStringLiteral("lost")));
        QVERIFY2(w->names().count(QStringLiteral("patients_filled")) == 1, qPrintable(w->describe()));
        QVariantList answer = w->of(QStringLiteral("patients_filled")).first();
        QCOMPARE(answer.at(0).toBool(), false);
        std::unique_ptr<PatientsTableModel> away(answer.at(1).value<PatientsTableModel *>());
        QVERIFY(away);
        QCOMPARE(away->rowCount(), 0);

        QVERIFY(cluster->start());
        w->events.clear();
        w->request([](database *db) { db->fill_table_patients(); });
        QVERIFY(w->settle());
        QCOMPARE(w->names(), (QStringList{"restored", "patients_filled"}));
        answer = w->of(QStringLiteral("patients_filled")).first();
        QCOMPARE(answer.at(0).toBool(), true);
        std::unique_ptr<PatientsTableModel> back(answer.at(1).value<PatientsTableModel *>());
        QVERIFY(back && back.get() != away.get());
        w->in_worker([this] {
            w->db->set_reconnect_delays(database::reconnect_first_delay_ms, database::reconnect_longest_delay_ms);
        });
    }

    void save_is_retried_once_when_the_connection_breaks_under_it()
    {
        // The insert waits long enough for the test to end its session.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("CREATE FUNCTION refuse_picture() RETURNS trigger AS $$ BEGIN "
                                                       "PERFORM pg_sleep(1.5); RETURN NEW; END $$ LANGUAGE plpgsql"),
                                        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON pictures FOR EACH ROW "
                                                       "EXECUTE FUNCTION refuse_picture()")}));
        std::unique_ptr<DataPreviewItem> item(save_snapshot(QStringLiteral("under a break")));
        const QString busy = QStringLiteral("SELECT pid FROM pg_stat_activity WHERE state = 'active' AND query LIKE "
                                            "'INSERT INTO pictures%'");
        QTRY_VERIFY_WITH_TIMEOUT(!scalar(main_db, busy).isEmpty(), 20000);
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                                       "state = 'active' AND query LIKE 'INSERT INTO pictures%'")}));
        QVERIFY(w->settle());
        // Stored by the second attempt, once, and nothing shown for the first.
        QCOMPARE(w->names(), (QStringList{"description_updated", "saved"}));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE name = 'under a break'")), 1);
        delete w->of(QStringLiteral("saved")).first().at(1).value<QImage *>();
    }

    // A capture offered while the server is away: nothing left the station,
    // nothing is told (the outbox says what the doctor must know, once);
    // offered again once the server is back, it is stored.
    void capture_while_the_server_is_away_is_unreached_quietly()
    {
        capture_row row;
        row.capture_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        row.kind = media_picture;
        row.name = QStringLiteral("away");
        row.date_time = QDateTime::currentDateTime();
        row.doctor_id = 0;
        row.doctor_src = 0;
        row.format = QStringLiteral("JPEG");
        const QByteArray data = picture_encoding::encode(noise(20, 20, 2), row.format, 0);
        w->in_worker([this] { w->db->set_reconnect_delays(600000, 600000); });
        QVERIFY(cluster->stop());
        w->request([row, data](database *db) { db->store_capture(row, data, data); });
        QVERIFY(w->settle());
        QCOMPARE(w->of(QStringLiteral("capture_stored")).size(), 1);
        QCOMPARE(w->of(QStringLiteral("capture_stored")).first().at(1).value<capture_store_result>(),
                 capture_store_result::unreached);
        QVERIFY2(!w->names().contains(QStringLiteral("warned")) && !w->names().contains(QStringLiteral("failed")),
                 qPrintable(w->describe()));
        QVERIFY(cluster->start());
        w->events.clear();
        w->request([row, data](database *db) { db->store_capture(row, data, data); });
        QVERIFY(w->settle());
        QCOMPARE(w->of(QStringLiteral("capture_stored")).first().at(1).value<capture_store_result>(),
                 capture_store_result::stored);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE name = 'away'")), 1);
        w->in_worker([this] {
            w->db->set_reconnect_delays(database::reconnect_first_delay_ms, database::reconnect_longest_delay_ms);
        });
    }

    // A hung server (its processes paused, the connection open): a picture
    // save ends as a failure within bounded time and comes back for its disk
    // backup, the loss is told; once the server goes on, the next save is
    // stored.
    void save_on_a_paused_server_comes_back_for_its_backup()
    {
        w->in_worker([this] {
            w->db->set_request_deadlines(database::statement_timeout_ms, 500);
            w->db->set_reconnect_delays(600000, 600000);
        });
        // The connection has just been used: the save runs on it at once.
        std::unique_ptr<DataPreviewItem> before(save_snapshot(QStringLiteral("before the pause")));
        QVERIFY(w->settle());
        delete w->of(QStringLiteral("saved")).first().at(1).value<QImage *>();
        w->events.clear();

        std::unique_ptr<DataPreviewItem> item;
        QVERIFY(cluster->pause());
        // Whatever the outcome, the server goes on and the worker is done
        // with the item before it goes.
        const resumed resume_at_the_end{cluster.get(), w.get()};
        QImage *picture = nullptr;
        item.reset(save_snapshot(QStringLiteral("while paused"), &picture));
        // Bounded: the stall time, the watchdog's question, one connect
        // timeout for the attempt to reconnect; generously.
        QTRY_VERIFY_WITH_TIMEOUT(w->names().contains(QStringLiteral("backup")), 90000);
        QVERIFY2(w->names().contains(QStringLiteral("lost")), qPrintable(w->describe()));
        QVERIFY(!w->names().contains(QStringLiteral("saved")));

        QVERIFY(cluster->resume());
        QVERIFY(w->settle());
        w->events.clear();
        std::unique_ptr<DataPreviewItem> after(save_snapshot(QStringLiteral("after the pause")));
        QVERIFY(w->settle());
        QVERIFY2(w->names().contains(QStringLiteral("saved")), qPrintable(w->describe()));
        QVERIFY(!w->names().contains(QStringLiteral("backup")));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE name = 'while paused'")), 0);
        delete picture;
        delete w->of(QStringLiteral("saved")).first().at(1).value<QImage *>();
        w->in_worker([this] {
            w->db->set_request_deadlines(database::statement_timeout_ms, database::request_stall_ms);
            w->db->set_reconnect_delays(database::reconnect_first_delay_ms, database::reconnect_longest_delay_ms);
        });
    }

    // A statement the server holds (a lock another session keeps) ends at
    // the statement timeout; the save comes back for its disk backup and
    // the connection stays.
    void save_held_by_a_lock_ends_at_the_statement_timeout()
    {
        w->in_worker([this] { w->db->set_request_deadlines(1000, database::request_stall_ms); });
        // The timeout is part of the connection: reconnect to take it.
        QVERIFY(cluster->stop());
        QVERIFY(cluster->start());
        std::unique_ptr<DataPreviewItem> first(save_snapshot(QStringLiteral("reconnecting")));
        QVERIFY(w->settle());
        for (const QVariantList &saved : w->of(QStringLiteral("saved")))
            delete saved.at(1).value<QImage *>();
        w->events.clear();

        std::unique_ptr<DataPreviewItem> item;
        {
            // Another session holds the table; whatever the outcome, it lets
            // go and the worker is done with the item before it goes.
            struct table_lock
            {
                worker_harness::Worker *worker;
                QSqlDatabase db;
                ~table_lock()
                {
                    if (db.isOpen())
                        db.rollback();
                    db.close();
                    db = QSqlDatabase();
                    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
                    worker->settle();
                }
            } lock{w.get(), QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("locker"))};
            lock.db.setHostName(test_pg::host());
            lock.db.setPort(test_pg::port());
            lock.db.setUserName(QStringLiteral("postgres"));
            lock.db.setDatabaseName(main_db);
            QVERIFY(lock.db.open());
            QVERIFY(lock.db.transaction());
            QVERIFY(QSqlQuery(lock.db).exec(QStringLiteral("LOCK TABLE pictures IN ACCESS EXCLUSIVE MODE")));
            QImage *picture = nullptr;
            item.reset(save_snapshot(QStringLiteral("while locked"), &picture));
            QTRY_VERIFY_WITH_TIMEOUT(w->names().contains(QStringLiteral("backup")), 60000);
            delete picture;
        }
        QVERIFY2(w->names().contains(QStringLiteral("failed")), qPrintable(w->describe()));
        QVERIFY(!w->names().contains(QStringLiteral("lost")));
        QVERIFY(w->db->is_connected());
        w->in_worker([this] { w->db->set_request_deadlines(database::statement_timeout_ms, database::request_stall_ms); });
        QVERIFY(cluster->stop());
        QVERIFY(cluster->start());
    }

    // A connection being opened toward a server that does not answer (a
    // paused server, a machine gone from the network) is given up with the
    // close, like a request: the close does not wait out the connect timeout.
    void opening_is_given_up_with_the_close()
    {
        std::atomic<bool> opening{false};
        std::atomic<bool> opened{true};
        QVERIFY(cluster->pause());
        const resumed resume_at_the_end{cluster.get(), w.get()};
        w->request([&opening, &opened](database *db) {
            opening = true;
            opened = db->open_orvanta_DB();
        });
        QTRY_VERIFY(opening);
        // Well into the opening: the server has been asked and is silent.
        QTest::qWait(300);
        QElapsedTimer since_give_up;
        since_give_up.start();
        worker_given_up = true;
        w->db->give_up_requests_after(300);
        QVERIFY(w->settle(60000));
        const qint64 ended_ms = since_give_up.elapsed();
        QVERIFY(!opened);
        // One attempt's time at most, far below the connect timeout the
        // opening waited out before.
        QVERIFY2(ended_ms < 6000, qPrintable(QStringLiteral("ended %1 ms after the give-up").arg(ended_ms)));
    }

    // Requests on a connection in use go without a round trip to try it
    // first; one after a pause tries it, and a server restarted meanwhile
    // is reconnected without a word.
    void connection_is_tried_only_after_a_pause()
    {
        std::unique_ptr<DataPreviewItem> item(save_snapshot(QStringLiteral("to read")));
        QVERIFY(w->settle());
        delete w->of(QStringLiteral("saved")).first().at(1).value<QImage *>();
        w->record(&database::img_got, QStringLiteral("img_got"));
        QImage picture;
        const auto read = [&] {
            DataPreviewItem *asked = item.get();
            QImage *into = &picture;
            w->request([asked, into](database *db) { db->get_img(asked, into, database::gallery_view); });
        };

        w->in_worker([this] { w->db->set_idle_check_ms(600000); });
        int checks = 0;
        w->in_worker([this, &checks] { checks = w->db->link_checks(); });
        w->events.clear();
        for (int i = 0; i < 5; ++i)
            read();
        QVERIFY(w->settle());
        QCOMPARE(w->of(QStringLiteral("img_got")).size(), 5);
        int checks_after = 0;
        w->in_worker([this, &checks_after] { checks_after = w->db->link_checks(); });
        QCOMPARE(checks_after, checks);

        // After a pause the connection is tried, and a restarted server is
        // opened again before the request runs.
        w->in_worker([this] { w->db->set_idle_check_ms(0); });
        restart_server();
        w->events.clear();
        read();
        QVERIFY(w->settle());
        QVERIFY2(!w->names().contains(QStringLiteral("failed")), qPrintable(w->describe()));
        QCOMPARE(w->of(QStringLiteral("img_got")).size(), 1);
        QCOMPARE(w->of(QStringLiteral("img_got")).first().at(0).toBool(), true);

        // Restarted while the connection counts as in use: the request on
        // it fails and notes the loss, the next one reconnects.
        w->in_worker([this] { w->db->set_idle_check_ms(600000); });
        restart_server();
        w->events.clear();
        read();
        read();
        QVERIFY(w->settle());
        const QList<QVariantList> answers = w->of(QStringLiteral("img_got"));
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(1).at(0).toBool(), true);
        w->in_worker([this] { w->db->set_idle_check_ms(database::idle_check_ms); });
    }

    // The server's definite no (here a trigger's exception, as for a row it
    // cannot take): refused with the server's reason, without a box; offered
    // again it would say the same, so the outbox sets it aside.
    void capture_the_server_refuses_is_told_as_refused()
    {
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("CREATE OR REPLACE FUNCTION no_picture() RETURNS trigger AS $$ "
                                                       "BEGIN RAISE EXCEPTION 'no such doctor'; END $$ LANGUAGE plpgsql"),
                                        QStringLiteral("CREATE TRIGGER no_picture BEFORE INSERT ON pictures FOR EACH ROW "
                                                       "EXECUTE FUNCTION no_picture()")}));
        capture_row row;
        row.capture_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        row.kind = media_picture;
        row.name = QStringLiteral("said no");
        row.date_time = QDateTime::currentDateTime();
        row.format = QStringLiteral("JPEG");
        const QByteArray data = picture_encoding::encode(noise(20, 20, 3), row.format, 0);
        w->request([row, data](database *db) { db->store_capture(row, data, data); });
        QVERIFY(w->settle());
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER no_picture ON pictures")}));
        QCOMPARE(w->names(), QStringList{QStringLiteral("capture_stored")});
        const QVariantList answer = w->of(QStringLiteral("capture_stored")).first();
        QCOMPARE(answer.at(1).value<capture_store_result>(), capture_store_result::refused);
        QVERIFY2(answer.at(4).toString().contains(QStringLiteral("no such doctor")), qPrintable(w->describe()));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 0);
    }
};

QTEST_MAIN(TestDatabaseOutage)
#include "test_database_outage.moc"
