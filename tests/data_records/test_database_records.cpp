// The record requests of the database worker against the suite's PostgreSQL
// cluster: patients with the visibility rule, users in the local and the
// server mode (against a fake central server), and atlas records. The worker
// runs in its own QThread; the models it hands out live in this thread and
// are watched by QAbstractItemModelTester.

#include "central_server.h"
#include "database.h"
#include "database_record_types.h"
#include "database_worker_harness.h"
#include "globals.h"
#include "test_pg.h"
#include "test_users.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSettings>
#include <QtTest>

#include <memory>

using worker_harness::rows;
using worker_harness::scalar;
using worker_harness::set_installation;
using worker_harness::set_main;
using worker_harness::Worker;

// The answers' names, with every answer and its texts shown on a mismatch.
#define COMPARE_EVENTS(worker, expected)                                                                            \
    QVERIFY2((worker).names() == QStringList(expected), qPrintable((worker).describe()))

namespace {

// The tests open these two databases directly to prepare and to check what the worker stores. The
// name of the main one is written out once more in the ALTER DATABASE statement of the birth date
// test, so both places change together.
const QString atlas_db = QStringLiteral("Corvessa atlas");
const QString main_db = QStringLiteral("Corvessa Orvanta");
// The first argument of a "failed" event, the same for failures of different requests. The second
// argument says what went wrong, and the tests tell the failures apart by it.
const QString query_failed = QStringLiteral("Ошибка при выполнении запроса");

using test_users::user;

// Doctors A, B (created by A), C (unrelated) and D (same id as A on another
// node), each with one patient; the seed patient (0, 0) is there too.
QStringList people()
{
    // Doctor B is the one row here with a master, (10, 1), which is A. The visibility tests and
    // the marks in the users table depend on that pair.
    const QString doctor = QStringLiteral(
        "INSERT INTO doctors (id, src, name, surname, second_name, profession, institution, password, login, role, "
        "id_master, src_master) VALUES ");
    const QString patient = QStringLiteral(
        "INSERT INTO patients (id, src, name, surname, middle_name, sex, birth, address, phone, email, id_doctor, "
        "src_doctor) VALUES ");
    // The doctors come before the patients because a patient row refers to its doctor by
    // (id_doctor, src_doctor), with a cascade on deletion. The keys are given outright, which does
    // not move the id sequences; tests that need the next key read it from the sequence.
    return {
        doctor + "(10, 1, 'Анна', 'Аксёнова', 'Петровна', 'gynecologist', 'Клиника', 'x', 'a', 'doctor', 0, 0)",
        doctor + "(11, 1, 'Борис', 'Белов', '', 'gynecologist', 'Клиника', 'x', 'b', 'doctor', 10, 1)",
        doctor + "(12, 1, 'Вера', 'Васина', NULL, 'dermatologist', 'Другая', 'x', 'c', 'head doctor', 0, 0)",
        doctor + "(10, 2, 'Дина', 'Дубова', NULL, 'gynecologist', 'Другая', 'x', 'd', 'doctor', 0, 0)",
        patient + "(100, 1, 'Алла', 'Пациентка-А', '', 'female', '1990-01-31', '', '', '', 10, 1)",
        patient + "(101, 1, 'Бэла', 'Пациентка-Б', '', 'female', '1990-02-01', '', '', '', 11, 1)",
        patient + "(102, 1, 'Вика', 'Пациентка-В', '', 'female', '1985-12-03', '', '', '', 12, 1)",
        patient + "(103, 1, 'Дана', 'Пациентка-Д', '', 'female', '1970-06-15', '', '', '', 10, 2)",
    };
}

// Takes the display text, so numbers come back as strings and the expected lists hold "0", "101"
// and so on. The order of the rows is compared as well.
QStringList model_column(const QAbstractItemModel *model, int column)
{
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r)
        values << model->index(r, column).data().toString();
    return values;
}

// Twelve values in the order of the model's columns, so an index into this list is also a column
// number: 3 is the surname, 6 the birth date written day first. The key at 0 and 1 is empty
// because the database request finds it. The last two name doctor A of people(), so the tests in
// which an add succeeds insert people() first.
QStringList patient_list(const QString &name, const QString &surname, const QString &birth,
                         const QString &sex = QStringLiteral("female"))
{
    return {QString(), QString(), name, surname, QStringLiteral("Отчество"), sex, birth, QStringLiteral("Адрес"),
            QStringLiteral("+7 900"), QStringLiteral("p@example.org"), QStringLiteral("10"), QStringLiteral("1")};
}

// Thirteen values in the order of the users table: 9 is the login, 11 and 12 the key of the
// master. Elements 0 and 1 are empty for an add, which fills them in; for an edit the test puts
// the user's key there.
QStringList user_list(const QString &login, int id_master = 0, int src_master = 0)
{
    return {QString(),        QString(),           QStringLiteral("Ирина"), QStringLiteral("Иванова"),
            QStringLiteral("Сергеевна"), QStringLiteral("gynecologist"), QStringLiteral("Клиника"),
            QStringLiteral("тел."), QStringLiteral("0123456789abcdef0123456789abcdef"), login,
            QStringLiteral("doctor"), QString::number(id_master), QString::number(src_master)};
}

QByteArray jpeg_of(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A model handed out by the worker, owned by the test, with a tester.
template <typename M> struct held_model
{
    // Declared before the tester, because members are destroyed in reverse order and the tester
    // has to go before the model it watches.
    std::unique_ptr<M> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Replaces whatever was held. A null pointer is accepted and leaves both members empty, so a
    // caller can check get() afterwards.
    void take(M *m)
    {
        // The old tester goes first, so that it is not watching while its model is being deleted.
        tester.reset();
        model.reset(m);
        // With the QtTest reporting mode a broken rule of the model interface counts as a failure
        // of the running test. The tester listens to the model from now on, so it also checks the
        // rows that later answers add, change or remove.
        if (m)
            tester = std::make_unique<QAbstractItemModelTester>(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    M *get() const { return model.get(); }
};

} // namespace


// Stands in for the main window and the dialogs that send requests.
class Requester : public QObject
{
    Q_OBJECT
signals:
    // The parameter lists match those of the database slots, as connecting by member pointer
    // demands. Lists passed by pointer are not copied: the sender keeps them alive until the
    // worker has finished with them.
    void adding_patient(PatientsTableModel *model, QStringList data);
    void adding_doctor(DoctorSqlTableModel *table, QStringList *doctor_data);
    void getting_illustration_atlas(int id, int src, int atlas_number, QList<QVariant> *data,
                                    database::TargetName target);
};

// A worker that records the answers of the record requests too.
std::unique_ptr<Worker> make_worker()
{
    // Gives the answer signals the short names that the tests compare. "started", "finished",
    // "failed" and "warned" are not listed here because the Worker of the harness records them
    // itself. Events are kept in the order of arrival, so the tests can check which comes first,
    // the answer or the end of the request.
    auto w = std::make_unique<Worker>();
    w->record(&database::table_patients_filled, QStringLiteral("patients_filled"));
    w->record(&database::add_patient_succeed, QStringLiteral("patient_added"));
    w->record(&database::edit_patient_succeed, QStringLiteral("patient_edited"));
    w->record(&database::delete_patient_succeed, QStringLiteral("patient_deleted"));
    w->record(&database::table_doctors_filled, QStringLiteral("doctors_filled"));
    w->record(&database::add_doctor_result, QStringLiteral("doctor_added"));
    w->record(&database::edit_doctor_result, QStringLiteral("doctor_edited"));
    w->record(&database::delete_doctor_result, QStringLiteral("doctor_deleted"));
    w->record(&database::get_doctor_data_result, QStringLiteral("doctor_data"));
    w->record(&database::table_atlas_filled, QStringLiteral("atlas_filled"));
    w->record(&database::illustration_atlas_get_succeed, QStringLiteral("illustration"));
    w->record(&database::add_atlas_record_succeed, QStringLiteral("atlas_added"));
    w->record(&database::edit_atlas_record_succeed, QStringLiteral("atlas_edited"));
    w->record(&database::atlas_record_delete_succeed, QStringLiteral("atlas_deleted"));
    return w;
}

// The tests share one course. A worker is started, records are prepared by SQL on a separate
// connection, and the acting user is put into the global current_user. Then request() sends a call
// to the worker and settle() waits for it. Only after that are the events compared, then the
// stored rows, then the model. Checking earlier would race with the worker's thread.
class TestDatabaseRecords : public QObject
{
    Q_OBJECT

private:
    // Starts the database in the worker's thread and drops the events of the start-up, so that the
    // lists compared later begin with the first request of the test. Settings that differ from the
    // usual ones, such as the server mode, are written before this call.
    static std::unique_ptr<Worker> connected_worker()
    {
        auto w = make_worker();
        w->request([](database *db) { db->initialize_db(); });
        w->settle();
        // A failed start-up is only printed here, with its events, before they are cleared below.
        // Tests that depend on the connection check is_connected() themselves or fail at their
        // first request.
        if (!w->db->is_connected())
            qWarning() << "start-up failed:" << w->names();
        w->events.clear();
        return w;
    }

    // Runs a table's fill request and takes the model it answers with, which
    // must already belong to this thread.
    template <typename M, typename Request>
    static void fill(Worker &w, held_model<M> &held, Request request, const QString &answer)
    {
        // The shared first half of a table test: send the fill, wait, check the single answer and
        // take over its model. Argument 0 of the answer is the success, argument 1 the model.
        w.request(request);
        w.settle();
        const QList<QVariantList> filled = w.of(answer);
        QCOMPARE(filled.size(), 1);
        QVERIFY(filled.at(0).at(0).toBool());
        held.take(filled.at(0).at(1).value<M *>());
        QVERIFY(held.get());
        // An object can be moved to another thread only from the thread it lives in. The worker
        // therefore has to hand the model over before it answers; this thread could not fetch it
        // afterwards.
        QCOMPARE(held.get()->thread(), QThread::currentThread());
        // Leaves the events empty, so a following COMPARE_EVENTS names only the request under test
        // and not the "started" and "finished" of the fill.
        w.events.clear();
    }

    // Which patients come back depends on current_user, so a test sets the user before it calls
    // this.
    static void fill_patients(Worker &w, held_model<PatientsTableModel> &held)
    {
        fill(w, held, [](database *db) { db->fill_table_patients(); }, QStringLiteral("patients_filled"));
    }

    static void fill_doctors(Worker &w, held_model<DoctorSqlTableModel> &held)
    {
        fill(w, held, [](database *db) { db->fill_table_doctors(); }, QStringLiteral("doctors_filled"));
    }

    // Finds the first row with this display text and returns -1 if there is none, which the tests
    // also use to see that a record has gone. Surnames are in column 3 of the patients, logins in
    // column 9 of the users.
    static int row_of(const QAbstractItemModel *model, int column, const QString &text)
    {
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, column).data().toString() == text)
                return r;
        }
        return -1;
    }

