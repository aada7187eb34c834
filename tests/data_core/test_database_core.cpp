// The database worker against the suite's PostgreSQL cluster: start-up and
// bootstrap, schema, seeds, sequence restarts, login check, the replication
// registration against a fake central server, and the update version query.
// The worker runs in its own QThread and is driven only by queued signals.

#include "central_server.h"
#include "connection_check.h"
#include "database.h"
#include "database_worker_harness.h"
#include "fake_launcher.h"
#include "globals.h"
#include "password_digest.h"
#include "protection.h"
#include "test_pg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Both names hold a space and capital letters, so SQL that names them as identifiers must put them
// in double quotes. The picture atlas lives in a database of its own, apart from patients and
// studies.
const QString atlas_db = QStringLiteral("Corvessa atlas");
const QString main_db = QStringLiteral("Corvessa Orvanta");
// The user sees these texts word for word, so the test compares them in full.
const QString no_connection_header = QStringLiteral("Отсутствует подключение к базе данных");
const QString no_connection_text = QStringLiteral(
    "Проверьте подключение к интернету и повторите попытку, или обратитесь к системному администратору");

using worker_harness::rows;
using worker_harness::scalar;
using worker_harness::set_installation;
using worker_harness::set_main;

// Reads expected rows, one per line, from the source tree that ORVANTA_SOURCE_DIR points to. Empty
// lines and lines starting with # are skipped, so the files can carry remarks, but an expected row
// cannot begin with #.
QStringList golden(const QString &file_name)
{
    QFile file(qEnvironmentVariable("ORVANTA_SOURCE_DIR") + QStringLiteral("/tests/data_core/") + file_name);
    // A missing file yields one telling line instead of an empty list. An empty list would equal
    // an empty query result, and the comparison would pass with nothing checked.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<missing golden file %1>").arg(file_name)};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    }
    return lines;
}

// A port on loopback where nothing listens.
int closed_port()
{
    QTcpServer server;
    // With no port given, the system picks a free one. After close() a connection to that number
    // is refused at once, which is the quick way to be out of reach; the silent server further
    // down gives the slow one.
    server.listen(QHostAddress::LocalHost);
    const int port = server.serverPort();
    server.close();
    return port;
}

QStringList table_counts()
{
    // Each entry reads like "pictures=7", so a failed comparison names the table. Two snapshots
    // compared as lists show at once whether a start-up added or lost rows.
    QStringList counts;
    for (const char *table : {"doctors", "patients", "type_act", "act_contents", "acts", "pictures", "video_previews"})
        counts << QString::fromLatin1(table) + QLatin1Char('=') +
                      scalar(main_db, QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table));
    counts << QStringLiteral("atlas=") + scalar(atlas_db, QStringLiteral("SELECT count(*) FROM atlas"));
    return counts;
}

} // namespace

// Receives the worker's answers in the test's thread (queued), so the spies
// are only ever touched by one thread; keeps their order in one log.
class Relay : public QObject
{
    Q_OBJECT
public:
    // One entry per signal in the order of arrival. Separate spies can count signals but cannot
    // show their order relative to one another, and comparing the whole log also proves that
    // nothing else was sent.
    QStringList log;

signals:
    // The parameters match what the worker's signals carry, so a QSignalSpy on the relay sees the
    // same arguments it would have seen on the worker.
    void database_warned(QString header, QString text);
    void database_failed(QString header, QString text);
    void database_connected();
    void progress(QString caption, int value, int max_value);
    void user_verified(doctor_info info);
    void server_connection_checked(bool connected);
    void update_version_recieved(QString name, int number);
    void update_server_unavailable();
};

// Stands in for the login dialog, the settings dialog and the update check.
class Requester : public QObject
{
    Q_OBJECT
signals:
    // Emitted from the test's thread to a worker living in another one. Qt queues such calls, so
    // an emit returns before the work has started.
    void initialize_database();
    void verify_user(QString login, QString password);
    void request_update_version();
    void check_server();
};

// A worker in a thread of its own, wired as the main window wires it.
class Worker
{
public:
    Worker()
    {
        // Has no parent, as moveToThread() refuses objects that have one. The destructor of this
        // class therefore has to delete it.
        db = new database;
        db->moveToThread(&thread);
        // Every connection is attempted and the results are gathered with &=, so a single failed
        // one is enough to make check_connected() see false.
        bool ok = true;
        ok &= bool(QObject::connect(&requester, &Requester::initialize_database, db, &database::initialize_db));
        ok &= bool(QObject::connect(&requester, &Requester::verify_user, db, &database::on_verify_user));
        ok &= bool(QObject::connect(&requester, &Requester::request_update_version, db, &database::get_update_version));
        ok &= bool(QObject::connect(&requester, &Requester::check_server, db, &database::check_server_connection));

        ok &= relay_as(&database::database_warned, &Relay::database_warned, "warned");
        ok &= relay_as(&database::database_failed, &Relay::database_failed, "failed");
        ok &= relay_as(&database::database_connected, &Relay::database_connected, "connected");
        ok &= relay_as(&database::database_connection_progress_changed, &Relay::progress, "progress");
        ok &= relay_as(&database::user_verified, &Relay::user_verified, "verified");
        ok &= relay_as(&database::server_connection_checked, &Relay::server_connection_checked, "checked");
        ok &= relay_as(&database::update_version_recieved, &Relay::update_version_recieved, "version");
        ok &= relay_as(&database::update_server_unavailable, &Relay::update_server_unavailable, "unavailable");
        Relay *r = &relay;
        // These two are only logged, not passed on as signals. With the relay as context object
        // the lambda runs in the test's thread, so the log is written by one thread.
        ok &= bool(QObject::connect(db, &database::query_started, r, [r]() { r->log << QStringLiteral("started"); }));
        ok &= bool(QObject::connect(db, &database::query_finished, r, [r]() { r->log << QStringLiteral("finished"); }));
        check_connected(ok, Q_FUNC_INFO);
        // Started last: once the event loop runs, the worker may answer, and by then all its
        // signals must be wired.
        thread.start();
    }

    // The order matters. quit() ends the event loop, wait() returns when the thread is gone, and
    // only then may this thread delete the worker, since nothing else can be using it.
    ~Worker()
    {
        thread.quit();
        thread.wait();
        delete db;
    }

    // Waits until the worker has handled every request sent so far, then
    // delivers its queued answers in this thread.
    void settle()
    {
        // A failed QVERIFY returns from this helper only. The test is marked as failed but its
        // body runs on, so later checks may fail as a consequence.
        QVERIFY(settle_worker(db));
    }

    // The emit alone only posts an event. Without settle() the spies would still be empty when the
    // test looks at them.
    void initialize()
    {
        emit requester.initialize_database();
        settle();
    }

    // Runs f in the worker's thread and waits for it. Qt allows a QSqlDatabase connection to be
    // used only in the thread that made it, so tests have to reach the worker's connection this
    // way. Since the call blocks, f may capture locals by reference; called from the worker's own
    // thread it would deadlock.
    template <typename F> void in_worker(F f) { QMetaObject::invokeMethod(db, f, Qt::BlockingQueuedConnection); }

