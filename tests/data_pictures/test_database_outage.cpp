// The database worker through a server outage, on a cluster of the test's
// own that it stops and starts: a restarted server is reconnected on the
// next request, a stopped one is told once and reconnected by the timer
// when it is back; a capture whose connection breaks under its store, or
// offered while the server is away, is answered quietly for the outbox to
// offer again, one the server refuses is told as refused. A server that
// hangs (paused) or holds a statement (a lock) ends a store within its
// deadline; the connection is tried before a request only after a pause.

#include "noise_picture.h"
#include "missing_tool.h"
#include "own_pg_cluster.h"

#include "media_test_support.h"
#include "patients_table_model.h"
#include "picture_file_write.h"
#include "test_pg.h"

#include <atomic>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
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

    // A snapshot as the outbox keeps it.
    static capture_row snapshot(const QString &name)
    {
        capture_row row = picture_capture(name);
        row.description = QStringLiteral("камера");
        return row;
    }

    // Queues the store of a snapshot as the outbox's uploader sends it.
    void offer_snapshot(const capture_row &row) { request_picture_store(*w, row, noise(64, 48, 5)); }

    // How the recorded stores ended, in order.
    QList<capture_store_result> store_results() const
    {
        QList<capture_store_result> results;
        for (const QVariantList &answer : w->of(QStringLiteral("capture_stored")))
            results << answer.at(1).value<capture_store_result>();
        return results;
    }

    int rows_named(const QString &name) const
    {
        return count(QStringLiteral("SELECT count(*) FROM pictures WHERE name = '%1'").arg(name));
    }

    void start_recorded_worker()
    {
        w = start_worker();
        w->record(&database::connection_lost, QStringLiteral("lost"));
        w->record(&database::connection_restored, QStringLiteral("restored"));
        w->record(&database::capture_stored, QStringLiteral("capture_stored"));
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
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no PostgreSQL server binaries for a cluster of the test's own"));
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
        offer_snapshot(snapshot(QStringLiteral("after restart")));
        QVERIFY(w->settle());
        // Stored as if nothing had happened: nothing told.
        QCOMPARE(w->names(), QStringList{QStringLiteral("capture_stored")});
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::stored});
        QCOMPARE(rows_named(QStringLiteral("after restart")), 1);
    }

    void stopped_server_is_told_and_reconnected_by_the_timer()
    {
        w->in_worker([this] { w->db->set_reconnect_delays(200, 800); });
        QVERIFY(cluster->stop());
        const capture_row away = snapshot(QStringLiteral("while away"));
        offer_snapshot(away);
        QVERIFY(w->settle());
        // Nothing left the station; the loss is told once, and nothing else.
        QCOMPARE(w->names(), (QStringList{"lost", "capture_stored"}));
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::unreached});

        // Several timer attempts fail meanwhile; the loss is not told again.
        QTest::qWait(1500);
        QCOMPARE(w->names().count(QStringLiteral("lost")), 1);
        QVERIFY(!w->names().contains(QStringLiteral("restored")));

        QVERIFY(cluster->start());
        // Back without any request: the timer found it.
        QTRY_VERIFY_WITH_TIMEOUT(w->names().contains(QStringLiteral("restored")), 20000);
        QVERIFY(w->names().indexOf(QStringLiteral("lost")) < w->names().indexOf(QStringLiteral("restored")));
        QVERIFY(w->db->is_connected());

        // Offered again, the capture is stored, once.
        w->events.clear();
        offer_snapshot(away);
        QVERIFY(w->settle());
        QCOMPARE(w->names(), QStringList{QStringLiteral("capture_stored")});
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::stored});
        QCOMPARE(rows_named(QStringLiteral("while away")), 1);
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

    // The connection breaks under a store: nothing is told (the outbox
    // offers it again), and offered again it is stored once.
    void store_whose_connection_breaks_under_it_is_tried_again_quietly()
    {
        // The insert waits long enough for the test to end its session.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("CREATE FUNCTION refuse_picture() RETURNS trigger AS $$ BEGIN "
                                                       "PERFORM pg_sleep(1.5); RETURN NEW; END $$ LANGUAGE plpgsql"),
                                        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON pictures FOR EACH ROW "
                                                       "EXECUTE FUNCTION refuse_picture()")}));
        const capture_row row = snapshot(QStringLiteral("under a break"));
        offer_snapshot(row);
        const QString busy = QStringLiteral("SELECT pid FROM pg_stat_activity WHERE state = 'active' AND query LIKE "
                                            "'INSERT INTO pictures%'");
        QTRY_VERIFY_WITH_TIMEOUT(!scalar(main_db, busy).isEmpty(), 20000);
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                                       "state = 'active' AND query LIKE 'INSERT INTO pictures%'")}));
        QVERIFY(w->settle());
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::retry});
        QVERIFY2(!w->names().contains(QStringLiteral("failed")) && !w->names().contains(QStringLiteral("warned")),
                 qPrintable(w->describe()));
        QCOMPARE(rows_named(row.name), 0);

        w->events.clear();
        offer_snapshot(row);
        QVERIFY(w->settle());
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::stored});
        QVERIFY2(!w->names().contains(QStringLiteral("failed")) && !w->names().contains(QStringLiteral("warned")),
                 qPrintable(w->describe()));
        QCOMPARE(rows_named(row.name), 1);
    }

    // A capture offered while the server is away: nothing left the station,
    // nothing is told but the loss (the outbox says what the doctor must
    // know, once); offered again once the server is back, the request itself
    // reconnects (the timer waits long here) and it is stored.
    void capture_while_the_server_is_away_is_unreached_quietly()
    {
        const capture_row row = snapshot(QStringLiteral("away"));
        w->in_worker([this] { w->db->set_reconnect_delays(600000, 600000); });
        QVERIFY(cluster->stop());
        offer_snapshot(row);
        QVERIFY(w->settle());
        QCOMPARE(w->names(), (QStringList{"lost", "capture_stored"}));
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::unreached});
        QVERIFY(cluster->start());
        w->events.clear();
        offer_snapshot(row);
        QVERIFY(w->settle());
        QCOMPARE(w->names(), (QStringList{"restored", "capture_stored"}));
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::stored});
        QCOMPARE(rows_named(row.name), 1);
        w->in_worker([this] {
            w->db->set_reconnect_delays(database::reconnect_first_delay_ms, database::reconnect_longest_delay_ms);
        });
    }

    // A hung server (its processes paused, the connection open): a store
    // ends within bounded time, quietly, to be offered again, and the loss
    // is told; once the server goes on, the capture offered again is stored
    // once.
    void store_on_a_paused_server_ends_in_bounded_time()
    {
        w->in_worker([this] {
            w->db->set_request_deadlines(database::statement_timeout_ms, 500);
            w->db->set_reconnect_delays(600000, 600000);
        });
        offer_snapshot(snapshot(QStringLiteral("before the pause")));
        QVERIFY(w->settle());
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::stored});
        w->events.clear();

        QVERIFY(cluster->pause());
        // Whatever the outcome, the server goes on and the worker is done
        // with the store before the test goes on.
        const resumed resume_at_the_end{cluster.get(), w.get()};
        const capture_row paused = snapshot(QStringLiteral("while paused"));
        offer_snapshot(paused);
        // Bounded: the stall time, the watchdog's question, one connect
        // timeout for the attempt to reconnect; generously.
        QTRY_VERIFY_WITH_TIMEOUT(!store_results().isEmpty(), 90000);
        QVERIFY2(store_results().first() == capture_store_result::unreached ||
                     store_results().first() == capture_store_result::retry,
                 qPrintable(w->describe()));
        QVERIFY2(w->names().contains(QStringLiteral("lost")), qPrintable(w->describe()));
        QVERIFY2(!w->names().contains(QStringLiteral("failed")) && !w->names().contains(QStringLiteral("warned")),
                 qPrintable(w->describe()));

        QVERIFY(cluster->resume());
        QVERIFY(w->settle());
        w->events.clear();
        offer_snapshot(paused);
        QVERIFY(w->settle());
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::stored});
        QCOMPARE(rows_named(paused.name), 1);
        w->in_worker([this] {
            w->db->set_request_deadlines(database::statement_timeout_ms, database::request_stall_ms);
            w->db->set_reconnect_delays(database::reconnect_first_delay_ms, database::reconnect_longest_delay_ms);
        });
    }

    // A statement the server holds (a lock another session keeps) ends at
    // the statement timeout: the store is to be tried again, quietly, and
    // the connection stays. A deadline shortened on the open connection
    // holds from the next request on, with no reconnect.
    void store_held_by_a_lock_ends_at_the_statement_timeout()
    {
        QVERIFY(w->db->is_connected());
        w->in_worker([this] { w->db->set_request_deadlines(1000, database::request_stall_ms); });

        {
            // Another session holds the table; whatever the outcome, it lets
            // go and the worker is done with the store before the test goes on.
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
            offer_snapshot(snapshot(QStringLiteral("while locked")));
            // Well within the default deadline (20 s) the connection had.
            QTRY_VERIFY_WITH_TIMEOUT(!store_results().isEmpty(), 12000);
        }
        QCOMPARE(store_results(), QList<capture_store_result>{capture_store_result::retry});
        const QString reason = w->of(QStringLiteral("capture_stored")).first().at(4).toString();
        QVERIFY2(reason.contains(QStringLiteral("statement timeout")), qPrintable(reason));
        QVERIFY2(!w->names().contains(QStringLiteral("failed")) && !w->names().contains(QStringLiteral("lost")),
                 qPrintable(w->describe()));
        QVERIFY(w->db->is_connected());
        QCOMPARE(rows_named(QStringLiteral("while locked")), 0);
        w->in_worker([this] { w->db->set_request_deadlines(database::statement_timeout_ms, database::request_stall_ms); });
    }

    // A connection being opened toward a server that does not answer (a
    // paused server, a machine gone from the network) is given up with the
    // close, like a request: the close does not wait out the connect timeout,
    // and says so in its one word, not as a failed connection.
    void opening_is_given_up_with_the_close()
    {
        std::atomic<bool> opening{false};
        std::atomic<bool> opened{true};
        QStringList said;
        QObject here;
        QVERIFY(connect(w->db, &database::database_failed, &here,
                        [&said](const QString &header) { said << QStringLiteral("failed: ") + header; }));
        QVERIFY(connect(w->db, &database::database_warned, &here,
                        [&said](const QString &header) { said << QStringLiteral("warned: ") + header; }));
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
        // One more opening past the give-up is not even tried.
        w->request([](database *db) { db->open_atlas(); });
        QVERIFY(w->settle(60000));
        QCoreApplication::processEvents();
        QCOMPARE(said, QStringList{QStringLiteral("warned: База данных не ответила вовремя")});
    }

    // Requests on a connection in use go without a round trip to try it
    // first; one after a pause tries it, and a server restarted meanwhile
    // is reconnected without a word.
    void connection_is_tried_only_after_a_pause()
    {
        std::unique_ptr<DataPreviewItem> item(store_gallery_picture(*w, Qt::blue, QString()));
        QVERIFY(item);
        w->record(&database::img_got, QStringLiteral("img_got"));
        QImage picture;
        const auto read = [&] {
            DataPreviewItem *asked = item.get();
            QImage *into = &picture;
            w->request([asked, into](database *db) { db->get_img(asked, into, database::gallery_view); });
        };

        w->in_worker([this] { w->db->set_idle_check_ms(600000); });
        // A first request takes the connection in use.
        read();
        QVERIFY(w->settle());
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
        offer_snapshot(snapshot(QStringLiteral("said no")));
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