private slots:
    // Qt Test calls this once, before all tests; if the check fails, none of them is run.
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
    }

    // Called before each test and before each data row. The tests count on records of the previous
    // run being gone: people() inserts fixed keys that would clash with themselves, and the atlas
    // tests expect exactly the three seed records.
    void init()
    {
        REQUIRE_TEST_PG();
        worker_harness::start_clean(main_db);
        // current_user is global and outlives a test, so without this the user set by one test
        // would decide what the next one sees.
        current_user.reset_to_nobody();
    }

    // ---- not connected ---------------------------------------------------------

    // Each request warns; one that has an answer for a failure gives it, so
    // that nobody waits for an answer that never comes.
    void requests_before_start_up_warn_and_answer_failures()
    {
        // Uses make_worker() and not connected_worker(): initialize_db() is never called, so each
        // request below meets a database without a connection.
        auto w = make_worker();
        PatientsTableModel model;
        QVariantList list;
        w->request([&model](database *db) {
            db->fill_table_patients();
            db->add_patient(&model, patient_list("А", "Б", "01.02.1990"));
            db->edit_patient(&model, 0, 0, patient_list("А", "Б", "01.02.1990"));
            db->delete_patient(&model, 0, 0);
            db->fill_table_doctors();
            db->get_doctor_data(0, 0, database::settings_master_info);
        });
        w->request([&list](database *db) {
            db->fill_table_atlas();
            db->fill_table_atlas(QStringLiteral("Атлас"));
            db->get_illustration_atlas(0, 0, 1, &list, database::atlas_page);
            db->delete_atlas_record(0, 0);
        });
        w->settle();
        // The warning comes before the answer. The fills and get_doctor_data give both, so
        // fill_table_patients leaves "warned", "patients_filled". Adding, editing and deleting a
        // patient, reading an illustration and deleting an atlas record have no answer for a
        // failure and leave "warned" alone. The eleven calls thus make fifteen events... four of
        // them answers of fills and one of get_doctor_data.
        COMPARE_EVENTS(*w, (QStringList{"warned", "patients_filled", "warned", "warned", "warned", "warned",
                                        "doctors_filled", "warned", "doctor_data", "warned", "atlas_filled", "warned",
                                        "atlas_filled", "warned", "warned"}));
        const QStringList answers{"patients_filled", "doctors_filled", "doctor_data", "atlas_filled"};
        for (const QString &answer : answers) {
            for (const QVariantList &args : w->of(answer))
                QCOMPARE(args.at(0).toBool(), false);
        }
        // The empty tables of the failed fills are handed over like any other.
        delete w->of(QStringLiteral("patients_filled")).first().at(1).value<PatientsTableModel *>();
        delete w->of(QStringLiteral("doctors_filled")).first().at(1).value<DoctorSqlTableModel *>();
        for (const QVariantList &args : w->of(QStringLiteral("atlas_filled")))
            delete args.at(1).value<AtlasTableModel *>();
        // Event 0 is the warning of the first fill. Its arguments are the title and the text shown
        // to the user.
        QCOMPARE(w->events.at(0).args.at(0).toString(), QStringLiteral("Отсутствует подключение к базе данных"));
        QCOMPARE(w->events.at(0).args.at(1).toString(),
                 QStringLiteral("Проверьте подключение к интернету и повторите попытку, или обратитесь к системному "
                                "администратору"));
        // The requests were given this model and list to write into, and both have to be left as
        // they were.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(list.isEmpty());
    }

    // ---- patients --------------------------------------------------------------

    void patients_visible_to_the_user_data()
    {
        // The key (id, src) and the role of the acting user, then the surnames he sees in the
        // order of the rows. Role 0 is the administrator, 1 the head doctor, 2 the doctor.
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("src");
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("surnames");
        const QString seed = QStringLiteral("тестовый");
        // Role 0 sees the patients of all doctors. The seed patient is in this list and in the
        // four others, whoever asks.
        QTest::newRow("administrator") << 0 << 0 << 0
                                       << QStringList{seed, "Пациентка-А", "Пациентка-Б", "Пациентка-В", "Пациентка-Д"};
        // The patient of D must be missing: D has id 10 as well, but src 2, so a rule that
        // compared the id alone would show one patient too many.
        QTest::newRow("doctor A: own and his user's") << 10 << 1 << 2 << QStringList{seed, "Пациентка-А", "Пациентка-Б"};
        // B was created by A, yet the patient of A is missing. The rule goes from the master to
        // those he created, not back.
        QTest::newRow("doctor B, created by A") << 11 << 1 << 2 << QStringList{seed, "Пациентка-Б"};
        // Role 1 opens no further patients by itself: C created nobody and sees his own patient
        // and the seed.
        QTest::newRow("head doctor C, unrelated") << 12 << 1 << 1 << QStringList{seed, "Пациентка-В"};
        // A key that no doctor has, with the role of a doctor: only the seed patient is left.
        QTest::newRow("nobody") << -1 << -1 << 2 << QStringList{seed};
    }

    void patients_visible_to_the_user()
    {
        QFETCH(int, id);
        QFETCH(int, src);
        QFETCH(int, role);
        QFETCH(QStringList, surnames);

        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        // The user is set before the fill, because the rule is applied when the patients are read
        // and not when the model is shown.
        current_user.set(user(id, src, role));

        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        PatientsTableModel *model = held.get();
        QCOMPARE(model_column(model, 3), surnames);
        QCOMPARE(model->columnCount(), 12);
        QStringList headers;
        for (int c = 0; c < model->columnCount(); ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        // The columns stand in the same order as the values of patient_list(), which is what lets
        // the tests use one number for both.
        QCOMPARE(headers, (QStringList{"ID", "SRC", "Имя", "Фамилия", "Отчество", "Пол", "Дата рождения", "Адрес",
                                       "Телефон", "e-mail", "ID врача", "SRC врача"}));
        // The seed patient's birth date, shown day first.
        QCOMPARE(model->index(0, 6).data().toString(), QStringLiteral("14.08.1988"));
        // The edit role gives a real date, so an editor does not have to parse the text that is
        // shown.
        QCOMPARE(model->index(0, 6).data(Qt::EditRole).toDate(), QDate(1988, 8, 14));
        // The stored sex in the interface language; the editor reads the stored word.
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString stored = model->index(r, 5).data(Qt::EditRole).toString();
            QVERIFY(stored == QLatin1String("female") || stored == QLatin1String("male"));
            QCOMPARE(model->index(r, 5).data().toString(),
                     stored == QLatin1String("female") ? QStringLiteral("Женский") : QStringLiteral("Мужской"));
        }
    }

    void patient_birth_date_is_stored_as_a_date_data()
    {
        QTest::addColumn<QString>("date_style");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ISO, DMY") << "ISO, DMY" << "01.02.1990" << "1990-02-01";
        // A server set to MDY would read "01.02.1990" as 2 January. The expected 1990-02-01 shows
        // that the day-first text must be turned into a date before the server's own reading can
        // matter.
        QTest::newRow("SQL, MDY") << "SQL, MDY" << "01.02.1990" << "1990-02-01";
        // With 31 as the day the text has just one valid reading, so this row checks the output
        // side: the German style writes dates in another form than ISO.
        QTest::newRow("German") << "German" << "31.01.1990" << "1990-01-31";
        QTest::newRow("Postgres, MDY, end of year") << "Postgres, MDY" << "12.12.2026" << "2026-12-12";
    }

    void patient_birth_date_is_stored_as_a_date()
    {
        QFETCH(QString, date_style);
        QFETCH(QString, birth);
        QFETCH(QString, stored);

        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("ALTER DATABASE \"Corvessa Orvanta\" SET DateStyle = '%1'")
                                            .arg(date_style)}));
        // A new session of the worker takes the database's DateStyle.
        bool reopened = false;
        // Runs in the worker's thread because a Qt SQL connection may be used only in the thread
        // that created it. The call has to be over when it returns, since the result is read in
        // the next line.
        w->in_worker([&] { reopened = w->db->open_orvanta_DB(); });
        QVERIFY(reopened);
        current_user.set(user(0, 0, 0));

        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        w->request([model = held.get(), birth](database *db) { db->add_patient(model, patient_list("Ия", "Новая", birth)); });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "patient_added"}));
        // to_char() fixes the form of the date in the query. The test's own session takes the
        // DateStyle of the database too, so a plain "SELECT birth" would come back differently in
        // each data row.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT to_char(birth, 'YYYY-MM-DD') FROM patients WHERE surname = 'Новая'")),
                 stored);
        const int row = row_of(held.get(), 3, QStringLiteral("Новая"));
        QVERIFY(row >= 0);
        // The model shows the text that was typed, whatever the DateStyle of the session that read
        // the row back.
        QCOMPARE(held.get()->index(row, 6).data().toString(), birth);
    }

    void adding_a_patient_appends_the_stored_row()
    {
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        current_user.set(user(10, 1, 2));
        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        // Doctor A sees the seed patient, his own and that of B, who was created by him; the new
        // patient is going to be the fourth.
        QCOMPARE(held.get()->rowCount(), 3);
        // Works out the next id without using it up, as nextval() would. A sequence that was never
        // called gives its last_value itself: last_value 1 means the next id is 1. Once called, it
        // gives last_value + 1, so 1 means 2.
        const QString next_id = scalar(main_db, QStringLiteral("SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM patients_id_seq"));

        w->request([model = held.get()](database *db) {
            // The surname has a quote and a piece of SQL in it. It has to arrive in the table and
            // in the model character by character, as plain text.
            db->add_patient(model, patient_list("Ольга", "О'Нил; DROP TABLE patients", "05.06.2001"));
        });
        w->settle();
        // An add answers after "finished", while deleting a patient answers before it.
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "patient_added"}));
        // The list had no key: the id is the next one of the sequence and the src is 1. The birth
        // date 05.06.2001 is stored as 5 June.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id, src, name, surname, middle_name, sex, birth, address, phone, "
                                              "email, id_doctor, src_doctor FROM patients WHERE name = 'Ольга'")),
                 QStringList{QStringLiteral("%1|1|Ольга|О'Нил; DROP TABLE patients|Отчество|female|2001-06-05|Адрес|"
                                            "+7 900|p@example.org|10|1")
                                 .arg(next_id)});
        PatientsTableModel *model = held.get();
        // The stored row is added at the end, so rows 0 to 2 keep their places and the new patient
        // is row 3, with the key that the database gave him.
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->index(3, 0).data().toString(), next_id);
        QCOMPARE(model->index(3, 1).data().toInt(), 1);
        QCOMPARE(model->index(3, 3).data().toString(), QStringLiteral("О'Нил; DROP TABLE patients"));
        QCOMPARE(model->index(3, 6).data().toString(), QStringLiteral("05.06.2001"));
    }

    void a_failed_patient_add_changes_nothing_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("error_part");
        // The third value is a piece that the error text has to contain, so that the row fails for
        // the reason it was written for and not for another one.
        QTest::newRow("no such sex") << "unknown" << "01.02.1990" << "sex";
        // February has no 31st. The date is refused and quoted as it was typed; it is not moved to
        // a day in March.
        QTest::newRow("no such date") << "female" << "31.02.1990" << "31.02.1990";
        // An empty date is refused as well, and the message calls the field by its Russian name.
        QTest::newRow("no date") << "female" << "" << "дата рождения";
    }

    void a_failed_patient_add_changes_nothing()
    {
        QFETCH(QString, sex);
        QFETCH(QString, birth);
        QFETCH(QString, error_part);

        auto w = connected_worker();
        // people() is not inserted here, so the administrator sees one row, the seed patient, and
        // the model has to have that one row at the end too.
        current_user.set(user(0, 0, 0));
        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        const QStringList before = rows(main_db, QStringLiteral("SELECT id, src FROM patients ORDER BY id"));

        w->request([model = held.get(), sex, birth](database *db) {
            db->add_patient(model, patient_list("Ия", "Неудачная", birth, sex));
        });
        w->settle();
        // For a failed add "failed" comes after "finished" and there is no "patient_added"; the
        // failure is the only answer that the sender gets.
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "failed"}));
        const QVariantList failure = w->of(QStringLiteral("failed")).at(0);
        QCOMPARE(failure.at(0).toString(), query_failed);
        QVERIFY2(failure.at(1).toString().startsWith(QStringLiteral("Не удалось добавить нового пациента: ")),
                 qPrintable(failure.at(1).toString()));
        QVERIFY2(failure.at(1).toString().contains(error_part), qPrintable(failure.at(1).toString()));
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id, src FROM patients ORDER BY id")), before);
        QCOMPARE(held.get()->rowCount(), 1);
    }

    void editing_a_patient_keeps_key_and_doctor()
    {
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        current_user.set(user(10, 1, 2));
        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        // The patient belongs to B, but A sees him as the master of B and can therefore edit him
        // from his own table.
        const int row = row_of(held.get(), 3, QStringLiteral("Пациентка-Б"));
        QVERIFY(row >= 0);

        // The list's key and doctor differ from the row's: they must not count.
        QStringList data = patient_list("Белла", "Изменённая", "07.08.1991");
        data[0] = QStringLiteral("999");
        data[1] = QStringLiteral("9");
        data[10] = QStringLiteral("12");
        data[11] = QStringLiteral("1");
        w->request([model = held.get(), data](database *db) { db->edit_patient(model, 101, 1, data); });
        w->settle();
        // Editing a patient gives just its answer, without the "started" and "finished" around it
        // that adding and deleting have.
        COMPARE_EVENTS(*w, QStringList{QStringLiteral("patient_edited")});
        // The key 101|1 comes from the arguments of the call, and doctor 11|1 is the one stored
        // before, although the list said 999|9 and 12|1. The birth date 07.08.1991 is 7 August.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id, src, name, surname, birth, id_doctor, src_doctor FROM patients "
                                              "WHERE id = 101")),
                 QStringList{QStringLiteral("101|1|Белла|Изменённая|1991-08-07|11|1")});
        // Four patients of people() and the seed patient: the edit changed a row and did not
        // insert one under the list's key.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT count(*) FROM patients")), QStringList{QStringLiteral("5")});
        QCOMPARE(held.get()->rowCount(), 3);
        // The row is updated in place, so the row number found before the edit still points at the
        // same patient.
        QCOMPARE(held.get()->index(row, 0).data().toInt(), 101);
        QCOMPARE(held.get()->index(row, 3).data().toString(), QStringLiteral("Изменённая"));
        QCOMPARE(held.get()->index(row, 6).data().toString(), QStringLiteral("07.08.1991"));
        QCOMPARE(held.get()->index(row, 10).data().toInt(), 11);
    }

    void a_failed_patient_edit_leaves_the_stored_row()
    {
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        current_user.set(user(0, 0, 0));
        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        const int row = row_of(held.get(), 3, QStringLiteral("Пациентка-А"));

        w->request([model = held.get()](database *db) {
            // The sex "neither" is refused by the database. The second call names a key that is
            // not stored, and an update that meets no row counts as a failure here, unlike
            // edit_atlas_record(), which reports success in that case.
            db->edit_patient(model, 100, 1, patient_list("Алла", "Другая", "01.01.2000", "neither"));
            // No such patient.
            db->edit_patient(model, 42, 9, patient_list("Алла", "Другая", "01.01.2000"));
        });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"failed", "failed"}));
        for (const QVariantList &failure : w->of(QStringLiteral("failed")))
            QVERIFY(failure.at(1).toString().startsWith(QStringLiteral("Не удалось обновить данные пациента: ")));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT surname FROM patients WHERE id = 100")),
                 QStringLiteral("Пациентка-А"));
        // The model shows the stored surname and not the one from the refused list: it is changed
        // only after a successful edit.
        QCOMPARE(held.get()->index(row, 3).data().toString(), QStringLiteral("Пациентка-А"));
    }

    void deleting_a_patient_removes_the_studies_with_him()
    {
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        // Two studies of patient A (one with pictures), one of patient B.
        const QString contents = QStringLiteral(
            "INSERT INTO act_contents (id, src, menstruation_date, cervix_form, cervix_state, colposcopy_class, "
            "colposcopy_junction) VALUES (%1, 1, '2020-01-01', 'conical', 'hypertrophied', 'satisfactory', 'visible')");
        // arg() fills the lowest number left, in all its places. act.arg(50).arg(100) puts 50 for
        // both %1, the key of the study and of its contents, and then 100 for %2, the patient. So
        // study 50 belongs to patient 100 and uses contents 50.
        const QString act = QStringLiteral(
            "INSERT INTO acts (id, src, incoming_diagnosis, id_type, id_patient, src_patient, id_doctor, src_doctor, "
            "id_contents, src_contents, date) VALUES (%1, 1, 'д', 1, %2, 1, 10, 1, %1, 1, '2020-02-02')");
        // Filled the same way: picture.arg(500).arg(50) is picture 500 of study 50. The last two
        // bytes strings stand for the data and the icon; their content does not matter to the
        // deletion.
        const QString picture = QStringLiteral(
            "INSERT INTO pictures (id, src, id_act, src_act, date_time, name, p_1, parts_count, icon) VALUES "
            "(%1, 1, %2, 1, '2020-02-02 10:00', 'снимок', '\\x01', 1, '\\x01')");
        // The contents go in before the studies that refer to them, and the studies before their
        // pictures.
        QVERIFY(test_pg::exec(main_db, {contents.arg(50), contents.arg(51), contents.arg(52), act.arg(50).arg(100),
                                        act.arg(51).arg(100), act.arg(52).arg(101), picture.arg(500).arg(50),
                                        picture.arg(501).arg(51), picture.arg(502).arg(52),
                                        // A picture of no study stays.
                                        QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, "
                                                       "parts_count, icon) VALUES (503, 1, now(), 'n', '\\x01', 1, "
                                                       "'\\x01')")}));
        current_user.set(user(0, 0, 0));
        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        QVERIFY(row_of(held.get(), 3, QStringLiteral("Пациентка-А")) >= 0);

        w->request([model = held.get()](database *db) { db->delete_patient(model, 100, 1); });
        w->settle();
        // The answer comes between "started" and "finished" here, so a receiver hears of the
        // deletion before the request is reported as over.
        COMPARE_EVENTS(*w, (QStringList{"started", "patient_deleted", "finished"}));
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id FROM patients ORDER BY id")),
                 (QStringList{"0", "101", "102", "103"}));
        // Studies 50 and 51 of the patient have gone. Study 0 is a seed record, and 52 belongs to
        // patient 101.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id FROM acts ORDER BY id")), (QStringList{"0", "52"}));
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id FROM act_contents ORDER BY id")), (QStringList{"0", "52"}));
        // The condition on src leaves out the seed pictures. 502 hangs on the study of another
        // patient, and 503 has no study at all: a deletion that treated an empty id_act as a match
        // would take it too.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id FROM pictures WHERE src = 1 ORDER BY id")),
                 (QStringList{"502", "503"}));
        // Five patients were visible to the administrator; the one deleted is removed from the
        // model without a new fill.
        QCOMPARE(held.get()->rowCount(), 4);
        QCOMPARE(row_of(held.get(), 3, QStringLiteral("Пациентка-А")), -1);
    }

    void two_quick_patient_deletions_remove_the_two_chosen()
    {
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        current_user.set(user(0, 0, 0));
        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        // Both keys are read before either answer has reached the model;
        // the first removal shifts the rows behind it.
        const int first = row_of(held.get(), 3, QStringLiteral("Пациентка-А"));
        const int second = row_of(held.get(), 3, QStringLiteral("Пациентка-Б"));
        QVERIFY(first >= 0 && second > first);
        // Reads the key (id, src) from a row while the row number is still valid. The requests
        // carry keys and not rows: with the seed patient in row 0, A in 1, B in 2 and C's patient
        // in 3, the removal of A moves C's patient to row 2, where B was.
        const auto key = [&held](int row) {
            return qMakePair(held.get()->index(row, 0).data().toInt(), held.get()->index(row, 1).data().toInt());
        };
        const auto a = key(first), b = key(second);
        w->request([model = held.get(), a, b](database *db) {
            db->delete_patient(model, a.first, a.second);
            db->delete_patient(model, b.first, b.second);
        });
        w->settle();
        // Counted by name and not compared as a whole list, since only the two answers matter
        // here.
        QCOMPARE(w->of(QStringLiteral("patient_deleted")).size(), 2);
        QCOMPARE(row_of(held.get(), 3, QStringLiteral("Пациентка-А")), -1);
        QCOMPARE(row_of(held.get(), 3, QStringLiteral("Пациентка-Б")), -1);
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM patients WHERE id IN (100, 101)")),
                 QStringLiteral("0"));
        // Of five patients three are left, so no third one was deleted in place of the second.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM patients")), QStringLiteral("3"));
    }

    void a_failed_patient_delete_keeps_everything()
    {
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        // The trigger refuses the deletion of the patient himself. His pictures, studies and
        // contents can be deleted without an error, so the failure has to undo work that was
        // already done inside the transaction.
        QVERIFY(test_pg::exec(
            main_db,
            {QStringLiteral("INSERT INTO act_contents (id, src, menstruation_date, cervix_form, cervix_state, "
                            "colposcopy_class, colposcopy_junction) VALUES (50, 1, '2020-01-01', 'conical', "
                            "'hypertrophied', 'satisfactory', 'visible')"),
             QStringLiteral("INSERT INTO acts (id, src, incoming_diagnosis, id_type, id_patient, src_patient, id_contents, "
                            "src_contents, date) VALUES (50, 1, 'д', 1, 100, 1, 50, 1, '2020-02-02')"),
             QStringLiteral("INSERT INTO pictures (id, src, id_act, src_act, date_time, name, p_1, parts_count, icon) "
                            "VALUES (500, 1, 50, 1, now(), 'n', '\\x01', 1, '\\x01')"),
             // The last statement of the deletion fails.
             QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'отказано'; END $$ "
                            "LANGUAGE plpgsql"),
             QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON patients FOR EACH ROW EXECUTE FUNCTION "
                            "refuse()")}));
        current_user.set(user(0, 0, 0));
        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        const int row = row_of(held.get(), 3, QStringLiteral("Пациентка-А"));
        w->request([model = held.get()](database *db) { db->delete_patient(model, 100, 1); });
        w->settle();
        // On failure "failed" takes the place that "patient_deleted" has on success, before
        // "finished".
        COMPARE_EVENTS(*w, (QStringList{"started", "failed", "finished"}));
        // The text is the fixed beginning of this request followed by the message of the server,
        // here the one raised by the trigger.
        const QString text = w->of(QStringLiteral("failed")).at(0).at(1).toString();
        QVERIFY2(text.startsWith(QStringLiteral("Не удалось удалить данные пациента: ")) && text.contains("отказано"),
                 qPrintable(text));
        // The patient, his study, its contents and its picture are all still stored. Any one of
        // them missing would mean that its deletion was not part of the same transaction.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM patients WHERE id = 100")), QStringLiteral("1"));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM acts WHERE id = 50")), QStringLiteral("1"));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM act_contents WHERE id = 50")), QStringLiteral("1"));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM pictures WHERE id = 500")), QStringLiteral("1"));
        // Nothing was taken out of the model either: the patient is still in the row where he was
        // before the request.
        QCOMPARE(row_of(held.get(), 3, QStringLiteral("Пациентка-А")), row);

        // The connection is usable after the rollback.
        w->request([model = held.get()](database *db) { db->add_patient(model, patient_list("Ия", "После", "01.01.2001")); });
        w->settle();
        // The trigger stops deletions only, so this add succeeds if the worker's session is no
        // longer inside the failed transaction. PostgreSQL refuses every further statement in such
        // a transaction until it is rolled back.
        QCOMPARE(w->of(QStringLiteral("patient_added")).size(), 1);
    }

    // ---- users, local mode ------------------------------------------------------

    void users_table_lists_every_user()
    {
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        // Whoever asks sees every user; the model marks the rows he may change.
        current_user.set(user(11, 1, 2));
        held_model<DoctorSqlTableModel> held;
        fill_doctors(*w, held);
        DoctorSqlTableModel *model = held.get();
        // Two seed users and the four of people(). User d has id 10 and still comes after c with
        // id 12, so the rows are sorted by src before id.
        QCOMPARE(model_column(model, 9), (QStringList{"admin", "doctor", "a", "b", "c", "d"}));
        // The thirteen columns match the values of user_list(), with the key of the master in the
        // last two.
        QCOMPARE(model->columnCount(), 13);
        QCOMPARE(model->headerData(12, Qt::Horizontal).toString(), QStringLiteral("SRC_m"));
        // The stored role for the editors; shown in the interface language.
        QCOMPARE(model->index(2, 10).data(Qt::EditRole).toString(), QStringLiteral("doctor"));
        QCOMPARE(model->index(4, 10).data(Qt::EditRole).toString(), QStringLiteral("head doctor"));
        QCOMPARE(model->index(0, 10).data().toString(), QStringLiteral("Администратор"));
        QCOMPARE(model->index(2, 10).data().toString(), QStringLiteral("Врач"));
        QCOMPARE(model->index(4, 10).data().toString(), QStringLiteral("Главврач"));
        QCOMPARE(model->index(2, 5).data().toString(), QStringLiteral("Гинеколог"));
        QCOMPARE(model->index(2, 5).data(Qt::EditRole).toString(), QStringLiteral("gynecologist"));
        // The acting user is B, (11, 1). Row 2 is A, his master, whom he may not change, so the
        // row has no background. Row 3 is B himself and has one.
        QVERIFY(!model->index(2, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(model->index(3, 0).data(Qt::BackgroundRole).isValid());
    }

    void adding_a_user_locally()
    {
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        current_user.set(user(10, 1, 1));
        held_model<DoctorSqlTableModel> held;
        fill_doctors(*w, held);
        // The next id is worked out without using it up, as in the test that adds a patient.
        const QString next_id = scalar(main_db, QStringLiteral("SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM doctors_id_seq"));

        // A login with a quote and a comment sign in it, which has to be stored as it stands. The
        // last two arguments make the acting user his master.
        QStringList data = user_list(QStringLiteral("irina'); --"), 10, 1);
        // The list is passed by address: the worker reads it and writes the new key into elements
        // 0 and 1. It has to live, and must not be touched here, until settle() returns.
        w->request([model = held.get(), &data](database *db) { db->add_doctor(model, &data); });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "doctor_added"}));
        QCOMPARE(w->of(QStringLiteral("doctor_added")).at(0).at(0).toBool(), true);
        QCOMPARE(data.at(0), next_id);
        QCOMPARE(data.at(1), QStringLiteral("1"));
        // LIKE 'irina%' finds the user without writing the quote of his login into the query. The
        // row ends with 10|1, the master given in the list.
        QCOMPARE(rows(main_db, QStringLiteral("SELECT id, src, name, surname, second_name, profession, institution, "
                                              "contact, password, login, role, id_master, src_master FROM doctors "
                                              "WHERE login LIKE 'irina%'")),
                 QStringList{next_id + QStringLiteral("|1|Ирина|Иванова|Сергеевна|gynecologist|Клиника|тел.|"
                                                      "0123456789abcdef0123456789abcdef|irina'); --|doctor|10|1")});
        // Six users before and one new. The row is looked up by login below, so the test does not
        // depend on where the model puts it.
        QCOMPARE(held.get()->rowCount(), 7);
        const int row = row_of(held.get(), 9, QStringLiteral("irina'); --"));
        QVERIFY(row >= 0);
        QCOMPARE(held.get()->index(row, 0).data().toString(), next_id);
        // The new user has the acting user as his master, so his row is marked as one that may be
        // changed.
        QVERIFY(held.get()->index(row, 0).data(Qt::BackgroundRole).isValid());
    }

    void local_user_writes_that_fail_data()
    {
        QTest::addColumn<int>("change"); // 0 add, 1 edit
        QTest::addColumn<QString>("text_start");
        QTest::newRow("add with a login in use")
            << 0 << QStringLiteral("Не удалось добавить данные о пользователе: ");
        QTest::newRow("edit to a login in use")
            << 1 << QStringLiteral("Не удалось обновить данные о пользователе: ");
    }

    void local_user_writes_that_fail()
    {
        QFETCH(int, change);
        QFETCH(QString, text_start);

        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        current_user.set(user(0, 0, 0));
        held_model<DoctorSqlTableModel> held;
        fill_doctors(*w, held);
        // Both the stored rows and the rows of the model are kept from before the request, because
        // a failed write has to leave both alone.
        const QStringList before = rows(main_db, QStringLiteral("SELECT * FROM doctors ORDER BY src, id"));
        QVector<QVariantList> shown_before;
        for (int r = 0; r < held.get()->rowCount(); ++r)
            shown_before << held.get()->row_snapshot(r);

        // Login "b" belongs to user (11, 1). As an add this is a second user with that login; as
        // an edit it gives user (10, 1) a login that another one has.
        QStringList data = user_list(QStringLiteral("b"));
        if (change == 1) {
            // The user "a", named by his key.
            data[0] = QStringLiteral("10");
            data[1] = QStringLiteral("1");
        }
        w->request([model = held.get(), &data, change](database *db) {
            if (change == 0)
                db->add_doctor(model, &data);
            else
                db->edit_doctor(model, &data);
        });
        w->settle();
        const QString answer = change == 0 ? QStringLiteral("doctor_added") : QStringLiteral("doctor_edited");
        // Unlike a failed patient add, a failed user write sends its own answer too, with false,
        // after "failed". The sender can wait for that one answer in both cases.
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "failed", answer}));
        QCOMPARE(w->of(answer).at(0).at(0).toBool(), false);
        const QString text = w->of(QStringLiteral("failed")).at(0).at(1).toString();
        // "login_unique" is the name of the constraint in the server's message, so the write was
        // refused by the database for the login and for no other reason.
        QVERIFY2(text.startsWith(text_start) && text.contains(QStringLiteral("login_unique")), qPrintable(text));
        QCOMPARE(rows(main_db, QStringLiteral("SELECT * FROM doctors ORDER BY src, id")), before);
        // The model shows what is stored, unchanged.
        QCOMPARE(held.get()->rowCount(), shown_before.size());
        for (int r = 0; r < held.get()->rowCount(); ++r)
            QCOMPARE(held.get()->row_snapshot(r), shown_before.at(r));
    }

    void editing_and_deleting_a_user_locally()
    {
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        current_user.set(user(10, 1, 1));
        held_model<DoctorSqlTableModel> held;
        fill_doctors(*w, held);
        int row = row_of(held.get(), 9, QStringLiteral("b"));

        // Same login as stored: no conflict with himself.
        QStringList data = user_list(QStringLiteral("b"), 10, 1);
        // The key in the list names the user to edit: an edit of a user takes it from the data,
        // while an edit of a patient takes it from the arguments.
        data[0] = QStringLiteral("11");
        data[1] = QStringLiteral("1");
        data[3] = QStringLiteral("Белов-Новый");
        w->request([model = held.get(), &data](database *db) { db->edit_doctor(model, &data); });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "doctor_edited"}));
        QCOMPARE(w->of(QStringLiteral("doctor_edited")).at(0).at(0).toBool(), true);
        // The id, the src and the login are those from before, and only the surname has changed,
        // so the row was updated and not replaced by another one.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT id || '|' || src || '|' || surname FROM doctors WHERE login = 'b'")),
                 QStringLiteral("11|1|Белов-Новый"));
        QCOMPARE(held.get()->index(row, 3).data().toString(), QStringLiteral("Белов-Новый"));

        // Deleting the user removes his patients by the schema's cascade.
        w->events.clear();
        w->request([model = held.get()](database *db) { db->delete_doctor(model, 11, 1); });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "doctor_deleted"}));
        QCOMPARE(w->of(QStringLiteral("doctor_deleted")).at(0).at(0).toBool(), true);
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM doctors WHERE login = 'b'")), QStringLiteral("0"));
        // Patient 101 belonged to the deleted user (11, 1).
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM patients WHERE id = 101")), QStringLiteral("0"));
        QCOMPARE(row_of(held.get(), 9, QStringLiteral("b")), -1);
        // Six users less the deleted one; the model drops the row without a new fill.
        QCOMPARE(held.get()->rowCount(), 5);

        // A user who is not stored.
        w->events.clear();
        w->request([model = held.get()](database *db) { db->delete_doctor(model, 99, 1); });
        w->settle();
        // A deletion that meets no row is a failure: it is reported, the answer is false, and the
        // five users that are left stay as they are.
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "failed", "doctor_deleted"}));
        QCOMPARE(w->of(QStringLiteral("doctor_deleted")).at(0).at(0).toBool(), false);
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM doctors")), QStringLiteral("5"));
    }

    void doctor_name_and_institution_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("src");
        QTest::addColumn<bool>("succeed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("institution");
        // The name is the surname, the first letter of the name with a full stop and a space, then
        // the first letter of the second name without a full stop: "Аксёнова", "Анна", "Петровна"
        // give "Аксёнова А. П".
        QTest::newRow("with second name") << 10 << 1 << true << "Аксёнова А. П" << "Клиника";
        // Without a second name the space after the full stop stays at the end. An empty string,
        // here, and NULL, in the next row, give the same form.
        QTest::newRow("empty second name") << 11 << 1 << true << "Белов Б. " << "Клиника";
        QTest::newRow("no second name") << 12 << 1 << true << "Васина В. " << "Другая";
        // A and D both have id 10, and only src 2 leads to D.
        QTest::newRow("src tells users apart") << 10 << 2 << true << "Дубова Д. " << "Другая";
        // No doctor (10, 3) is stored: the answer is false with two empty texts.
        QTest::newRow("no such user") << 10 << 3 << false << "" << "";
    }

    void doctor_name_and_institution()
    {
        QFETCH(int, id);
        QFETCH(int, src);
        QFETCH(bool, succeed);
        QFETCH(QString, name);
        QFETCH(QString, institution);

        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        // The second call leaves out the target and takes its default, which the last check finds
        // to be "internal".
        w->request([id, src](database *db) {
            db->get_doctor_data(id, src, database::patient_doctor_info);
            db->get_doctor_data(id, src);
        });
        w->settle();
        // The same list holds for the row with no such user: a missing user shows only in the
        // false of the answer, without a "failed" event.
        COMPARE_EVENTS(*w, (QStringList{"started", "doctor_data", "finished", "started", "doctor_data", "finished"}));
        const QList<QVariantList> answers = w->of(QStringLiteral("doctor_data"));
        QCOMPARE(answers.at(0).at(0).toBool(), succeed);
        QCOMPARE(answers.at(0).at(1).toString(), name);
        QCOMPARE(answers.at(0).at(2).toString(), institution);
        // The target is handed back unchanged as the last argument, so that a receiver can tell
        // whose question was answered.
        QCOMPARE(answers.at(0).at(3).value<database::TargetName>(), database::patient_doctor_info);
        QCOMPARE(answers.at(1).at(3).value<database::TargetName>(), database::internal);
    }

    // ---- users, server mode ------------------------------------------------------

    void server_mode_user_writes_data()
    {
        QTest::addColumn<int>("acting_id");
        QTest::addColumn<int>("acting_src");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("central_setup");
        QTest::addColumn<QString>("failure"); // empty: succeeds
        const QString central_doctor = QStringLiteral(
            "INSERT INTO doctors (id, src, name, surname, profession, institution, password, login, role) VALUES ");
        // The administrator (0, 0) needs no row prepared on the server to be accepted as the
        // acting user.
        QTest::newRow("built-in administrator adds") << 0 << 0 << "new" << QStringList{} << QString();
        QTest::newRow("a doctor known to the server adds")
            << 10 << 7 << "new" << QStringList{central_doctor + "(10, 7, 'Н', 'Н', 'gynecologist', 'К', 'x', 'a7', 'doctor')"}
            << QString();
        // The same acting user as in the row before, but without his record on the server: it is
        // the server that has to know him.
        QTest::newRow("acting user missing on the server")
            << 10 << 7 << "new" << QStringList{}
            << QStringLiteral("Пользователь, от имени которого вносятся изменения, не существует на сервере.");
        // The login is taken by user (3, 5) on the server and by nobody in the local database, so
        // only a question to the server can find the clash.
        QTest::newRow("login taken on the server")
            << 0 << 0 << "taken"
            << QStringList{central_doctor + "(3, 5, 'Н', 'Н', 'gynecologist', 'К', 'x', 'taken', 'doctor')"}
            << QStringLiteral("Не удалось добавить нового пользователя: пользователь с указанным логином уже существует");
    }

    void server_mode_user_writes()
    {
        QFETCH(int, acting_id);
        QFETCH(int, acting_src);
        QFETCH(QString, login);
        QFETCH(QStringList, central_setup);
        QFETCH(QString, failure);

        QVERIFY(central_server::create());
        if (!central_setup.isEmpty())
            QVERIFY(test_pg::exec(central_server::company_database(), central_setup));
        // The mode, the node and the company are set before the worker starts. Node 7 is the src
        // that new users get.
        set_main(QStringLiteral("application_mode"), QStringLiteral("server"));
        set_main(QStringLiteral("node_id"), 7);
        set_installation(QStringLiteral("company_id"), central_server::company_id());
        auto w = connected_worker();
        QVERIFY(w->db->is_connected());
        // Users this node made before: the next id is above them.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral(
                                           "INSERT INTO doctors (id, src, name, surname, profession, institution, "
                                           "password, login, role) VALUES (4, 7, 'С', 'С', 'gynecologist', 'К', 'x', "
                                           "'old7', 'doctor'), (40, 2, 'Ч', 'Ч', 'gynecologist', 'К', 'x', 'n2', "
                                           "'doctor')")}));
        current_user.set(user(acting_id, acting_src, acting_id == 0 ? 0 : 1));
        held_model<DoctorSqlTableModel> held;
        fill_doctors(*w, held);
        // One query for both databases, with a fixed order, so that their rows can be compared
        // before and after.
        const QString central_users = QStringLiteral("SELECT id, src, login, name, id_master, src_master FROM doctors "
                                                     "ORDER BY src, id");
        const QStringList central_before = rows(central_server::company_database(), central_users);
        const QStringList local_before = rows(main_db, central_users);

        QStringList data = user_list(login, acting_id, acting_src);
        w->request([model = held.get(), &data](database *db) { db->add_doctor(model, &data); });
        w->settle();

        const QList<QVariantList> answers = w->of(QStringLiteral("doctor_added"));
        QCOMPARE(answers.size(), 1);
        const QString added = QStringLiteral("SELECT id, src, login, name, id_master, src_master FROM doctors WHERE "
                                             "login = '%1'")
                                  .arg(login);
        // An empty failure text in the data row means that the add has to succeed.
        if (failure.isEmpty()) {
            COMPARE_EVENTS(*w, (QStringList{"started", "finished", "doctor_added"}));
            QVERIFY(answers.at(0).at(0).toBool());
            // The highest id of node 7 in the local table is 4, so the new one is 5. User 40
            // belongs to node 2 and does not count, and neither does (10, 7), who is stored only
            // on the server in one of the rows.
            const QString expected = QStringLiteral("5|7|%1|Ирина|%2|%3").arg(login).arg(acting_id).arg(acting_src);
            // The same key has to be in both databases: it is chosen once and used for the server
            // and for the local copy.
            QCOMPARE(rows(central_server::company_database(), added), QStringList{expected});
            QCOMPARE(rows(main_db, added), QStringList{expected});
            QCOMPARE(data.at(0), QStringLiteral("5"));
            QCOMPARE(data.at(1), QStringLiteral("7"));
            QVERIFY(row_of(held.get(), 9, login) >= 0);
        } else {
            COMPARE_EVENTS(*w, (QStringList{"started", "finished", "failed", "doctor_added"}));
            QVERIFY(!answers.at(0).at(0).toBool());
            QCOMPARE(w->of(QStringLiteral("failed")).at(0).at(0).toString(), query_failed);
            QCOMPARE(w->of(QStringLiteral("failed")).at(0).at(1).toString(), failure);
            // A refusal leaves neither database changed, so the local insert may not run before
            // the server has accepted the user.
            QCOMPARE(rows(central_server::company_database(), central_users), central_before);
            QCOMPARE(rows(main_db, central_users), local_before);
            QCOMPARE(held.get()->rowCount(), local_before.size());
        }
    }

    void server_mode_edit_and_delete()
    {
        QVERIFY(central_server::create());
        set_main(QStringLiteral("application_mode"), QStringLiteral("server"));
        set_main(QStringLiteral("node_id"), 7);
        set_installation(QStringLiteral("company_id"), central_server::company_id());
        auto w = connected_worker();
        // The same two users go into both databases, because an edit or a deletion has to find its
        // row on the server as well as here.
        const QString two_users = QStringLiteral(
            "INSERT INTO doctors (id, src, name, surname, profession, institution, password, login, role) VALUES "
            "(1, 7, 'Первый', 'П', 'gynecologist', 'К', 'x', 'first', 'doctor'), "
            "(2, 7, 'Второй', 'В', 'gynecologist', 'К', 'x', 'second', 'doctor')");
        QVERIFY(test_pg::exec(main_db, {two_users}));
        QVERIFY(test_pg::exec(central_server::company_database(), {two_users}));
        current_user.set(user(0, 0, 0));
        held_model<DoctorSqlTableModel> held;
        fill_doctors(*w, held);
        const QString users = QStringLiteral("SELECT id, src, login, name FROM doctors WHERE src = 7 ORDER BY id");

        // Keeping his own login passes the server's login test.
        QStringList keep = user_list(QStringLiteral("first"));
        // Taking the other's login does not.
        QStringList take = user_list(QStringLiteral("second"));
        // Both lists name user (1, 7); they differ in the login, his own in one and that of (2, 7)
        // in the other.
        for (QStringList *data : {&keep, &take}) {
            (*data)[0] = QStringLiteral("1");
            (*data)[1] = QStringLiteral("7");
        }
        w->request([model = held.get(), &keep, &take](database *db) {
            db->edit_doctor(model, &keep);
            db->edit_doctor(model, &take);
        });
        w->settle();
        // Three events of the edit that succeeds, then four of the one that fails, whose answer
        // still comes after "failed".
        QCOMPARE(w->names(), (QStringList{"started", "finished", "doctor_edited", "started", "finished", "failed",
                                          "doctor_edited"}));
        QCOMPARE(w->of(QStringLiteral("failed")).at(0).at(1).toString(),
                 QStringLiteral("Не удалось обновить запись пользователя: пользователь с указанным логином уже существует"));
        // "Первый" became "Ирина" through the first edit. The second one left no trace in either
        // database.
        const QStringList expected{"1|7|first|Ирина", "2|7|second|Второй"};
        QCOMPARE(rows(central_server::company_database(), users), expected);
        QCOMPARE(rows(main_db, users), expected);

        // Deleting: first on the server, then here.
        w->events.clear();
        w->request([model = held.get()](database *db) { db->delete_doctor(model, 2, 7); });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "doctor_deleted"}));
        QCOMPARE(rows(central_server::company_database(), users), QStringList{"1|7|first|Ирина"});
        QCOMPARE(rows(main_db, users), QStringList{"1|7|first|Ирина"});

        // A local failure after the server's success tells to wait for replication.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("INSERT INTO doctors (id, src, name, surname, profession, "
                                                       "institution, password, login, role) VALUES (9, 3, 'Л', 'Л', "
                                                       "'gynecologist', 'К', 'x', 'local-only', 'doctor')")}));
        w->events.clear();
        // "local-only" is the login of a user stored only here. The server finds no clash and
        // saves the edit; the local update then breaks the unique login. The two databases differ
        // from that moment, which is why this failure has a text of its own.
        QStringList clash = user_list(QStringLiteral("local-only"));
        clash[0] = QStringLiteral("1");
        clash[1] = QStringLiteral("7");
        // Taken before the edit, to look at the same row afterwards.
        const int first_now = row_of(held.get(), 9, QStringLiteral("first"));
        w->request([model = held.get(), &clash](database *db) { db->edit_doctor(model, &clash); });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "failed", "doctor_edited"}));
        const QString text = w->of(QStringLiteral("failed")).at(0).at(1).toString();
        QVERIFY2(text.startsWith(QStringLiteral("Не удалось обновить данные о пользователе в локальной БД после "
                                                "успешного обновления на сервере: ")) &&
                     text.endsWith(QStringLiteral(" Подождите пока система репликации передаст сохраненные данные с "
                                                  "сервера.")),
                 qPrintable(text));
        // The model follows the local database and keeps the old login, although the server has
        // the new one.
        QCOMPARE(held.get()->index(first_now, 9).data().toString(), QStringLiteral("first"));
    }

    void server_mode_without_the_server_writes_nothing()
    {
        QVERIFY(central_server::create());
        set_main(QStringLiteral("application_mode"), QStringLiteral("server"));
        set_main(QStringLiteral("node_id"), 7);
        // The central server has been created, but the company id is 404 and not that of
        // central_server::company_id(), so connecting for this company fails.
        set_installation(QStringLiteral("company_id"), QStringLiteral("404"));
        auto w = connected_worker();
        current_user.set(user(0, 0, 0));
        held_model<DoctorSqlTableModel> held;
        fill_doctors(*w, held);
        QStringList data = user_list(QStringLiteral("nowhere"));
        w->request([model = held.get(), &data](database *db) { db->add_doctor(model, &data); });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "failed", "doctor_added"}));
        const QString text = w->of(QStringLiteral("failed")).at(0).at(1).toString();
        QVERIFY2(text.startsWith(QStringLiteral("Не удалось подключится к базе данных на серевре репликации. Ошибка при "
                                                "подключении:")),
                 qPrintable(text));
        // The local insert waits for the server's success, so without a connection the user is not
        // stored here either.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM doctors WHERE login = 'nowhere'")),
                 QStringLiteral("0"));
    }

    // ---- atlas ---------------------------------------------------------------------

    void atlas_listing_data()
    {
        // An invalid QVariant stands for no name at all and leads to the call without an argument;
        // that differs from asking for a certain atlas.
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("all") << QVariant() << QStringList{"0", "1", "2", "10", "11", "12", "13", "14"};
        QTest::newRow("one atlas") << QVariant(QStringLiteral("Атлас по гинекологии")) << QStringList{"0", "1", "2"};
        // In a LIKE pattern "_" stands for any one character, so an unescaped "a_c" would list
        // record 11, "abc", too.
        QTest::newRow("underscore is itself") << QVariant(QStringLiteral("a_c")) << QStringList{"10"};
        // Here "%" would stand for any text and bring in record 13, "50x".
        QTest::newRow("percent is itself") << QVariant(QStringLiteral("50%")) << QStringList{"12"};
        // The name is a, backslash, underscore, c. Used as a pattern, the backslash would escape
        // the underscore, and record 10, "a_c", would be found in place of 14.
        QTest::newRow("backslash is itself") << QVariant(QStringLiteral("a\\_c")) << QStringList{"14"};
        QTest::newRow("letter case counts") << QVariant(QStringLiteral("A_C")) << QStringList{};
        QTest::newRow("an atlas without records") << QVariant(QStringLiteral("Атлас по дерматологии")) << QStringList{};
    }

    void atlas_listing()
    {
        QFETCH(QVariant, name);
        QFETCH(QStringList, ids);

        auto w = connected_worker();
        const QString insert = QStringLiteral(
            "INSERT INTO atlas (id, src, index, diagnosis_name, atlas_name) VALUES (%1, 3, 'i', 'д', '%2')");
        // Pairs of names that differ only where one has a sign with a meaning in LIKE: 10 and 11,
        // 12 and 13, 10 and 14.
        QVERIFY(test_pg::exec(atlas_db, {insert.arg(10).arg("a_c"), insert.arg(11).arg("abc"), insert.arg(12).arg("50%"),
                                         insert.arg(13).arg("50x"), insert.arg(14).arg("a\\_c")}));
        w->request([name](database *db) {
            if (name.isValid())
                db->fill_table_atlas(name.toString());
            else
                db->fill_table_atlas();
        });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "finished", "atlas_filled"}));
        const QVariantList answer = w->of(QStringLiteral("atlas_filled")).at(0);
        QVERIFY(answer.at(0).toBool());
        held_model<AtlasTableModel> held;
        held.take(answer.at(1).value<AtlasTableModel *>());
        QVERIFY(held.get());
        QCOMPARE(model_column(held.get(), 0), ids);
        // Only the listings that begin with seed record 0 have a known atlas name in row 0; the
        // rows with other names or with no result skip this check.
        if (!ids.isEmpty() && ids.first() == QLatin1String("0"))
            QCOMPARE(held.get()->index(0, 5).data().toString(), QStringLiteral("Атлас по гинекологии"));
        // The worker is back on the main database.
        QVERIFY(w->db->is_connected());
        w->events.clear();
        // The doctors are in the main database, so this request fails if the worker still talks to
        // the atlas database.
        w->request([](database *db) { db->get_doctor_data(0, 0); });
        w->settle();
        QCOMPARE(w->of(QStringLiteral("doctor_data")).at(0).at(0).toBool(), true);
    }

    void atlas_records_add_edit_read_delete()
    {
        auto w = connected_worker();
        // The picture is only tested for being there; its bytes depend on the encoder. A NULL in
        // another column is shown as <null>.
        const QString record = QStringLiteral(
            "SELECT id, src, index, diagnosis_name, description, atlas_number, atlas_name, picture IS NULL FROM atlas "
            "WHERE id = %1");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));

        // Atlas 2: the record takes its display name.
        QList<QVariant> data{QStringLiteral("N-1"), QStringLiteral("Лейкоплакия"), QStringLiteral("Описание"), 2};
        // Atlas 0: no atlas, no name.
        QList<QVariant> outside{QStringLiteral("N-2"), QStringLiteral("Полип"), QString(), 0};
        w->request([&data, &outside, &image](database *db) {
            db->add_atlas_record(&data, &image, QStringLiteral("JPEG"));
            db->add_atlas_record(&outside, &image, QStringLiteral("PNG"));
        });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "atlas_added", "finished", "started", "atlas_added", "finished"}));
        // The seed records are 0, 1 and 2, so the two new ones are 3 and 4. The name of atlas 2 is
        // not in the list that was sent; it is added to the record when it is saved.
        QCOMPARE(rows(atlas_db, record.arg(3)),
                 QStringList{"3|1|N-1|Лейкоплакия|Описание|2|Атлас по дерматологии|false"});
        // The null description and atlas 0 are both stored as NULL, and so is the name.
        QCOMPARE(rows(atlas_db, record.arg(4)), QStringList{"4|1|N-2|Полип|<null>|<null>|<null>|false"});

        // Changing it to atlas 0 stores 0; the atlasnumber argument does not count.
        w->events.clear();
        QImage other(10, 10, QImage::Format_RGB32);
        other.fill(Qt::blue);
        QList<QVariant> changed{QStringLiteral("N-3"), QStringLiteral("Эрозия"), QStringLiteral("Новое"), 0};
        w->request([&changed, &other](database *db) {
            db->edit_atlas_record(3, 1, 5, &changed, &other, QStringLiteral("PNG"));
            // A record that does not exist: succeeds, changes nothing.
            db->edit_atlas_record(99, 1, 1, &changed, &other, QStringLiteral("PNG"));
        });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "atlas_edited", "finished", "started", "atlas_edited", "finished"}));
        // An edit stores atlas 0 as 0, where an add stores NULL, and it leaves the atlas name from
        // before in place.
        QCOMPARE(rows(atlas_db, record.arg(3)), QStringList{"3|1|N-3|Эрозия|Новое|0|Атлас по дерматологии|false"});

        // Reading puts the five values first.
        w->events.clear();
        QList<QVariant> read{QStringLiteral("kept")};
        QList<QVariant> quiet;
        // Three calls: one that answers, one with the target "internal", and one for a record (3,
        // 9) that is not stored.
        w->request([&read, &quiet](database *db) {
            db->get_illustration_atlas(3, 1, 4, &read, database::atlas_record_open);
            db->get_illustration_atlas(3, 1, 4, &quiet, database::internal);
            db->get_illustration_atlas(3, 9, 4, &quiet, database::atlas_record_open);
        });
        w->settle();
        // The first call ends with "illustration". The internal one gives no answer event, so its
        // caller takes the result from the list. The third reports "failed" before "finished" and
        // gives no answer.
        QCOMPARE(w->names(), (QStringList{"started", "finished", "illustration", "started", "finished", "started",
                                          "failed", "finished"}));
        QCOMPARE(w->of(QStringLiteral("illustration")).at(0).at(0).value<database::TargetName>(),
                 database::atlas_record_open);
        // Five values read and the one that was in the list before, which has moved from place 0
        // to 5. A caller who reuses a list finds the new values in front.
        QCOMPARE(read.size(), 6);
        QCOMPARE(read.at(0).toString(), QStringLiteral("N-3"));
        QCOMPARE(read.at(1).toString(), QStringLiteral("Эрозия"));
        QCOMPARE(read.at(2).toString(), QStringLiteral("Новое"));
        // The bytes are those of the edited picture, stored as PNG: decoded, it has the 10 by 10
        // pixels of the second image and not the 40 by 30 of the first.
        QCOMPARE(QImage::fromData(read.at(3).toByteArray(), "PNG").size(), QSize(10, 10));
        // The atlas number is the one given in the call, 4; the record itself has 0.
        QCOMPARE(read.at(4).toInt(), 4);
        QCOMPARE(read.at(5).toString(), QStringLiteral("kept"));
        // The five values of the internal call. The failed call, which got the same list, added
        // nothing to it.
        QCOMPARE(quiet.size(), 5);
        // The message writes the key with the src first: record 3 of src 9 is "9:3".
        QCOMPARE(w->of(QStringLiteral("failed")).at(0).at(1).toString(),
                 QStringLiteral("Запись атласа с идентификатором 9:3 отсутствует в базе данных"));

        w->events.clear();
        w->request([](database *db) { db->delete_atlas_record(3, 1); });
        w->settle();
        COMPARE_EVENTS(*w, (QStringList{"started", "atlas_deleted", "finished"}));
        QCOMPARE(scalar(atlas_db, QStringLiteral("SELECT count(*) FROM atlas WHERE id = 3")), QStringLiteral("0"));
        Q_UNUSED(jpeg_of)
    }

    void renaming_an_atlas_in_the_settings_renames_its_records()
    {
        auto w = connected_worker();
        // Record 20 is in atlas 2 under a name that the settings no longer have; record 21 is in
        // atlas 3 and has to stay as it is.
        QVERIFY(test_pg::exec(atlas_db, {QStringLiteral("INSERT INTO atlas (id, src, index, diagnosis_name, atlas_number, "
                                                        "atlas_name) VALUES (20, 3, 'i', 'д', 2, 'Старое имя'), "
                                                        "(21, 3, 'i', 'д', 3, 'Атлас по проктологии')")}));
        set_settings_value(QStringLiteral("atlas2"), QStringLiteral("Дерматология: 100% _новое_"),
                           QStringLiteral("db_settings"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        QList<QVariant> data{QStringLiteral("i"), QStringLiteral("Новая запись"), QString(), 2};
        // Changing the setting alone touches no record. It is this add to atlas 2 that brings the
        // current name into the records of that atlas.
        w->request([&data, &image](database *db) { db->add_atlas_record(&data, &image, QStringLiteral("JPEG")); });
        w->settle();
        QCOMPARE(w->of(QStringLiteral("atlas_added")).size(), 1);
        // Record 20 has taken the new name, 21 of the other atlas has not. The new record has id
        // 22, one above the highest stored, though 20 and 21 were inserted with explicit ids and
        // src 3.
        QCOMPARE(rows(atlas_db, QStringLiteral("SELECT id, atlas_name FROM atlas WHERE atlas_number IN (2, 3) ORDER BY id")),
                 (QStringList{"20|Дерматология: 100% _новое_", "21|Атлас по проктологии", "22|Дерматология: 100% _новое_"}));

        // Listing by the new name finds exactly those.
        w->events.clear();
        w->request([](database *db) { db->fill_table_atlas(QStringLiteral("Дерматология: 100% _новое_")); });
        w->settle();
        held_model<AtlasTableModel> held;
        held.take(w->of(QStringLiteral("atlas_filled")).at(0).at(1).value<AtlasTableModel *>());
        // Record 22 was added by the worker with src 1, record 20 inserted with src 3: the listing
        // goes by src first, so 22 comes before 20.
        QCOMPARE(model_column(held.get(), 0), (QStringList{"22", "20"}));
    }

    void a_failed_atlas_add_reports_and_answers_nothing()
    {
        auto w = connected_worker();
        // diagnosis_name may not be NULL.
        QList<QVariant> data{QStringLiteral("i"), QVariant(QVariant::String), QString(), 1};
        // NULL passes a CHECK, as the comparison with it is not false, while an empty text does
        // not. Together with the column's ban on NULL this refuses the missing diagnosis whether
        // it arrives as NULL or as an empty text.
        QVERIFY(test_pg::exec(atlas_db, {QStringLiteral("ALTER TABLE atlas ADD CONSTRAINT named CHECK (diagnosis_name <> '')")}));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        w->request([&data, &image](database *db) { db->add_atlas_record(&data, &image, QStringLiteral("JPEG")); });
        w->settle();
        // There is no "atlas_added", and no other answer stands in for it: "failed" is all that
        // the sender hears besides the start and the end.
        COMPARE_EVENTS(*w, (QStringList{"started", "failed", "finished"}));
        QVERIFY(w->of(QStringLiteral("failed")).at(0).at(1).toString().startsWith(
            QStringLiteral("Не удалось добавить новую запись в атлас: ")));
        QCOMPARE(scalar(atlas_db, QStringLiteral("SELECT count(*) FROM atlas")), QStringLiteral("3"));
    }

    void fills_that_fail_still_answer_data()
    {
        QTest::addColumn<QString>("database_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text_start");
        // Each row names a table to hide, the database it is in, the answer that must report the
        // failure and how the message begins.
        QTest::newRow("patients") << main_db << "patients" << "patients_filled"
                                  << "Не удалось извлечь информацию о пациентах: ";
        QTest::newRow("users") << main_db << "doctors" << "doctors_filled"
                               << "Не удалось извлечь данные о пользователях : ";
        QTest::newRow("atlas") << atlas_db << "atlas" << "atlas_filled" << "Не удалось извлечь информацию об атласе: ";
    }

    void fills_that_fail_still_answer()
    {
        QFETCH(QString, database_name);
        QFETCH(QString, table);
        QFETCH(QString, answer);
        QFETCH(QString, text_start);

        auto w = connected_worker();
        current_user.set(user(0, 0, 0));
        // With the table renamed, the query of its fill names a table that is not there, while the
        // two other fills work as usual.
        QVERIFY(test_pg::exec(database_name, {QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(table)}));
        w->request([](database *db) {
            db->fill_table_patients();
            db->fill_table_doctors();
            db->fill_table_atlas();
        });
        w->settle();
        const QList<QVariantList> answers = w->of(answer);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).at(0).toBool(), false);
        // Read as a plain QObject pointer, because the type of the model differs from row to row.
        QObject *model = answers.at(0).at(1).value<QObject *>();
        QVERIFY(model);
        // A failed fill still hands over a model, an empty one, so the receiver need not deal with
        // a null pointer.
        QCOMPARE(qobject_cast<QAbstractItemModel *>(model)->rowCount(), 0);
        QCOMPARE(model->thread(), QThread::currentThread());
        const QList<QVariantList> failures = w->of(QStringLiteral("failed"));
        // All three fills were sent and one has failed, so a failure does not spoil the requests
        // that come after it.
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.at(0).at(1).toString().startsWith(text_start), qPrintable(w->describe()));
        // Every fill answered, the models belong to the test.
        for (const QString &name : {QStringLiteral("patients_filled"), QStringLiteral("doctors_filled"),
                                    QStringLiteral("atlas_filled")}) {
            QCOMPARE(w->of(name).size(), 1);
            // The receiver owns the models, those of failed fills included. This also deletes the
            // one checked above, so it must not be used after the loop.
            delete w->of(name).at(0).at(1).value<QObject *>();
        }
    }

    void requests_by_queued_signals()
    {
        // The pointer types cross the thread boundary as queued signal arguments.
        auto w = connected_worker();
        QVERIFY(test_pg::exec(main_db, people()));
        current_user.set(user(0, 0, 0));
        held_model<PatientsTableModel> held;
        fill_patients(*w, held);
        // Lives in this thread while the database lives in the worker's, so the default
        // connections below are queued: an emit returns at once and the slot runs later in the
        // worker's event loop.
        Requester requester;
        QVERIFY(connect(&requester, &Requester::adding_patient, w->db, &database::add_patient));
        QVERIFY(connect(&requester, &Requester::adding_doctor, w->db, &database::add_doctor));
        // get_illustration_atlas() is overloaded, so the signature has to be spelled out to get
        // its address.
        QVERIFY(connect(&requester, &Requester::getting_illustration_atlas, w->db,
                        qOverload<int, int, int, QList<QVariant> *, database::TargetName>(&database::get_illustration_atlas)));
        // These two lists are written by the worker through their pointers and therefore have to
        // live in this function until settle() has returned.
        QStringList user_data = user_list(QStringLiteral("signal"));
        QList<QVariant> illustration;
        emit requester.adding_patient(held.get(), patient_list("Ия", "Сигнальная", "01.01.2001"));
        // There is no users table open: the user is stored and the answer is true all the same,
        // just without a model to update.
        emit requester.adding_doctor(nullptr, &user_data);
        emit requester.getting_illustration_atlas(0, 0, 1, &illustration, database::atlas_page);
        w->settle();
        QCOMPARE(w->of(QStringLiteral("patient_added")).size(), 1);
        QCOMPARE(w->of(QStringLiteral("doctor_added")), QList<QVariantList>{QVariantList{true}});
        QCOMPARE(w->of(QStringLiteral("illustration")).size(), 1);
        QCOMPARE(w->of(QStringLiteral("illustration")).at(0).at(0).value<database::TargetName>(), database::atlas_page);
        // The list began empty, so it holds exactly the five values of the record.
        QCOMPARE(illustration.size(), 5);
        QCOMPARE(w->of(QStringLiteral("failed")).size(), 0);
    }
};

QTEST_MAIN(TestDatabaseRecords)
#include "test_database_records.moc"
