// The series numbers of the signed-in window, on a cluster of the test's
// own: a series still waiting in the outbox keeps a number of its own
// through a refill and through the next start, and a series being taken
// keeps its number whatever a refill reports meanwhile.

#include "noise_picture.h"
#include "missing_tool.h"
#include "own_pg_cluster.h"

#include "admin_window_fixture.h"
#include "pg_window_setup.h"

#include "camera_page.h"
#include "database.h"
#include "database_worker_harness.h"
#include "media_gallery.h"
#include "outbox.h"
#include "test_pg.h"
#include "ui_mainwindow.h"
#include "worker_settle.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

namespace {

const QString main_db = QStringLiteral("Corvessa Orvanta");

QString stored_serie(const QString &capture_id)
{
    return worker_harness::scalar(
        main_db, QStringLiteral("SELECT COALESCE(id_serie, -1) FROM pictures WHERE capture_id = '%1'").arg(capture_id));
}

int rows_of(const QString &capture_id)
{
    return worker_harness::scalar(main_db, QStringLiteral("SELECT count(*) FROM pictures WHERE capture_id = '%1'")
                                               .arg(capture_id))
        .toInt();
}

// The server takes no picture while it holds: every store is answered
// with an error worth trying again, at once, so the captures wait.
bool hold_stores(bool hold)
{
    if (!hold)
        return test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER IF EXISTS hold ON pictures"),
                                       QStringLiteral("DROP FUNCTION IF EXISTS hold_picture()")});
    return test_pg::exec(main_db, {QStringLiteral("CREATE FUNCTION hold_picture() RETURNS trigger AS $$ BEGIN "
                                                  "RAISE EXCEPTION 'picture held by test' USING ERRCODE = '40001'; "
                                                  "END $$ LANGUAGE plpgsql"),
                                   QStringLiteral("CREATE TRIGGER hold BEFORE INSERT ON pictures FOR EACH ROW "
                                                  "EXECUTE FUNCTION hold_picture()")});
}

} // namespace

class TestMainWindowSeries : public QObject, private AdminWindowFixture
{
    Q_OBJECT

    std::unique_ptr<OwnPgCluster> cluster;

    // A series picture as the camera page hands it to the outbox.
    capture_row series_picture(const QString &name, int serie)
    {
        capture_row row = Outbox::new_row(name, QDateTime::currentDateTime(), media_picture);
        row.serie_id = serie;
        emit w->camera_page()->keeping_picture(row, std::make_shared<const QImage>(noise(40, 30, quint32(serie))));
        return row;
    }

    void wait_filed(const QString &capture_id)
    {
        w->outbox().flush();
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().entries_of_capture(capture_id).size(), 1, 20000);
    }

    // The worker's report of this refill has reached the window.
    void wait_refill()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 60000);
    }

    // A window of its own on an empty pictures table: its first refill
    // reports the first number.
    void open_window()
    {
        open_admin_window();
        QVERIFY(w->is_logged_in());
        w->outbox().set_retry_pauses(100, 500);
        wait_refill();
    }

    void reopen_window()
    {
        close_admin_window();
        open_window();
    }

    // The station starts again on the databases it left, as it does at a
    // clinic: the administrator signs in.
    void restart_window()
    {
        close_admin_window();
        presenter = std::make_unique<RecordingPresenter>();
        LoginDriver driver;
        driver.start({LoginDriver::sign_in(QStringLiteral("admin"), pg_window_setup::admin_password)});
        w = std::make_unique<MainWindow>();
        QVERIFY(w->is_logged_in());
        w->outbox().set_retry_pauses(100, 500);
        wait_refill();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        cluster = std::make_unique<OwnPgCluster>();
        if (!cluster->running())
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no PostgreSQL server binaries for a cluster of the test's own"));
        open_window();
    }

    void init()
    {
        QVERIFY(hold_stores(false));
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DELETE FROM pictures")}));
    }

    void cleanupTestCase()
    {
        hold_stores(false);
        close_admin_window();
        cluster.reset();
    }

    void waiting_series_keeps_its_own_number_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("through a refill") << false;
        QTest::newRow("through the next start") << true;
    }

    // The refill counts only the series stored: one still in the outbox
    // must not give its number to the next.
    void waiting_series_keeps_its_own_number()
    {
        QFETCH(bool, restart);
        reopen_window();
        QVERIFY(hold_stores(true));
        const auto release = qScopeGuard([] { hold_stores(false); });
        w->work_session().start_serie();
        const int waiting = w->work_session().current_serie();
        const capture_row first = series_picture(QStringLiteral("waiting 1"), waiting);
        const capture_row second = series_picture(QStringLiteral("waiting 2"), waiting);
        wait_filed(first.capture_id);
        wait_filed(second.capture_id);
        if (restart) {
            restart_window();
        } else {
            w->media_gallery().update_media_data();
            wait_refill();
        }
        QCOMPARE(rows_of(first.capture_id), 0);

        w->work_session().start_serie();
        const int next = w->work_session().current_serie();
        QVERIFY2(next > waiting, qPrintable(QStringLiteral("waiting series %1, next series %2").arg(waiting).arg(next)));
        const capture_row third = series_picture(QStringLiteral("next series"), next);
        QVERIFY(hold_stores(false));
        w->outbox().wake();
        for (const capture_row &row : {first, second, third})
            QTRY_COMPARE_WITH_TIMEOUT(rows_of(row.capture_id), 1, 60000);
        QCOMPARE(stored_serie(first.capture_id), QString::number(waiting));
        QCOMPARE(stored_serie(second.capture_id), QString::number(waiting));
        QCOMPARE(stored_serie(third.capture_id), QString::number(next));
    }

    // A refill while a series is taken (its first picture stored) reports
    // the number after it: the series' later pictures keep its number, and
    // the next series takes a new one.
    void series_being_taken_keeps_its_number_through_a_refill()
    {
        w->work_session().start_serie();
        const int taken = w->work_session().current_serie();
        const capture_row first = series_picture(QStringLiteral("taken 1"), w->work_session().current_serie());
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(first.capture_id), 1, 60000);
        w->media_gallery().update_media_data();
        wait_refill();
        QCOMPARE(w->work_session().current_serie(), taken);
        const capture_row second = series_picture(QStringLiteral("taken 2"), w->work_session().current_serie());
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(second.capture_id), 1, 60000);
        QCOMPARE(stored_serie(second.capture_id), QString::number(taken));
        w->work_session().start_serie();
        QVERIFY(w->work_session().current_serie() > taken);
    }
};

QTEST_MAIN(TestMainWindowSeries)
#include "test_mainwindow_series.moc"