    QThread thread;
    database *db = nullptr;
    Relay relay;
    Requester requester;

private:
    // Logs a signal of the worker under name and passes it on as the relay's own.
    template <typename... From, typename... To>
    bool relay_as(void (database::*from)(From...), void (Relay::*to)(To...), const char *name)
    {
        // The two parameter packs are deduced separately, so the argument types need only be
        // convertible, not identical. The lambda takes its arguments by value because they travel
        // between threads in a queued event.
        Relay *r = &relay;
        const QString entry = QString::fromLatin1(name);
        return bool(QObject::connect(db, from, r, [r, to, entry](From... args) {
            // The entry is written before the signal is passed on, so whoever reacts to the
            // relayed signal already finds it in the log.
            r->log << entry;
            emit(r->*to)(args...);
        }));
    }
};

// Qt Test calls initTestCase() once and init() before each test and each data row. The tests share
// one database cluster, one settings file and the global current_user, and so each must start from
// a known state.
class TestDatabaseCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // user_verified carries a doctor_info from the worker's thread to the test's. Qt can queue
        // only registered types; without this line it would print a warning and drop the signal.
        qRegisterMetaType<doctor_info>("doctor_info");
        QVERIFY(ensure_data_folders());
    }

    void init()
    {
        REQUIRE_TEST_PG();
        // Comes before the settings below, which adjust the clean state for this suite.
        worker_harness::start_clean(main_db);
        set_installation(QStringLiteral("update_host"), test_pg::host());
        // Set by the atlas example test to a temporary directory that no longer exists afterwards.
        // Left in place it would send later start-ups to a missing program folder.
        qunsetenv("ORVANTA_PROGRAM_DIR");
        // The user is a global of the process, and start-up and the login test change it. A
        // leftover registered flag would make later checks pass or fail for the wrong reason.
        current_user.reset_to_nobody();
    }

    // ---- construction -------------------------------------------------------------

    void settings_decide_mode_data()
    {
        // An invalid QVariant stands for "no settings file at all", which a string column could
        // not tell apart from an empty value.
        QTest::addColumn<QVariant>("application_mode");
        QTest::addColumn<int>("mode");
        QTest::newRow("no settings") << QVariant() << int(database::local_mode);
        QTest::newRow("server") << QVariant(QStringLiteral("server")) << int(database::server_mode);
        // The comparison is exact: "Server" is not "server" and falls into the third mode,
        // together with any unknown word.
        QTest::newRow("letter case differs") << QVariant(QStringLiteral("Server")) << int(database::other_mode);
        QTest::newRow("local") << QVariant(QStringLiteral("local")) << int(database::local_mode);
        QTest::newRow("anything else") << QVariant(QStringLiteral("clinic")) << int(database::other_mode);
    }

    void settings_decide_mode()
    {
        QFETCH(QVariant, application_mode);
        QFETCH(int, mode);
        if (application_mode.isValid())
            set_main(QStringLiteral("application_mode"), application_mode);
        else
            QFile::remove(settings_file_path());
        // Neither a thread nor initialize_db is involved: the constructor alone reads the
        // settings, and it opens no connection.
        const database db;
        QCOMPARE(db.application_mode(), mode);
        QVERIFY(!db.is_connected());
        // Only the row without a file can check the built-in defaults. "-1" is the company number
        // that stands for no company.
        if (!application_mode.isValid()) {
            QCOMPARE(db.replication_host(), QStringLiteral("localhost"));
            QCOMPARE(db.company_id(), QStringLiteral("-1"));
        }
    }

    // ---- start-up and bootstrap -------------------------------------------------

    void first_start_creates_schema_and_seeds()
    {
        // Must be stored before the start, since the administrator's row is seeded from it. The
        // password mixes Latin and Cyrillic letters, so a mistake in encoding between the bytes
        // stored here and the digest compared below would show.
        QVERIFY(orvanta::write_protected_setting(settings_file_path(), QStringLiteral("Installation"),
                                                 QStringLiteral("admin_initial_password"), "Adm1n-пароль"));
        Worker w;
        QSignalSpy failed(&w.relay, &Relay::database_failed);
        QSignalSpy connected(&w.relay, &Relay::database_connected);
        QSignalSpy progress(&w.relay, &Relay::progress);
        w.initialize();

        QCOMPARE(failed.count(), 0);
        QCOMPARE(connected.count(), 1);
        QVERIFY(w.db->is_connected());

        // 38 steps in order, the real count announced first, then the end.
        QCOMPARE(progress.count(), 39);
        // The values count from one: i = 0 reports 1 with a maximum of 38, i = 1 reports 2 with a
        // maximum of 0, and i = 37 reports 38. Only the first report carries the total, so a
        // progress window has to remember it.
        for (int i = 0; i < 38; ++i) {
            QCOMPARE(progress.at(i).at(1).toInt(), i + 1);
            QCOMPARE(progress.at(i).at(2).toInt(), i == 0 ? 38 : 0);
        }
        QCOMPARE(progress.at(38).at(0).toString(), QString());
        // An empty caption with -1 is the end mark. It is report number 39, one more than the
        // steps.
        QCOMPARE(progress.at(38).at(1).toInt(), -1);
        QCOMPARE(progress.at(0).at(0).toString(), QStringLiteral("Проверяется регистрация узла в системе репликации..."));
        // Samples at the borders of step groups: reports 7 and 19 share the caption about data
        // types and report 20 begins the numbering of tables. Report 30 checks that type_act
        // exists before report 31 looks for its rows.
        QCOMPARE(progress.at(7).at(0).toString(), QStringLiteral("Проверяется наличие необходимых типов данных..."));
        QCOMPARE(progress.at(19).at(0).toString(), QStringLiteral("Проверяется наличие необходимых типов данных..."));
        QCOMPARE(progress.at(20).at(0).toString(), QStringLiteral("Проверяется начальная нумерация таблицы acts..."));
        QCOMPARE(progress.at(30).at(0).toString(), QStringLiteral("Проверяется наличие таблицы type_act..."));
        QCOMPARE(progress.at(31).at(0).toString(), QStringLiteral("Проверяется наличие данных в таблице type_act..."));
        QCOMPARE(progress.at(37).at(0).toString(), QStringLiteral("Наполнение БД тестовыми данными..."));

        // Schema, exactly as written down by hand in the golden files.
        const QString columns = QStringLiteral(
            "SELECT table_name, ordinal_position, column_name, udt_name, is_nullable, COALESCE(column_default, '') "
            "FROM information_schema.columns WHERE table_schema = 'public' ORDER BY table_name, ordinal_position");
        // Both sides are ordered by table and position, so the comparison covers column order as
        // well. COALESCE turns a missing default into an empty string, which keeps that field
        // plain in the golden file.
        QCOMPARE(rows(main_db, columns), golden(QStringLiteral("golden_main_columns.txt")));
        QCOMPARE(rows(atlas_db, columns), golden(QStringLiteral("golden_atlas_columns.txt")));
        // enumsortorder is a floating-point number that need not be consecutive. row_number()
        // turns it into 1, 2, 3 within each type, so the golden file depends on the order of the
        // labels and not on the stored numbers.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT t.typname, row_number() OVER (PARTITION BY t.typname ORDER BY "
                                              "e.enumsortorder), e.enumlabel FROM pg_enum e JOIN pg_type t ON t.oid = "
                                              "e.enumtypid ORDER BY t.typname, e.enumsortorder")),
                 golden(QStringLiteral("golden_main_enums.txt")));
        QCOMPARE(rows(atlas_db, QStringLiteral("SELECT count(*) FROM pg_enum")), QStringList{QStringLiteral("0")});
        // pg_get_constraintdef() writes out each constraint in full, so the comparison covers the
        // columns and the delete rules of foreign keys and not just the names.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT cl.relname, c.conname, pg_get_constraintdef(c.oid) FROM "
                                              "pg_constraint c JOIN pg_class cl ON cl.oid = c.conrelid JOIN "
                                              "pg_namespace n ON n.oid = cl.relnamespace WHERE n.nspname = 'public' "
                                              "ORDER BY 1, 2")),
                 golden(QStringLiteral("golden_main_constraints.txt")));
        const QString sequences = QStringLiteral(
            "SELECT sequence_name FROM information_schema.sequences WHERE sequence_schema = 'public' ORDER BY 1");
        // One sequence per table with generated keys. These are the sequences that start-up sets
        // anew, as sequences_restart_past_own_rows() shows.
        QCOMPARE(rows(main_db, sequences),
                 (QStringList{"act_contents_id_seq", "acts_id_seq", "doctors_id_seq", "patients_id_seq",
                              "pictures_id_seq", "type_act_id_seq", "video_previews_id_seq"}));
        QCOMPARE(rows(atlas_db, sequences), QStringList{QStringLiteral("atlas_id_seq")});

        // Seeds.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id, src, login, role, name, surname, institution, profession, "
                                              "id_master, src_master FROM doctors ORDER BY id")),
                 (QStringList{"0|0|admin|administrator|Admin|Admin|Admin|gynecologist|0|0",
                              "1|0|doctor|doctor|Test doctor|Test doctor|Test|gynecologist|0|0"}));
        // The digest takes the login as well as the password, so equal passwords of two accounts
        // are stored differently. This row also shows that the seed used the installation's
        // password.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT password FROM doctors WHERE id = 0")),
                 password_digest(QStringLiteral("Adm1n-пароль"), QStringLiteral("admin")));
        // The test patient belongs to the administrator, id_doctor 0 and src_doctor 0. That link
        // is why deleting the administrator in a later test takes the patient along.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id, src, name, surname, middle_name, sex, birth, address, phone, "
                                              "email, id_doctor, src_doctor FROM patients")),
                 QStringList{QStringLiteral("0|0|тестовый|тестовый|тестовый|male|1988-08-14|тестовый|тестовый|тестовый|0|0")});
        QCOMPARE(rows(main_db, QStringLiteral("SELECT * FROM type_act")), QStringList{QStringLiteral("1|colposcope")});
        // Covers one field of each sort: numbers, a date, free text, enumerations and booleans.
        // target_area_size is left empty in the seed and shows as <null>.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id, src, births_num, abortions_num, menstruation_date, "
                                              "complaints, pathologies, treatment, cervix_form, cervix_state, "
                                              "colposcopy_class, colposcopy_junction, target_area, target_area_size, "
                                              "mosaic, mosaic_class, ectopy, ectopy_area_size, endometriosis FROM "
                                              "act_contents")),
                 QStringList{QStringLiteral("0|0|3|1|2019-11-07|3|2:Тест|4|cylindrical|hypertrophied|satisfactory|"
                                            "non-visible|false|<null>|true|fine|true|large|true")});
        // The study ties the seeds together: type 1 (colposcope), patient 0, doctor 0 and contents
        // 0, each with src 0. So these rows have to be there before the study.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id, src, incoming_diagnosis, note, id_type, id_patient, "
                                              "src_patient, id_doctor, src_doctor, id_contents, src_contents, date "
                                              "FROM acts")),
                 QStringList{QStringLiteral("0|0|Тест|Тест|1|0|0|0|0|0|0|2019-11-20")});
        // A picture can be spread over the columns p_1 to p_32. parts_count is 1, so p_1 holds
        // data, and p_2 and p_32 are sampled to show that the rest is empty. The time repeats the
        // name: "11-31-17_022" becomes 11:31:17.022. The filtered copy, number 6, keeps the time
        // of number 5.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id, src, id_act, src_act, id_serie, name, to_char(date_time, "
                                              "'YYYY-MM-DD HH24:MI:SS.MS'), parts_count, length(p_1) > 0, p_2 IS NULL, "
                                              "p_32 IS NULL, description IS NULL FROM pictures ORDER BY id")),
                 (QStringList{
                     "0|0|0|0|-1|2019-11-20 11-31-17_022|2019-11-20 11:31:17.022|1|true|true|true|true",
                     "1|0|0|0|-1|2019-11-20 11-33-44_022|2019-11-20 11:33:44.022|1|true|true|true|true",
                     "2|0|0|0|-1|2019-11-20 11-35-12_007|2019-11-20 11:35:12.007|1|true|true|true|true",
                     "3|0|0|0|-1|2019-11-20 11-36-32_045|2019-11-20 11:36:32.045|1|true|true|true|true",
                     "4|0|0|0|-1|2019-11-20 11-37-09_055|2019-11-20 11:37:09.055|1|true|true|true|true",
                     "5|0|0|0|-1|2019-11-20 11-40-22_034|2019-11-20 11:40:22.034|1|true|true|true|true",
                     "6|0|0|0|-1|2019-11-20 11-40-22_034_filtered|2019-11-20 11:40:22.034|1|true|true|true|true",
                 }));
        // The shipped 320x240 picture, and its icon fitted into 150x150.
        {
            // A connection of the test's own, because the pictures have to be decoded from their
            // raw bytes. The block ends before removeDatabase() so that the query and the handle
            // are gone by then; Qt warns when a connection is removed while still in use.
            QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pictures_check"));
            check.setHostName(test_pg::host());
            check.setPort(test_pg::port());
            check.setUserName(QStringLiteral("postgres"));
            check.setDatabaseName(main_db);
            QVERIFY(check.open());
            QSqlQuery query(check);
            QVERIFY(query.exec(QStringLiteral("SELECT p_1, icon FROM pictures WHERE id = 2")));
            QVERIFY(query.next());
            QCOMPARE(QImage::fromData(query.value(0).toByteArray(), "JPEG").size(), QSize(320, 240));
            // The icon keeps the proportions: 320 is scaled to 150, and 240 x 150 / 320 = 112.5
            // comes out as 112.
            QCOMPARE(QImage::fromData(query.value(1).toByteArray(), "JPEG").size(), QSize(150, 112));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pictures_check"));

        // All three examples belong to atlas 1, and their stored name equals the atlas1 setting
        // checked below. The picture is only tested for not being empty.
        QCOMPARE(rows(atlas_db, QStringLiteral("SELECT id, src, index, diagnosis_name, atlas_number, atlas_name, "
                                               "length(picture) > 0 FROM atlas ORDER BY id")),
                 (QStringList{"0|0|1|Эктопия цилиндрического эпителия|1|Атлас по гинекологии|true",
                              "1|0|2|Зона трансформации|1|Атлас по гинекологии|true",
                              "2|0|3|Ацетобелый эпителий|1|Атлас по гинекологии|true"}));
        QSettings settings(settings_file_path(), QSettings::IniFormat);
        // The names are Cyrillic. Without the codec, Qt 5 would read the ini file as Latin-1 and
        // each comparison would fail.
        settings.setIniCodec("UTF-8");
        QCOMPARE(settings.value(QStringLiteral("db_settings/atlas1")).toString(), QStringLiteral("Атлас по гинекологии"));
        QCOMPARE(settings.value(QStringLiteral("db_settings/atlas2")).toString(), QStringLiteral("Атлас по дерматологии"));
        QCOMPARE(settings.value(QStringLiteral("db_settings/atlas3")).toString(), QStringLiteral("Атлас по проктологии"));
        QCOMPARE(settings.value(QStringLiteral("db_settings/atlas4")).toString(), QStringLiteral("Атлас по эндоскопии"));
        QCOMPARE(settings.value(QStringLiteral("db_settings/atlas5")).toString(),
                 QStringLiteral("Атлас по оториноларингологии"));
    }

    void later_starts_add_nothing_and_restore_deleted_seeds()
    {
        // Filled by the first run as "caption#value", one entry per report, and compared with the
        // second run. The inner block destroys the first worker, with its thread and its
        // connection, before the next one starts.
        QStringList first_captions;
        {
            Worker w;
            QSignalSpy progress(&w.relay, &Relay::progress);
            w.initialize();
            QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 1);
            for (const QList<QVariant> &report : progress)
                first_captions << report.at(0).toString() + QLatin1Char('#') + report.at(1).toString();
        }
        const QStringList counts = table_counts();

        // A new run of the program on the complete installation.
        Worker w;
        QSignalSpy failed(&w.relay, &Relay::database_failed);
        QSignalSpy connected(&w.relay, &Relay::database_connected);
        QSignalSpy progress(&w.relay, &Relay::progress);
        w.initialize();
        QCOMPARE(failed.count(), 0);
        QCOMPARE(connected.count(), 1);
        QStringList captions;
        for (const QList<QVariant> &report : progress)
            captions << report.at(0).toString() + QLatin1Char('#') + report.at(1).toString();
        // A start with nothing left to create goes through the same steps with the same captions,
        // so the count of steps does not depend on what is missing.
        QCOMPARE(captions, first_captions);
        QCOMPARE(table_counts(), counts);

        // A user deleted picture 3; the administrator's deletion took the
        // test patient, study and pictures with it; atlas 2 was renamed.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DELETE FROM pictures WHERE id = 3 AND src = 0")}));
        // Removes the owner of the whole test study. The check two lines below proves that the
        // deletion reached the pictures, so the equal counts after the next start mean that the
        // rows were really put back.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DELETE FROM doctors WHERE id = 0 AND src = 0")}));
        // Moves example 1 from atlas 1 to atlas 2 while its stored atlas name stays the old one.
        // Together with the renamed atlas2 setting this shows whether start-up brings the name in
        // line with the number.
        QVERIFY(test_pg::exec(atlas_db, {QStringLiteral("UPDATE atlas SET atlas_number = 2 WHERE id = 1")}));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM pictures")), QStringLiteral("0"));
        set_settings_value(QStringLiteral("atlas2"), QStringLiteral("Дерматология клиники"), QStringLiteral("db_settings"));

        // Start-up again on the same worker.
        w.initialize();
        QCOMPARE(failed.count(), 0);
        // Two in total: one from the start of this worker and one from the repeated start.
        QCOMPARE(connected.count(), 2);
        QCOMPARE(table_counts(), counts);
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT login FROM doctors WHERE id = 0 AND src = 0")),
                 QStringLiteral("admin"));
        // The row was not created anew, only its name was updated: it now has the name the
        // settings give to atlas 2.
        QCOMPARE(scalar(atlas_db, QStringLiteral("SELECT atlas_name FROM atlas WHERE id = 1")),
                 QStringLiteral("Дерматология клиники"));
    }

    void server_down_fails_once_without_progress()
    {
        // The port is set before the worker is made, so its first attempt to connect already meets
        // a port where nothing listens.
        set_installation(QStringLiteral("local_port"), closed_port());
        Worker w;
        QSignalSpy failed(&w.relay, &Relay::database_failed);
        QSignalSpy progress(&w.relay, &Relay::progress);
        w.initialize();

        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Не удалось подключиться к базе данных"));
        // Only the beginning is compared, since the rest is the driver's own message and varies
        // with system and language.
        QVERIFY(failed.at(0).at(1).toString().startsWith(QStringLiteral("Ошибка при подключении: ")));
        // The connection is made before the first step is reported, so a window that opens on
        // progress does not appear here.
        QCOMPARE(progress.count(), 0);
        QCOMPARE(w.relay.log, QStringList{QStringLiteral("failed")});
        QVERIFY(!w.db->is_connected());
    }

    void second_start_keeps_handed_out_connection()
    {
        Worker w;
        w.initialize();
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 1);

        // What a model built on the working connection holds.
        QSqlDatabase *handed_out = nullptr;
        // Passing false asks for the handle without opening the connection, so the test cannot
        // hide a closed one. The handle is made, used and deleted in the worker's thread, and
        // lives on the heap so that it survives the second start in between.
        w.in_worker([&] { handed_out = new QSqlDatabase(QSqlDatabase::database(database::local_connection_name, false)); });

        w.initialize();
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 2);
        QCOMPARE(w.relay.log.count(QStringLiteral("failed")), 0);

        QString login;
        bool valid = false;
        w.in_worker([&] {
            // Had the second start removed or reopened the connection under the same name, this
            // older handle would be invalid or closed.
            valid = handed_out->isValid() && handed_out->isOpen();
            QSqlQuery query(*handed_out);
            if (query.exec(QStringLiteral("SELECT login FROM doctors WHERE id = 1")) && query.next())
                login = query.value(0).toString();
            // The statement is released before its handle is deleted, so that nothing of the test
            // stays active on the worker's connection.
            query.finish();
            delete handed_out;
        });
        QVERIFY(valid);
        QCOMPARE(login, QStringLiteral("doctor"));
    }

    // The schema is created "IF NOT EXISTS" at every start; libpq prints each
    // "already exists, skipping" notice on the terminal unless the session
    // asks the server for warnings only.
    void later_start_session_hears_only_warnings()
    {
        // The second start is the one that meets existing tables. Its setting must survive until
        // the query below.
        Worker w;
        w.initialize();
        w.initialize();
        QString level;
        // The message level belongs to a session. Asking through another connection would show
        // that one's own level, so the query has to run on the worker's connection and in its
        // thread.
        w.in_worker([&] {
            QSqlQuery query(QSqlDatabase::database(database::local_connection_name, false));
            if (query.exec(QStringLiteral("SHOW client_min_messages")) && query.next())
                level = query.value(0).toString();
        });
        QCOMPARE(level, QStringLiteral("warning"));
    }

    void older_atlas_table_gains_columns()
    {
        // Start-up has to cope with a database that is already there. The quotes are needed for
        // the space and the capital letter in the name.
        QVERIFY(test_pg::exec(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE \"Corvessa atlas\"")}));
        // This older table has six columns: id, src, index, diagnosis_name, description and
        // picture. atlas_number and atlas_name are missing. The row with id 40 is far from the ids
        // 0 to 2 of the examples, so it cannot be mistaken for one of them.
        QVERIFY(test_pg::exec(atlas_db, {QStringLiteral("CREATE SEQUENCE atlas_id_seq"),
                                         QStringLiteral("CREATE TABLE atlas (id bigint NOT NULL DEFAULT "
                                                        "nextval('atlas_id_seq'::regclass), src smallint NOT NULL "
                                                        "DEFAULT 0, index text, diagnosis_name text NOT NULL, "
                                                        "description text, picture bytea, PRIMARY KEY (id, src))"),
                                         QStringLiteral("INSERT INTO atlas (id, src, index, diagnosis_name) VALUES "
                                                        "(40, 0, '40', 'Старая запись')")}));
        Worker w;
        w.initialize();
        QCOMPARE(w.relay.log.count(QStringLiteral("failed")), 0);
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 1);
        // New columns are appended, so they come seventh and eighth. The table was altered, not
        // dropped and made again, as the surviving row 40 confirms.
        QCOMPARE(rows(atlas_db, QStringLiteral("SELECT ordinal_position, column_name FROM information_schema.columns "
                                               "WHERE table_name = 'atlas' AND ordinal_position > 6 ORDER BY 1")),
                 (QStringList{"7|atlas_number", "8|atlas_name"}));
        QCOMPARE(scalar(atlas_db, QStringLiteral("SELECT diagnosis_name FROM atlas WHERE id = 40")),
                 QStringLiteral("Старая запись"));
        // The old row and the three shipped examples.
        QCOMPARE(scalar(atlas_db, QStringLiteral("SELECT count(*) FROM atlas")), QStringLiteral("4"));
    }

    void atlas_examples_follow_their_file()
    {
        // Stands in for the program's folder through ORVANTA_PROGRAM_DIR. It has atlas examples
        // but no test pictures, which the last check of this test makes use of.
        QTemporaryDir program;
        QVERIFY(program.isValid());
        QVERIFY(QDir(program.path()).mkpath(QStringLiteral("atlas_examples")));
        QImage example(64, 48, QImage::Format_RGB32);
        example.fill(Qt::darkRed);
        // The file is a.JPG while the descriptions call it "a": the id is the file name without
        // its extension.
        QVERIFY(example.save(program.filePath(QStringLiteral("atlas_examples/a.JPG")), "JPEG"));
        QSettings file(program.filePath(QStringLiteral("atlas_examples/descriptions.ini")), QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        // Four groups of four keys: examples up to record_15 are read.
        const struct
        {
            // The record number becomes the id of the row, so gaps between the numbers stay as
            // gaps between the ids.
            int n;
            const char *img_id, *name, *atlas;
        } records[] = {
            {0, "a", "Пример без атласа программы", "Атлас стоматологии"},
            {1, "missing", "Пример без картинки", ""},
            {5, "a", "Пример дерматологии", "Атлас по дерматологии"},
            {20, "a", "Слишком далеко", "Атлас по гинекологии"},
        };
        for (const auto &record : records) {
            file.beginGroup(QStringLiteral("record_%1").arg(record.n));
            file.setValue(QStringLiteral("img_id"), QString::fromUtf8(record.img_id));
            file.setValue(QStringLiteral("name"), QString::fromUtf8(record.name));
            file.setValue(QStringLiteral("description"), QStringLiteral("описание"));
            file.setValue(QStringLiteral("atlas"), QString::fromUtf8(record.atlas));
            file.endGroup();
        }
        // The object stays in scope while the worker runs, so the values have to be written out
        // explicitly before the worker reads the file.
        file.sync();
        // Must be set before initialize(), during which the worker looks for the examples.
        qputenv("ORVANTA_PROGRAM_DIR", program.path().toUtf8());
        set_settings_value(QStringLiteral("atlas2"), QStringLiteral("Дерматология клиники"), QStringLiteral("db_settings"));

        Worker w;
        w.initialize();
        QCOMPARE(w.relay.log.count(QStringLiteral("failed")), 0);
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 1);
        // Record 0 names an atlas the program does not know, so it gets number 0 and keeps the
        // name. Record 1 names none and goes to atlas 1; its picture file is missing, yet the
        // stored picture is not empty. Record 5 gives the default name of atlas 2 and so gets
        // number 2 and the name now in the settings. Record 20 is past the limit of 15 and is
        // absent.
        QCOMPARE(rows(atlas_db, QStringLiteral("SELECT id, index, diagnosis_name, atlas_number, atlas_name, "
                                               "length(picture) > 0 FROM atlas ORDER BY id")),
                 (QStringList{"0|a|Пример без атласа программы|0|Атлас стоматологии|true",
                              "1|missing|Пример без картинки|1|Атлас по гинекологии|true",
                              "5|a|Пример дерматологии|2|Дерматология клиники|true"}));
        // Without the shipped test pictures the study still gets real pictures.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM pictures WHERE length(p_1) > 0 AND length(icon) > 0")),
                 QStringLiteral("7"));
    }

    // ---- node number and key allocation -----------------------------------------

    void node_number_must_be_valid_outside_local_mode_data()
    {
        // The node number goes into the src column, a smallint with a maximum of 32767, so 40000
        // does not fit. 0 is refused too: it is the src of the seeded rows.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QVariant>("node_id");
        QTest::newRow("server, missing") << "server" << QVariant();
        QTest::newRow("server, text") << "server" << QVariant(QStringLiteral("abc"));
        QTest::newRow("other, zero") << "clinic" << QVariant(QStringLiteral("0"));
        QTest::newRow("other, negative") << "clinic" << QVariant(QStringLiteral("-3"));
        QTest::newRow("server, beyond smallint") << "server" << QVariant(QStringLiteral("40000"));
    }

    void node_number_must_be_valid_outside_local_mode()
    {
        QFETCH(QString, mode);
        QFETCH(QVariant, node_id);
        set_main(QStringLiteral("application_mode"), mode);
        // The rows without a value leave the key unset, which is a different case from an empty or
        // unreadable text.
        if (node_id.isValid())
            set_main(QStringLiteral("node_id"), node_id);
        Worker w;
        QSignalSpy failed(&w.relay, &Relay::database_failed);
        QSignalSpy progress(&w.relay, &Relay::progress);
        w.initialize();

        QVERIFY(!w.relay.log.contains(QStringLiteral("connected")));
        QVERIFY(failed.count() >= 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Не задан номер узла репликации"));
        QVERIFY(failed.at(0).at(1).toString().contains(QStringLiteral("node_id")));
        // The first step and the end mark. The number is checked in the first step, and the end
        // mark still comes, so a progress window is closed after a failure too.
        QCOMPARE(progress.count(), 2);
        QCOMPARE(progress.at(1).at(1).toInt(), -1);
        // Start-up stopped before it created the main database, so no row could be written under a
        // wrong node number.
        QCOMPARE(scalar(QStringLiteral("postgres"), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = "
                                                                   "'Corvessa Orvanta'")),
                 QStringLiteral("0"));
    }

    void local_mode_is_always_node_one()
    {
        // The same text stops a start-up in server mode, as the rows above show. In local mode the
        // setting is not used and the number is 1.
        set_main(QStringLiteral("node_id"), QStringLiteral("abc"));
        Worker w;
        w.initialize();
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 1);
        QCOMPARE(w.db->node_number(), 1);
        QCOMPARE(w.db->application_mode(), int(database::local_mode));
        QVERIFY(!current_user.get().registered);
    }

    void sequences_restart_past_own_rows()
    {
        // Node 2 of a clinic; the central server is out of reach.
        set_main(QStringLiteral("application_mode"), QStringLiteral("clinic"));
        // The node's own number is the src of the rows it creates. In the inserts below, src 2
        // therefore marks own rows, while 0 and 1 mark rows that came from elsewhere.
        set_main(QStringLiteral("node_id"), 2);
        // Refused at once, so registration fails quickly. The start still succeeds, which shows
        // that a station can work without the central server.
        set_installation(QStringLiteral("server_port"), closed_port());
        Worker w;
        w.initialize();
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 1);

        const QString doctor = QStringLiteral("INSERT INTO doctors (id, src, name, surname, profession, institution, "
                                              "password, login) VALUES (%1, %2, 'n', 's', 'gynecologist', 'i', 'p', '%3')");
        // The arguments are id, src and login. Doctors get ids 40 (src 0), 5 (src 1), 9 (src 2)
        // and 60 (src 1), so the highest id of the table and the highest own id differ.
        QVERIFY(test_pg::exec(main_db, {doctor.arg(40).arg(0).arg("d40"), doctor.arg(5).arg(1).arg("d5"),
                                        doctor.arg(9).arg(2).arg("d9"), doctor.arg(60).arg(1).arg("d60")}));
        const QString patient = QStringLiteral("INSERT INTO patients (id, src, name, surname, sex, birth) VALUES "
                                               "(%1, %2, 'n', 's', 'female', '1990-01-01')");
        QVERIFY(test_pg::exec(main_db, {patient.arg(50).arg(0), patient.arg(100).arg(1), patient.arg(7).arg(2)}));
        const QString video = QStringLiteral("INSERT INTO video_previews (id, name, icon, filepath, id_doctor, "
                                             "src_doctor) VALUES (%1, 'v', 'x', 'f', %2, %3)");
        // Comes after the doctors because each video names one of them: video 3 belongs to doctor
        // 9 of node 2 and video 11 to doctor 5 of node 1.
        QVERIFY(test_pg::exec(main_db, {video.arg(3).arg(9).arg(2), video.arg(11).arg(5).arg(1)}));
        const QString atlas = QStringLiteral("INSERT INTO atlas (id, src, diagnosis_name) VALUES (%1, %2, 'd')");
        QVERIFY(test_pg::exec(atlas_db, {atlas.arg(30).arg(1), atlas.arg(4).arg(2), atlas.arg(70).arg(0)}));

        // The rows were inserted with explicit ids, so the sequences have not moved. Only this
        // second start sets them past the existing rows.
        w.initialize();
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 2);
        QCOMPARE(w.relay.log.count(QStringLiteral("failed")), 0);

        // What the first nextval() after the start must return: the highest own id plus one. Ids
        // of other nodes may repeat because src is part of the key, so they must not push the
        // sequence up.
        const struct
        {
            const QString &database_name;
            const char *sequence;
            const char *next;
        } expected[] = {
            {main_db, "doctors_id_seq", "10"},       // own maximum 9, others 40 and 60
            {main_db, "patients_id_seq", "8"},       // own maximum 7, others 50 and 100
            {main_db, "video_previews_id_seq", "12"}, // no src: over the whole table
            {main_db, "acts_id_seq", "1"},           // only seed rows: starts at 1
            {main_db, "pictures_id_seq", "1"},
            {main_db, "act_contents_id_seq", "1"},
            {atlas_db, "atlas_id_seq", "5"},          // own maximum 4, others 30 and 70
        };
        for (const auto &e : expected) {
            // nextval() itself moves the sequence on, so each one is asked just once.
            QCOMPARE(scalar(e.database_name, QStringLiteral("SELECT nextval('%1')").arg(QString::fromLatin1(e.sequence))),
                     QString::fromLatin1(e.next));
        }
    }

    // ---- login ------------------------------------------------------------------

    void login_check()
    {
        // Both accounts need a password before the first start, because the seeds take it from
        // here. An account without one is locked, as the next test shows.
        QVERIFY(orvanta::write_protected_setting(settings_file_path(), QStringLiteral("Installation"),
                                                 QStringLiteral("admin_initial_password"), "Adm1n-пароль"));
        QVERIFY(orvanta::write_protected_setting(settings_file_path(), QStringLiteral("Installation"),
                                                 QStringLiteral("doctor_initial_password"), "d0c"));
        Worker w;
        w.initialize();
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 1);
        current_user.set_registered(true); // as a registered station's start-up leaves it

        QSignalSpy verified(&w.relay, &Relay::user_verified);
        // Each case holds a login, the digest the dialog would send, and the expected answer. A
        // refused login gets id and src -1, role 2 and empty names; since role 2 is also that of a
        // real doctor, a receiver has to look at the id to tell failure from success.
        const struct
        {
            const char *login;
            // Computed in each case with the login as typed. "Admin" with the right password is
            // refused, so the letter case of the login matters. The case with quotes must be
            // compared as plain text; pasted into the statement it would make the condition true.
            QString digest;
            int id, src, role;
            const char *name, *institution;
        } cases[] = {
            {"admin", password_digest(QStringLiteral("Adm1n-пароль"), QStringLiteral("admin")), 0, 0, 0, "Admin", "Admin"},
            {"doctor", password_digest(QStringLiteral("d0c"), QStringLiteral("doctor")), 1, 0, 2, "Test doctor", "Test"},
            {"admin", password_digest(QStringLiteral("wrong"), QStringLiteral("admin")), -1, -1, 2, "", ""},
            {"Admin", password_digest(QStringLiteral("Adm1n-пароль"), QStringLiteral("Admin")), -1, -1, 2, "", ""},
            {"nobody", password_digest(QStringLiteral("x"), QStringLiteral("nobody")), -1, -1, 2, "", ""},
            {"admin' OR '1'='1", QStringLiteral("' OR '1'='1"), -1, -1, 2, "", ""},
        };
        for (const auto &c : cases) {
            // Emptied in each round so that entry 0 is the answer to this request.
            verified.clear();
            emit w.requester.verify_user(QString::fromUtf8(c.login), c.digest);
            w.settle();
            // A refused login is answered as well, exactly once, so the dialog is not left
            // waiting.
            QCOMPARE(verified.count(), 1);
            const doctor_info info = verified.at(0).at(0).value<doctor_info>();
            QCOMPARE(info.id, c.id);
            QCOMPARE(info.src, c.src);
            QCOMPARE(info.role, c.role);
            QCOMPARE(info.name, QString::fromUtf8(c.name));
            QCOMPARE(info.institution, QString::fromUtf8(c.institution));
            // The flag comes from the station and not from the account, which is why it is
            // expected for refused logins too.
            QVERIFY(info.registered);
        }
        QCOMPARE(w.relay.log.count(QStringLiteral("failed")), 0);
    }

    void seeded_accounts_without_installation_password_are_locked()
    {
        Worker w;
        w.initialize();
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 1);
        for (const QString &login : {QStringLiteral("admin"), QStringLiteral("doctor")}) {
            // The stored text is not empty but does not have the form of a digest either. What the
            // dialog sends is a digest, so no password can match it.
            const QString stored =
                scalar(main_db, QStringLiteral("SELECT password FROM doctors WHERE login = '%1'").arg(login));
            QVERIFY2(!stored.isEmpty() && !is_password_digest(stored), qPrintable(stored));
        }
        QSignalSpy verified(&w.relay, &Relay::user_verified);
        // An empty password and the login itself are the two values someone would try on an
        // account whose password was not set.
        for (const QString &password : {QString(), QStringLiteral("admin")}) {
            emit w.requester.verify_user(QStringLiteral("admin"), password_digest(password, QStringLiteral("admin")));
            w.settle();
        }
        QCOMPARE(verified.count(), 2);
        QCOMPARE(verified.at(0).at(0).value<doctor_info>().id, -1);
        QCOMPARE(verified.at(1).at(0).value<doctor_info>().id, -1);
    }

    void request_before_start_up_is_only_warned()
    {
        Worker w;
        QSignalSpy warned(&w.relay, &Relay::database_warned);
        QSignalSpy verified(&w.relay, &Relay::user_verified);
        // Sent without initialize(), so there is no connection. The worker answers with a warning
        // and not with a refused login, which would wrongly tell the user that the password was
        // bad.
        emit w.requester.verify_user(QStringLiteral("admin"), password_digest(QStringLiteral("x"), QStringLiteral("admin")));
        w.settle();
        QCOMPARE(warned.count(), 1);
        QCOMPARE(warned.at(0).at(0).toString(), no_connection_header);
        QCOMPARE(warned.at(0).at(1).toString(), no_connection_text);
        QCOMPARE(verified.count(), 0);
        // The whole log is compared: no failure is reported and no query is announced.
        QCOMPARE(w.relay.log, QStringList{QStringLiteral("warned")});
    }

    // ---- replication registration ---------------------------------------------------

    void registration_by_mode_data()
    {
        // Each row gives the settings of a station and what must follow: whether start-up
        // succeeds, whether the station counts as registered, which initial loads are filed in the
        // two central databases, and whether the settings remember it.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("company");
        QTest::addColumn<int>("node");
        QTest::addColumn<bool>("reload_preset");
        QTest::addColumn<bool>("company_reload_broken");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QStringList>("atlas_requests");
        QTest::addColumn<QStringList>("company_requests");
        QTest::addColumn<bool>("reload_after");

        const QStringList none;
        // The request strings read target node, source node, trigger and router. The node number
        // is padded to three digits, so 7 becomes atlas_007 and 1234 stays atlas_1234. The source
        // ends in 000, and in the company database its name also contains the company number.
        QTest::newRow("server, registered: one initial load filed")
            << "server" << "42" << 7 << false << false << true << true << QStringList{"atlas_007|atlas_000|ALL|ALL"}
            << QStringList{"orvanta_007|orvanta_42_000|ALL|ALL"} << true;
        // The remembered flag prevents a second request. The station is registered all the same,
        // so the flag concerns only the load.
        QTest::newRow("server, load already requested")
            << "server" << "42" << 7 << true << false << true << true << none << none << true;
        // Node 1234 is known to the atlas database, as the row for the other mode shows, but not
        // to the company's. In server mode both must know it, and no atlas load is filed when one
        // does not.
        QTest::newRow("server, not in the company database")
            << "server" << "42" << 1234 << false << false << true << false << none << none << false;
        QTest::newRow("server, no company") << "server" << "-1" << 7 << false << false << true << false << none << none
                                            << false;
        QTest::newRow("server, unknown node") << "server" << "42" << 5 << false << false << true << false << none
                                              << none << false;
        // Outside the exact word "server" the company database is not consulted, so the same node
        // 1234 counts as registered here.
        QTest::newRow("other mode (letter case): atlas only")
            << "Server" << "42" << 1234 << false << false << true << true << QStringList{"atlas_1234|atlas_000|ALL|ALL"}
            << none << true;
        QTest::newRow("local: nothing asked") << "local" << "42" << 7 << false << false << true << false << none << none
                                              << false;
        // The atlas load is filed first and the company's then fails. Start-up reports an error
        // and the flag stays false, so the request does not count as made.
        QTest::newRow("server, initial load cannot be filed")
            << "server" << "42" << 7 << false << true << false << false << QStringList{"atlas_007|atlas_000|ALL|ALL"}
            << none << false;
    }

    void registration_by_mode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, company);
        QFETCH(int, node);
        QFETCH(bool, reload_preset);
        QFETCH(bool, company_reload_broken);
        QFETCH(bool, connects);
        QFETCH(bool, registered);
        QFETCH(QStringList, atlas_requests);
        QFETCH(QStringList, company_requests);
        QFETCH(bool, reload_after);

        // The fake central databases must exist before the worker starts, since it asks them
        // during start-up.
        QVERIFY(central_server::create());
        if (company_reload_broken)
            QVERIFY(test_pg::exec(central_server::company_database(),
                                  {QStringLiteral("DROP TABLE sym_table_reload_request")}));
        set_main(QStringLiteral("application_mode"), mode);
        set_main(QStringLiteral("node_id"), node);
        set_installation(QStringLiteral("company_id"), company);
        if (reload_preset)
            set_main(QStringLiteral("reload_requested"), true);

        Worker w;
        QSignalSpy failed(&w.relay, &Relay::database_failed);
        w.initialize();

        // Start-up ends in exactly one of two ways, so the two counts are each other's opposite in
        // every row.
        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), connects ? 1 : 0);
        QCOMPARE(failed.count(), connects ? 0 : 1);
        if (!connects)
            QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Не удалось подключиться к базе данных"));
        QCOMPARE(current_user.get().registered, registered);
        const QString requests = QStringLiteral(
            "SELECT target_node_id, source_node_id, trigger_id, router_id FROM sym_table_reload_request ORDER BY 1");
        // The row whose company table was dropped still expects the atlas request, because that
        // one was filed before the failure.
        QCOMPARE(rows(atlas_db, requests), atlas_requests);
        if (!company_reload_broken)
            QCOMPARE(rows(central_server::company_database(), requests), company_requests);
        // A key that was not written reads as false, so the rows without a load also prove that
        // nothing was stored.
        QCOMPARE(settings_value(QStringLiteral("reload_requested"), false, QStringLiteral("Main")).toBool(), reload_after);
    }

    void unreachable_central_server_times_out()
    {
        QVERIFY(central_server::create());
        // Accepts connections (the kernel does) and never answers.
        QTcpServer silent;
        // The connection succeeds on the network level, but the server's reply to the login does
        // not come. The driver therefore waits until its own time limit, unlike with a closed
        // port.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        set_installation(QStringLiteral("server_port"), silent.serverPort());
        set_main(QStringLiteral("application_mode"), QStringLiteral("server"));
        set_main(QStringLiteral("node_id"), 7);
        set_installation(QStringLiteral("company_id"), central_server::company_id());

        Worker w;
        QElapsedTimer timer;
        timer.start();
        w.initialize();
        // Measured around the whole start-up. A refusal would take far less than the 9 s required
        // below, while the upper limit of 25 s leaves no room for a wait without end.
        const qint64 elapsed = timer.elapsed();

        QCOMPARE(w.relay.log.count(QStringLiteral("connected")), 1);
        QVERIFY(!current_user.get().registered);
        // The connect timeout, not a refusal, ended the attempt, and it ended it.
        QVERIFY2(elapsed >= 9000 && elapsed < 25000, qPrintable(QString::number(elapsed)));
        // The databases from create() were there and usable, but the worker could not reach them
        // through the silent port, so no load was filed.
        QCOMPARE(rows(atlas_db, QStringLiteral("SELECT count(*) FROM sym_table_reload_request")),
                 QStringList{QStringLiteral("0")});
    }

    void server_connection_check_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("server up") << true;
        QTest::newRow("nothing listens") << false;
    }

    void server_connection_check()
    {
        QFETCH(bool, reachable);
        if (!reachable)
            set_installation(QStringLiteral("server_port"), closed_port());
        // No initialize() here: the check makes a connection of its own and works before the local
        // database is started.
        Worker w;
        QSignalSpy checked(&w.relay, &Relay::server_connection_checked);
        emit w.requester.check_server();
        w.settle();
        QCOMPARE(checked.count(), 1);
        // Both outcomes arrive through the same signal, and the full log below shows that an
        // unreachable server raises neither a warning nor a failure.
        QCOMPARE(checked.at(0).at(0).toBool(), reachable);
        QCOMPARE(w.relay.log, QStringList{QStringLiteral("checked")});
    }

    // ---- update version -------------------------------------------------------------

    void update_version_data()
    {
        // The columns are the output of ping, whether an update host is set, SQL to run before the
        // request, the expected order of the signals, and the version. Name and number count only
        // in rows that expect "version"; elsewhere they are fillers.
        QTest::addColumn<QByteArray>("ping_output");
        QTest::addColumn<bool>("host_set");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("expected_log");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");

        // What ping prints when the host answers. The row "no answer to ping" also has output with
        // a sequence number in it, so the worker must tell the two apart by content and not by
        // whether anything was printed.
        const QByteArray reply = "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.04 ms\n";
        const QString insert = QStringLiteral("INSERT INTO updates (version_num, version_name) VALUES ");
        QTest::newRow("one row") << reply << true << QStringList{insert + "(5, '1.5')"}
                                 << QStringList{"started", "version", "finished"} << "1.5" << 5;
        // The highest number wins, and among equal ones the row inserted first: 7 occurs twice and
        // "first" is expected.
        QTest::newRow("two equal maxima: the first")
            << reply << true << QStringList{insert + "(3, 'old'), (7, 'first'), (7, 'second')"}
            << QStringList{"started", "version", "finished"} << "first" << 7;
        // An empty table is not an error. The worker reports neither a version nor an unavailable
        // server, only the start and the end of the query.
        QTest::newRow("empty table") << reply << true << QStringList{} << QStringList{"started", "finished"} << "" << 0;
        // With the table gone the statement itself fails, and that is reported in the same way as
        // a host that does not answer.
        QTest::newRow("failing statement") << reply << true << QStringList{"DROP TABLE updates"}
                                           << QStringList{"started", "unavailable", "finished"} << "" << 0;
        QTest::newRow("no answer to ping") << QByteArray("From 10.0.0.1 icmp_seq=1 Destination Host Unreachable\n")
                                           << true << QStringList{insert + "(5, '1.5')"}
                                           << QStringList{"started", "unavailable", "finished"} << "" << 0;
        QTest::newRow("no update host") << reply << false << QStringList{insert + "(5, '1.5')"}
                                        << QStringList{"started", "unavailable", "finished"} << "" << 0;
    }

    void update_version()
    {
        QFETCH(QByteArray, ping_output);
        QFETCH(bool, host_set);
        QFETCH(QStringList, setup);
        QFETCH(QStringList, expected_log);
        QFETCH(QString, name);
        QFETCH(int, number);

        // Creates the metadata database that the setup statements and the worker's query use.
        QVERIFY(central_server::create());
        if (!setup.isEmpty())
            QVERIFY(test_pg::exec(QStringLiteral("Corvessa Metadata DB"), setup));
        if (!host_set)
            set_installation(QStringLiteral("update_host"), QString());
        // Takes the place of the real program launcher, so that no ping process runs and the
        // answer is the one from the row. It is in place before the worker is asked.
        FakeLauncher launcher;
        launcher.set_answer(ping_output);

        Worker w;
        QSignalSpy version(&w.relay, &Relay::update_version_recieved);
        emit w.requester.request_update_version();
        w.settle();

        // In every row the log begins with "started" and ends with "finished", so an indicator
        // that is switched on by the one is switched off by the other after failures too.
        QCOMPARE(w.relay.log, expected_log);
        if (expected_log.contains(QStringLiteral("version"))) {
            QCOMPARE(version.at(0).at(0).toString(), name);
            QCOMPARE(version.at(0).at(1).toInt(), number);
        }
        const QList<FakeLauncher::Call> calls = launcher.calls();
        // With a host there is one ping: a single packet, a two-second wait for the answer, and a
        // limit of at most ten seconds on the process, so the worker's thread is not held up for
        // long. Without a host nothing is launched.
        if (host_set) {
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.at(0).program, QStringLiteral("ping"));
            QCOMPARE(calls.at(0).arguments, (QStringList{"-c", "1", "-W", "2", test_pg::host()}));
            QVERIFY(calls.at(0).timeout_ms <= 10000);
        } else {
            QCOMPARE(calls.size(), 0);
        }
    }
};

QTEST_MAIN(TestDatabaseCore)
#include "test_database_core.moc"
