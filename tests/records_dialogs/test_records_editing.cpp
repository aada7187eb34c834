// The records dialogs against the database worker and the suite's PostgreSQL
// cluster, wired the way the main window wires them: who may open, delete
// and add users (the dialog's offer and the data layer's own check), a user
// added, given a new password and signed in, the deletion's count, patients
// saved through the editor, atlas records with their pictures, and the
// compression level reaching the picture store.

#include "add_atlas_record.h"
#include "add_patient.h"
#include "add_user.h"
#include "authorization.h"
#include "central_server.h"
#include "data_preview_item.h"
#include "database.h"
#include "database_settings.h"
#include "database_worker_harness.h"
#include "doctor_sql_table_model.h"
#include "elided_label.h"
#include "globals.h"
#include "password_digest.h"
#include "patients_table_model.h"
#include "recording_presenter.h"
#include "test_pg.h"
#include "test_users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using worker_harness::rows;
using worker_harness::scalar;
using worker_harness::set_installation;
using worker_harness::set_main;
using worker_harness::Worker;

namespace {

// Both names are passed to scalar, rows and exec, which read and write past the dialogs. A check
// thus sees what has been stored and not what a table happens to show.
const QString main_db = QStringLiteral("Corvessa Orvanta");
const QString atlas_db = QStringLiteral("Corvessa atlas");

using test_users::user;

// Users besides the two built-in ones of the seeds (admin 0:0, doctor 1:0):
// a head doctor made by the administrator, a doctor he made, a doctor the
// administrator made, and a head doctor of station 2 whose id is 0.
QStringList users()
{
    // A user is identified by id and src together. The row (0, 2) shares its id with the
    // administrator (0, 0), and the doctor 12:1 has id_master 0 and src_master 0; a rights check
    // that looked at the id alone would take zero2 for the maker of that doctor.
    const QString doctor = QStringLiteral(
        "INSERT INTO doctors (id, src, name, surname, second_name, profession, institution, password, login, role, "
        "id_master, src_master) VALUES ");
    return {
        doctor + "(10, 1, 'Гера', 'Главная', '', 'gynecologist', 'Клиника', 'x', 'head', 'head doctor', 0, 0)",
        doctor + "(11, 1, 'Дарья', 'Первая', '', 'gynecologist', 'Клиника', 'x', 'd1', 'doctor', 10, 1)",
        doctor + "(12, 1, 'Дина', 'Вторая', '', 'gynecologist', 'Клиника', 'x', 'd2', 'doctor', 0, 0)",
        doctor + "(0, 2, 'Ксения', 'Нулевая', '', 'gynecologist', 'Филиал', 'x', 'zero2', 'head doctor', 0, 0)",
    };
}

// What goes with the doctor d1: two patients, one study of one of them, and
// three pictures (two of that study, one she took without a study).
QStringList records_of_d1()
{
    // Rows are listed so that each one refers only to rows before it: study 700 to patient 500 and
    // contents 600, pictures 800 and 801 to study 700. The study and these pictures carry doctor
    // 12, not 11; they go with d1 because patient 500 is hers. Picture 802 has no study and counts
    // through id_doctor 11. That makes two patients, one study and three pictures.
    return {
        QStringLiteral("INSERT INTO patients (id, src, name, surname, sex, birth, id_doctor, src_doctor) VALUES "
                       "(500, 1, 'А', 'Пациентка', 'female', '1990-01-01', 11, 1), "
                       "(501, 1, 'Б', 'Пациентка', 'female', '1991-01-01', 11, 1)"),
        QStringLiteral("INSERT INTO act_contents (id, src, menstruation_date, cervix_form, cervix_state, "
                       "colposcopy_class, colposcopy_junction) VALUES (600, 1, '2026-11-30', 'conical', "
                       "'not hypertrophied', 'unsatisfactory', 'non-visible')"),
        QStringLiteral("INSERT INTO acts (id, src, incoming_diagnosis, id_type, id_patient, src_patient, id_doctor, "
                       "src_doctor, id_contents, src_contents, date) VALUES (700, 1, 'д', 1, 500, 1, 12, 1, 600, 1, "
                       "'2026-12-13')"),
        QStringLiteral("INSERT INTO pictures (id, src, id_serie, date_time, name, id_act, src_act, p_1, parts_count, "
                       "icon, id_doctor, src_doctor) VALUES "
                       "(800, 1, -1, '2026-12-13 10:00', 'p1', 700, 1, '\\x00', 1, '\\x00', 12, 1), "
                       "(801, 1, -1, '2026-12-13 10:01', 'p2', 700, 1, '\\x00', 1, '\\x00', 12, 1), "
                       "(802, 1, -1, '2026-12-13 10:02', 'p3', NULL, NULL, '\\x00', 1, '\\x00', 11, 1)"),
    };
}

// Compared as a whole before and after a refused request. The fixed order matters: without it
// PostgreSQL may return the same rows in another sequence after an update, and the comparison
// would fail although no value has changed.
const QString doctors_table = QStringLiteral(
    "SELECT id, src, name, surname, profession, institution, password, login, role, id_master, src_master FROM "
    "doctors ORDER BY src, id");

// Wires the users dialog to the worker as the main window does.
void wire(database_settings &dialog, database *db)
{
    using doctor_data = bool (database::*)(int, int, database::TargetName);
    // The &= doesn't short-circuit, so each connection is attempted even after one has failed, and
    // a single check at the end covers them all.
    bool ok = true;
    ok &= bool(QObject::connect(&dialog, &database_settings::filling_table_doctors, db, &database::fill_table_doctors));
    ok &= bool(QObject::connect(db, &database::table_doctors_filled, &dialog, &database_settings::on_table_doctors_filled));
    ok &= bool(QObject::connect(&dialog, &database_settings::adding_doctor, db, &database::add_doctor));
    ok &= bool(QObject::connect(db, &database::add_doctor_result, &dialog, &database_settings::on_add_doctor_result));
    ok &= bool(QObject::connect(&dialog, &database_settings::editing_doctor, db, &database::edit_doctor));
    ok &= bool(QObject::connect(db, &database::edit_doctor_result, &dialog, &database_settings::on_edit_doctor_result));
    ok &= bool(QObject::connect(&dialog, &database_settings::deleting_doctor, db, &database::delete_doctor));
    ok &= bool(QObject::connect(db, &database::delete_doctor_result, &dialog, &database_settings::on_delete_doctor_result));
    ok &= bool(QObject::connect(&dialog, &database_settings::counting_user_records, db, &database::count_user_records));
    ok &= bool(QObject::connect(db, &database::user_records_counted, &dialog, &database_settings::on_user_records_counted));
    ok &= bool(QObject::connect(&dialog, &database_settings::getting_master_info, db,
                                static_cast<doctor_data>(&database::get_doctor_data)));
    ok &= bool(QObject::connect(db, &database::get_doctor_data_result, &dialog, &database_settings::on_get_master_info));
    ok &= bool(QObject::connect(&dialog, &database_settings::checking_server_connection, db,
                                &database::check_server_connection));
    ok &= bool(QObject::connect(db, &database::server_connection_checked, &dialog,
                                &database_settings::on_server_connection_checked));
    // On failure this returns from wire only. Qt Test marks the test as failed, and the calling
    // test goes on.
    QVERIFY(ok);
}

// Declared after a dialog, it lets the answers the worker still owes reach the
// dialog before the dialog goes: a table model travelling with one would
// otherwise be dropped with it.
class AnswersReachFirst
{
public:
    explicit AnswersReachFirst(Worker &worker) : worker(worker) {}
    // Locals are destroyed in reverse order, so this runs while the dialog declared before it
    // still exists. It also runs when a QVERIFY leaves the test early, a moment at which answers
    // are likely to be outstanding.
    ~AnswersReachFirst() { worker.settle(); }

private:
    // A reference only: the worker belongs to the test class and has to outlive each guard made
    // from it.
    Worker &worker;
};

// Looks the widget up by its object name in the form and by type; a widget of the right name but
// another type isn't found. The warning names the missing child, since the callers use the pointer
// directly.
template <typename T> T *child(QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// Makes the row of the login current in the users table; false without one.
bool select_user(database_settings &dialog, const QString &login)
{
    // Works on the model the table shows, which is the sorting proxy, so r is a row as displayed.
    // Column 9, the login, is hidden in the view but can still be read through the model. The
    // table has no model before the first delivery, and the answer is then false.
    QTableView *table = child<QTableView>(dialog, "table_users");
    QAbstractItemModel *shown = table->model();
    if (!shown)
        return false;
    for (int r = 0; r < shown->rowCount(); ++r) {
        if (shown->index(r, 9).data().toString() == login) {
            table->setCurrentIndex(shown->index(r, 0));
            return true;
        }
    }
    return false;
}

// The stored row of a login as the 13 texts of a user list.
QStringList stored_user(const QString &login)
{
    // concat_ws leaves out NULL arguments, so a NULL second name or contact would shift all later
    // texts one place to the left. The coalesce calls keep the places fixed: 3 is the surname, 8
    // the password, 10 the role, 11 and 12 the creator. Callers index up to 12, so the login has
    // to exist.
    const QString row = scalar(main_db, QStringLiteral("SELECT concat_ws('|', id, src, name, surname, coalesce(second_name, "
                                                       "''), profession, institution, coalesce(contact, ''), password, "
                                                       "login, role, id_master, src_master) FROM doctors WHERE login = "
                                                       "'%1'")
                                            .arg(login));
    return row.split(QLatin1Char('|'));
}

// Runs check once the dialog runs modally, then ends the run.
void when_modal(QDialog &dialog, std::function<void()> check)
{
    // Has to be armed before the call that opens the run, because that call returns only when the
    // run is over. The dialog is also the timer's context, so the callback is dropped if the
    // dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, check] {
        check();
        dialog.reject();
    });
}

// Runs f in the modal run that the next answer of the signal starts: the
// dialog's own receiver, connected earlier, opens the run first.
template <typename Signal> void in_run_after(database *db, Signal signal, QObject *context, std::function<void()> f)
{
    // The lambda must disconnect itself, but its connection is known only after connect has
    // returned. The shared pointer lets it hold a place that is filled afterwards and that lives
    // on when this function has returned.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(db, signal, context, [connection, context, f](auto...) {
        // Only the next answer counts. Without the disconnect, f would run again on each later
        // answer of the same signal in the test.
        QObject::disconnect(*connection);
        // The zero timer puts f on a later turn of the event loop, when the run is open. Unlike
        // when_modal, nothing here ends the run: f has to do that, by a save that closes the
        // dialog or by reject.
        QTimer::singleShot(0, context, f);
    });
}

QString sha(const QString &database_name, const QString &where)
{
    // Gives a short text to compare a picture before and after an edit. A missing picture reads
    // "none", so storing a placeholder where there was NULL shows up as a change too. The
    // condition is pasted in as SQL.
    return scalar(database_name, QStringLiteral("SELECT coalesce(md5(picture), 'none') FROM atlas WHERE ") + where);
}

} // namespace

// The tests share one worker and one database and run in the order they are declared, so the order
// is part of their setup. The users added in initTestCase serve the rights tests and the deletion,
// which removes d1 for good. The server mode test starts over with a clean database and a new
// worker, so it belongs at the end.
class TestRecordsEditing : public QObject
{
    Q_OBJECT

    std::unique_ptr<Worker> w;

    void start_worker()
    {
        // Recording is set up before initialize, so nothing the worker reports from then on is
        // missed. The texts are the names by which the tests later ask w->of for the arguments of
        // an answer.
        w = std::make_unique<Worker>();
        w->record(&database::add_doctor_result, QStringLiteral("doctor_added"));
        w->record(&database::edit_doctor_result, QStringLiteral("doctor_edited"));
        w->record(&database::delete_doctor_result, QStringLiteral("doctor_deleted"));
        w->record(&database::add_patient_succeed, QStringLiteral("patient_added"));
        w->record(&database::edit_patient_succeed, QStringLiteral("patient_edited"));
        w->record(&database::add_atlas_record_succeed, QStringLiteral("atlas_added"));
        w->record(&database::edit_atlas_record_succeed, QStringLiteral("atlas_edited"));
        w->initialize();
        QVERIFY(w->db->is_connected());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        REQUIRE_TEST_PG();
        worker_harness::start_clean(main_db);
        // Dropped separately, as start_clean is given the main database only. Atlas records of an
        // earlier run would otherwise be found again by the queries on diagnosis_name.
        test_pg::drop_databases({atlas_db});
        start_worker();
        // Comes after start_worker, because the insert needs the doctors table to be there, and
        // the administrator 0:0 named as creator is one of the seeded rows.
        QVERIFY(test_pg::exec(main_db, users()));
    }

    void cleanupTestCase()
    {
        // The worker goes before the user is reset, so the data layer, which checks current_user,
        // doesn't see it change while it may still be at work.
        w.reset();
        current_user.reset_to_nobody();
    }

    // ---- users: rights ------------------------------------------------------------

    void rights_table_data()
    {
        // The columns are the acting user, the login of the row acted on and the four expected
        // rights. password_only matters only where open is true.
        QTest::addColumn<doctor_info>("acting");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("password_only");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("add");

        // Here the arguments are id, src and role, with the key first. Role 0 is the
        // administrator, 1 a head doctor and 2 a doctor, so user(0, 2, 1) is the head doctor 0:2
        // and not the administrator.
        const doctor_info admin = user(0, 0, 0);
        const doctor_info zero2 = user(0, 2, 1);
        const doctor_info head = user(10, 1, 1);
        const doctor_info d1 = user(11, 1, 2);
        const doctor_info seeded = user(1, 0, 2);
        // acting user, row, open, only the password, delete, add
        QTest::newRow("administrator: a head doctor") << admin << "head" << true << false << true << true;
        QTest::newRow("administrator: another's doctor") << admin << "d1" << true << false << true << true;
        // A built-in user may open the own row but change nothing except the password, and not
        // even the administrator may delete it. The last row shows the same for the built-in
        // doctor.
        QTest::newRow("administrator: own built-in row") << admin << "admin" << true << true << false << true;
        QTest::newRow("administrator: built-in doctor") << admin << "doctor" << false << false << false << true;
        // The case that needs src in the comparison: 12:1 was made by 0:0 and the acting user is
        // 0:2. With ids alone, 0 equals 0 and the row would open.
        QTest::newRow("id 0 of station 2: the administrator's doctor")
            << zero2 << "d2" << false << false << false << true;
        QTest::newRow("id 0 of station 2: own row") << zero2 << "zero2" << true << false << false << true;
        QTest::newRow("head doctor: the doctor he made") << head << "d1" << true << false << true << true;
        QTest::newRow("head doctor: own row") << head << "head" << true << false << false << true;
        QTest::newRow("head doctor: another's doctor") << head << "d2" << false << false << false << true;
        QTest::newRow("head doctor: built-in row") << head << "doctor" << false << false << false << true;
        QTest::newRow("doctor: own row") << d1 << "d1" << true << false << false << false;
        QTest::newRow("doctor: her creator") << d1 << "head" << false << false << false << false;
        QTest::newRow("built-in doctor: own row") << seeded << "doctor" << true << true << false << false;
    }

    // The dialog offers exactly what the data layer then allows.
    void rights_table()
    {
        QFETCH(doctor_info, acting);
        QFETCH(QString, row);
        QFETCH(bool, open);
        QFETCH(bool, password_only);
        QFETCH(bool, remove);
        QFETCH(bool, add);
        // Neither the dialog's checks nor edit_doctor and delete_doctor are told who is acting.
        // Both sides go by this shared user, so it is set before either of them works.
        current_user.set(acting);

        database_settings dialog;
        wire(dialog, w->db);
        const AnswersReachFirst answers_first(*w);
        // Emitted directly, because prepare_form would also run the dialog modally and hold up the
        // test.
        emit dialog.filling_table_doctors();
        QVERIFY(w->settle());
        QVERIFY(select_user(dialog, row));
        QCOMPARE(dialog.check_edit_rights(), open);
        QCOMPARE(dialog.check_delete_rights(), remove);
        QCOMPARE(dialog.check_add_rights(), add);

        // An edit that changes the surname and the password.
        const QStringList before = stored_user(row);
        // A copy of the stored texts with two changes: a star after the surname and a new
        // password. Whichever of the two is found in the table afterwards shows how much of the
        // edit was let through.
        QStringList edit = before;
        edit[3] = before.at(3) + QStringLiteral("*");
        // The digest is made from the password and the login together, so it has to be computed
        // with the login of the edited row, not with that of the acting user.
        edit[8] = password_digest(QStringLiteral("новый"), row);
        const QStringList table_before = rows(main_db, doctors_table);
        // The recorded events pile up over the data rows; without clearing, at(0) below could be
        // the answer of an earlier case.
        w->events.clear();
        // Sent to the worker past the dialog, so the dialog's own check can't stand in for that of
        // the data layer. There is no table model to update, hence the null. The list is captured
        // by reference and must live until the worker has settled.
        w->request([&edit](database *db) { db->edit_doctor(nullptr, &edit); });
        QVERIFY(w->settle());
        QCOMPARE(w->of(QStringLiteral("doctor_edited")).size(), 1);
        // The first argument of the answer tells success. It has to equal the expected right to
        // open, so offer and permission are held to the same column.
        QCOMPARE(w->of(QStringLiteral("doctor_edited")).at(0).at(0).toBool(), open);
        const QStringList after = stored_user(row);
        if (!open) {
            QVERIFY2(w->names().contains(QStringLiteral("failed")), qPrintable(w->describe()));
            QCOMPARE(rows(main_db, doctors_table), table_before);
        } else {
            QCOMPARE(after.at(8), edit.at(8));
            // For the built-in users the edit counts as successful, yet the starred surname must
            // not be stored: the password is new and the surname is the old one.
            QCOMPARE(after.at(3), password_only ? before.at(3) : edit.at(3));
            // Key, role and creator stay.
            for (int column : {0, 1, 10, 11, 12})
                QCOMPARE(after.at(column), before.at(column));
            // Put back, so the next cases see the seeds.
            QVERIFY(test_pg::exec(main_db, {QStringLiteral("UPDATE doctors SET surname = '%1', password = '%2' WHERE "
                                                           "login = '%3'")
                                                .arg(before.at(3), before.at(8), row)}));
        }

        // A deletion that is not allowed is refused and changes nothing.
        if (!remove) {
            // Only forbidden deletions are tried. An allowed one would remove a row that the
            // following cases still act on.
            w->events.clear();
            const int id = before.at(0).toInt();
            const int src = before.at(1).toInt();
            w->request([id, src](database *db) { db->delete_doctor(nullptr, id, src); });
            QVERIFY(w->settle());
            QCOMPARE(w->of(QStringLiteral("doctor_deleted")).at(0).at(0).toBool(), false);
            // table_before was read ahead of the edit. For a row that could be opened this
            // comparison holds only because the surname and the password have been put back above.
            QCOMPARE(rows(main_db, doctors_table), table_before);
        }
    }

    void adding_is_checked_by_the_data_layer()
    {
        // A doctor's add and an add granting a role the user may not give.
        const QList<QPair<doctor_info, QString>> refused = {{user(11, 1, 2), QStringLiteral("doctor")},
                                                            {user(10, 1, 1), QStringLiteral("head doctor")},
                                                            {doctor_info::nobody(), QStringLiteral("doctor")}};
        // A doctor may add nobody, a head doctor may not create another head doctor, and without a
        // signed-in user nothing may be added.
        for (const auto &attempt : refused) {
            current_user.set(attempt.first);
            const QStringList before = rows(main_db, doctors_table);
            // The 13 texts follow the order of stored_user. The last two name the administrator
            // 0:0 as creator, which must not help: the decision rests on current_user and not on
            // what the list claims.
            QStringList data{QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("Имя"), QStringLiteral("Фам"),
                             QString(), QStringLiteral("gynecologist"), QStringLiteral("К"), QString(),
                             password_digest(QStringLiteral("p"), QStringLiteral("sneaky")), QStringLiteral("sneaky"),
                             attempt.second, QStringLiteral("0"), QStringLiteral("0")};
            w->events.clear();
            w->request([&data](database *db) { db->add_doctor(nullptr, &data); });
            QVERIFY(w->settle());
            QCOMPARE(w->of(QStringLiteral("doctor_added")).at(0).at(0).toBool(), false);
            QCOMPARE(rows(main_db, doctors_table), before);
        }
    }

    // ---- users: add, new password, sign-in ------------------------------------------

    void administrator_adds_a_doctor_who_signs_in()
    {
        // Takes the place of message boxes: it keeps each message for the checks and returns its
        // answer member to questions, so no box waits for a click. It is declared first and so
        // covers the whole test.
        RecordingPresenter presenter;
        current_user.set(user(0, 0, 0, QStringLiteral("Admin")));
        database_settings dialog;
        wire(dialog, w->db);
        const AnswersReachFirst answers_first(*w);
        emit dialog.filling_table_doctors();
        QVERIFY(w->settle());

        // The editor belongs to the dialog. It is opened with show and not as a modal run, which
        // lets the test fill it in and click straight from its own body.
        add_user *editor = dialog.user_editor();
        editor->prepare_add_form();
        child<QLineEdit>(*editor, "editSurname")->setText(QStringLiteral("Иванова"));
        child<QLineEdit>(*editor, "editName")->setText(QStringLiteral("Ирина"));
        child<QLineEdit>(*editor, "editInstitution")->setText(QStringLiteral("Клиника №2"));
        child<QLineEdit>(*editor, "editLogin")->setText(QStringLiteral("ivanova"));
        child<QLineEdit>(*editor, "editPassword")->setText(QStringLiteral("Пароль-1"));
        editor->show();
        QTest::mouseClick(child<QPushButton>(*editor, "buttonAddUser"), Qt::LeftButton);
        // One settle covers the way from the click through adding_doctor to the worker, and back
        // through add_doctor_result, which closes and empties the editor.
        QVERIFY(w->settle());
        // The creator 0|0 is the acting administrator, and the role is the one the editor offers
        // by default. The id is left out of the comparison because the database assigns it.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT concat_ws('|', src, surname, password, role, id_master, "
                                                "src_master) FROM doctors WHERE login = 'ivanova'")),
                 QStringLiteral("1|Иванова|%1|doctor|0|0")
                     .arg(password_digest(QStringLiteral("Пароль-1"), QStringLiteral("ivanova"))));
        // Stored: the editor is closed and empty again, the new row current.
        QVERIFY(!editor->isVisible());
        QVERIFY(child<QLineEdit>(*editor, "editSurname")->text().isEmpty());
        QTableView *table = child<QTableView>(dialog, "table_users");
        QCOMPARE(table->currentIndex().row(), table->model()->rowCount() - 1);

        // Her profile opened, the box ticked, a new password.
        QVERIFY(select_user(dialog, QStringLiteral("ivanova")));
        bool edited_in_modal_run = false;
        // Opening a profile first asks for the data of its creator, and the answer starts the
        // editor's modal run. The function is therefore registered on that answer, before
        // slot_edit_record sends the request.
        in_run_after(w->db, &database::get_doctor_data_result, editor, [&] {
            edited_in_modal_run = editor->isVisible();
            QCOMPARE(child<QLabel>(*editor, "labelLogin")->isVisible(), false);
            // The password field stays locked until the box is ticked, so a profile can be saved
            // without touching the password. The lock is checked on both sides of the tick.
            QVERIFY(!child<QLineEdit>(*editor, "editPassword")->isEnabled());
            child<QCheckBox>(*editor, "checkBoxLogPass")->setChecked(true);
            QVERIFY(child<QLineEdit>(*editor, "editPassword")->isEnabled());
            child<QLineEdit>(*editor, "editPassword")->setText(QStringLiteral("Второй-пароль"));
            // This click also ends the modal run: the editor closes when the worker reports the
            // edit as stored.
            QTest::mouseClick(child<QPushButton>(*editor, "buttonAddUser"), Qt::LeftButton);
        });
        QTimer::singleShot(20000, editor, &QDialog::reject); // never hangs the suite
        dialog.slot_edit_record();
        QVERIFY(w->settle());
        QVERIFY(edited_in_modal_run);
        QVERIFY(!editor->isVisible());
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT password FROM doctors WHERE login = 'ivanova'")),
                 password_digest(QStringLiteral("Второй-пароль"), QStringLiteral("ivanova")));

        // She signs in through the login dialog with the new password.
        authorization login;
        // The login dialog wants a database before it verifies a user. The worker is connected
        // already, so the request is looped straight back to the slot that reports success.
        QVERIFY(connect(&login, &authorization::initialize_database, &login, &authorization::on_database_connected));
        QVERIFY(connect(&login, &authorization::verify_user, w->db, &database::on_verify_user));
        QVERIFY(connect(w->db, &database::user_verified, &login, &authorization::on_user_verified));
        child<QComboBox>(login, "loginComboBox")->setEditText(QStringLiteral("ivanova"));
        child<QLineEdit>(login, "editPassword")->setText(QStringLiteral("Второй-пароль"));
        login.on_buttonAuthorization_clicked();
        QVERIFY(w->settle());
        // Covers the whole test so far: adding, editing and signing in must not have produced a
        // message. value(0) gives an empty message for an empty list, where at(0) would need an
        // entry.
        QVERIFY2(presenter.messages.isEmpty(), qPrintable(presenter.messages.value(0).text));
        const doctor_info signed_in = current_user.get();
        QCOMPARE(signed_in.surname, QStringLiteral("Иванова"));
        // The role was stored as the text 'doctor' and comes back as the number 2, the form in
        // which the rights are compared.
        QCOMPARE(signed_in.role, 2);

        // As that doctor she may not add users.
        bool checked = false;
        when_modal(dialog, [&] {
            checked = true;
            QVERIFY(!child<QPushButton>(dialog, "buttonAddUser")->isEnabled());
        });
        // The same dialog, now under the new user: prepare_form has to work out the rights again
        // and not keep those of the administrator. It returns when when_modal has rejected the
        // dialog, so checked is final on the next line.
        dialog.prepare_form();
        QVERIFY(checked);
    }

    // ---- users: deletion ------------------------------------------------------------------

    void built_in_rows_cannot_be_deleted()
    {
        current_user.set(user(0, 0, 0));
        database_settings dialog;
        wire(dialog, w->db);
        const AnswersReachFirst answers_first(*w);
        emit dialog.filling_table_doctors();
        QVERIFY(w->settle());
        QTableView *table = child<QTableView>(dialog, "table_users");
        const int shown = table->model()->rowCount();
        const QStringList before = rows(main_db, doctors_table);
        // Counting the records is the first step of a deletion. No count requested means that the
        // dialog stopped before asking the user or the data layer for anything.
        QSignalSpy counting(&dialog, &database_settings::counting_user_records);

        for (const QString &login : {QStringLiteral("admin"), QStringLiteral("doctor")}) {
            QVERIFY(select_user(dialog, login));
            QVERIFY(!dialog.check_delete_rights());
            dialog.slot_delete_record();
            QCOMPARE(counting.count(), 0);
        }
        // Asked all the same, the data layer refuses; the table shown keeps
        // its rows.
        auto *model = qobject_cast<QSortFilterProxyModel *>(table->model());
        // The table shows a proxy, while the data layer works on the model beneath it, so the
        // source model is what goes with the request. The numbers 1, 0 are id and src of the
        // built-in doctor.
        emit dialog.deleting_doctor(qobject_cast<DoctorSqlTableModel *>(model->sourceModel()), 1, 0);
        QVERIFY(w->settle());
        QCOMPARE(rows(main_db, doctors_table), before);
        // A refused deletion must not take the row out of the shown model either; the next line
        // makes sure that it is still this very row which is there.
        QCOMPARE(table->model()->rowCount(), shown);
        QVERIFY(select_user(dialog, QStringLiteral("doctor")));
    }

    void deletion_tells_what_goes_with_the_user()
    {
        // Inserted here and not in initTestCase, as no other test needs these records and the
        // deletion below removes them again.
        QVERIFY(test_pg::exec(main_db, records_of_d1()));
        RecordingPresenter presenter;
        current_user.set(user(0, 0, 0));
        database_settings dialog;
        wire(dialog, w->db);
        const AnswersReachFirst answers_first(*w);
        emit dialog.filling_table_doctors();
        QVERIFY(w->settle());

        // "Нет" deletes nothing.
        presenter.answer = QMessageBox::No;
        QVERIFY(select_user(dialog, QStringLiteral("d1")));
        // Starts a chain: the dialog asks for the count, user_records_counted brings it back, the
        // question is put with the numbers, and only a yes sends deleting_doctor.
        dialog.slot_delete_record();
        QVERIFY(w->settle());
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.at(0).title, QStringLiteral("Удаление пользователя"));
        QCOMPARE(presenter.messages.at(0).text,
                 QStringLiteral("Вы уверены, что хотите удалить пользователя?\n\nВместе с пользователем будут удалены "
                                "пациенты (2), исследования (1) и снимки (3)."));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM doctors WHERE login = 'd1'")), QStringLiteral("1"));

        // "Да" deletes her and, by the schema, what was counted.
        presenter.answer = QMessageBox::Yes;
        // The refusal left d1 as the current row, so the deletion is started again without
        // selecting her.
        dialog.slot_delete_record();
        // The count, then the deletion it leads to.
        QVERIFY(w->settle());
        QVERIFY(w->settle());
        QCOMPARE(presenter.messages.size(), 2);
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM doctors WHERE login = 'd1'")), QStringLiteral("0"));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM patients WHERE id IN (500, 501)")),
                 QStringLiteral("0"));
        // Pictures 800 and 801 were taken by doctor 12, but they go with the study of a deleted
        // patient. The numbers in the question thus count what the deletion reaches, not only what
        // carries the user's key.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM pictures WHERE id IN (800, 801, 802)")),
                 QStringLiteral("0"));
        QVERIFY(!select_user(dialog, QStringLiteral("d1")));

        // A user without records gets the plain question.
        QVERIFY(select_user(dialog, QStringLiteral("d2")));
        // d2 was the doctor of study 700 and two of its pictures, and she has no records now only
        // because they went with d1. This check therefore has to follow the deletion above. The
        // answer no keeps her row.
        presenter.answer = QMessageBox::No;
        dialog.slot_delete_record();
        QVERIFY(w->settle());
        QCOMPARE(presenter.messages.last().text, QStringLiteral("Вы уверены, что хотите удалить пользователя?"));
    }

    // ---- patients -------------------------------------------------------------------------

    void patient_editor_saves_through_the_data_layer()
    {
        RecordingPresenter presenter;
        current_user.set(user(10, 1, 1));
        PatientsTableModel *model = nullptr;
        // A temporary connection catches the model in the worker's answer and is cut right
        // afterwards, so a later refill can't replace the pointer that the lambdas below use.
        QMetaObject::Connection taken = connect(w->db, &database::table_patients_filled, this,
                                                [&model](bool, PatientsTableModel *m) { model = m; });
        w->request([](database *db) { db->fill_table_patients(); });
        QVERIFY(w->settle());
        disconnect(taken);
        // The receiver owns a delivered model. Held from here on, it outlives the editor, which is
        // declared later and so destroyed earlier.
        std::unique_ptr<PatientsTableModel> held(model);
        QVERIFY(model);

        add_patient editor;
        // The main window's part: the list goes to the data layer with the model.
        QVERIFY(connect(&editor, &add_patient::send_data_to_add_patient, this, [&](QStringList data) {
            w->request([model, data](database *db) { db->add_patient(model, data); });
        }));
        QVERIFY(connect(&editor, &add_patient::send_data_to_edit_patient, this, [&](QStringList data) {
            // The key 900:1 is fixed here in advance; it fits because the sequence is set below so
            // that the next patient gets id 900.
            w->request([model, data](database *db) { db->edit_patient(model, 900, 1, data); });
        }));
        QVERIFY(connect(w->db, &database::add_patient_succeed, &editor, &add_patient::on_patient_saved));
        QVERIFY(connect(w->db, &database::edit_patient_succeed, &editor, &add_patient::on_patient_saved));
        using doctor_data = bool (database::*)(int, int, database::TargetName);
        QVERIFY(connect(&editor, &add_patient::getting_doctor_info, w->db, static_cast<doctor_data>(&database::get_doctor_data)));
        QVERIFY(connect(w->db, &database::get_doctor_data_result, &editor, &add_patient::on_get_doctor_info));

        // setval marks 899 as used, so the next value the sequence gives out is 900.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("SELECT setval('patients_id_seq', 899)")}));
        editor.prepare_add_form();
        editor.show();
        child<QLineEdit>(editor, "editSurname")->setText(QStringLiteral("Новикова"));
        child<QLineEdit>(editor, "editName")->setText(QStringLiteral("Нина"));
        child<QComboBox>(editor, "comboBoxGender")->setCurrentIndex(1);
        child<QDateEdit>(editor, "editBirth")->setDate(QDate(1985, 3, 9));
        // Typed key by key, not set as text, so that the field's own formatting takes part:
        // 9161234567 is stored as 8(916)123-45-67.
        QTest::keyClicks(child<QLineEdit>(editor, "editPhone"), QStringLiteral("9161234567"));
        QTest::mouseClick(child<QPushButton>(editor, "buttonAddPatient"), Qt::LeftButton);
        // Open until the data layer confirms.
        QVERIFY(editor.isVisible());
        QVERIFY(w->settle());
        QVERIFY(!editor.isVisible());
        QVERIFY(child<QLineEdit>(editor, "editSurname")->text().isEmpty());
        // Index 1 of the gender box is stored as male, and the creator 10|1 is the acting head
        // doctor, whom the test never enters in the form.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT concat_ws('|', id, src, surname, sex, birth, phone, id_doctor, "
                                                "src_doctor) FROM patients WHERE surname = 'Новикова'")),
                 QStringLiteral("900|1|Новикова|male|1985-03-09|8(916)123-45-67|10|1"));

        // Edited by another user: the creator stays.
        current_user.set(user(0, 0, 0));
        // The model was filled before the patient existed. Finding the row shows that add_patient
        // has updated the model it was given.
        const int row = model->find_row(900, 1);
        QVERIFY(row >= 0);
        editor.prepare_edit_form(model->record(row));
        QCOMPARE(child<QLineEdit>(editor, "editSurname")->text(), QStringLiteral("Новикова"));
        QCOMPARE(child<QComboBox>(editor, "comboBoxGender")->currentIndex(), 1);
        QCOMPARE(child<QDateEdit>(editor, "editBirth")->date(), QDate(1985, 3, 9));
        editor.show();
        // Lets the creator lookup sent by prepare_edit_form come back; until then the label shows
        // a placeholder.
        QVERIFY(w->settle());
        QCOMPARE(child<ElidedLabel>(editor, "labelMasterName")->text(),
                 QStringLiteral("Запись добавил: Главная Г. , ID: 10 SRC: 1 "));
        child<QLineEdit>(editor, "editSurname")->setText(QStringLiteral("Новикова-Петрова"));
        QTest::mouseClick(child<QPushButton>(editor, "buttonAddPatient"), Qt::LeftButton);
        QVERIFY(w->settle());
        QVERIFY(!editor.isVisible());
        // The administrator 0:0 has saved this edit, yet the creator columns still read 10|1.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT concat_ws('|', surname, id_doctor, src_doctor) FROM patients "
                                                "WHERE id = 900")),
                 QStringLiteral("Новикова-Петрова|10|1"));

        // A refused save keeps the editor open with what was typed.
        editor.prepare_edit_form(model->record(model->find_row(900, 1)));
        editor.show();
        QVERIFY(w->settle());
        child<QLineEdit>(editor, "editSurname")->setText(QStringLiteral("Без изменений"));
        QVERIFY(test_pg::exec(main_db, {QStringLiteral(
                                           "CREATE OR REPLACE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE "
                                           "EXCEPTION 'отказано'; END $$ LANGUAGE plpgsql"),
                                       QStringLiteral("CREATE TRIGGER refuse_add BEFORE INSERT ON patients FOR EACH ROW "
                                                      "EXECUTE FUNCTION refuse()")}));
        // The trigger refuses inserts only, so the failing save has to be an add. This call also
        // turns the open editor from edit to add mode; the surname typed a moment ago is never
        // sent.
        editor.prepare_add_form();
        child<QLineEdit>(editor, "editSurname")->setText(QStringLiteral("Отказ"));
        child<QLineEdit>(editor, "editName")->setText(QStringLiteral("Ольга"));
        w->events.clear();
        QTest::mouseClick(child<QPushButton>(editor, "buttonAddPatient"), Qt::LeftButton);
        QVERIFY(w->settle());
        // The trigger goes before the checks. A failing check leaves the test at once, and the
        // trigger would then refuse patients for the rest of the run.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER refuse_add ON patients")}));
        QVERIFY2(w->names().contains(QStringLiteral("failed")), qPrintable(w->describe()));
        QVERIFY(editor.isVisible());
        QCOMPARE(child<QLineEdit>(editor, "editSurname")->text(), QStringLiteral("Отказ"));
        editor.close();
    }

    // ---- atlas --------------------------------------------------------------------------

    void atlas_records_from_every_source()
    {
        RecordingPresenter presenter;
        current_user.set(user(0, 0, 0));
        QTemporaryDir dir;
        // The size of 64 by 48 is what identifies the picture when it is read back from the
        // database.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        const QString file = dir.filePath(QStringLiteral("red.png"));
        QVERIFY(picture.save(file));

        // The gallery: one picture on disk; the patient's pictures: none of
        // the chosen study.
        QStandardItemModel gallery;
        QStandardItemModel patient;
        auto *item = new DataPreviewItem(QStringLiteral("red"), QDateTime::currentDateTime(), media_picture, false);
        // The item carries the path to the full picture beside the small icon. appendRow gives it
        // to the model, which deletes it.
        item->file_path = file;
        item->setData(QIcon(QPixmap::fromImage(picture)), Qt::DecorationRole);
        gallery.appendRow(item);

        // Declared after both models, so the editor that looks at them is destroyed before them.
        add_atlas_record editor;
        editor.set_recent_media_source(&gallery);
        editor.set_patient_media_source(&patient);
        // Replaces the file dialog by a function that returns the path, since a real one would
        // wait for a person.
        editor.set_file_chooser([file] { return file; });
        QVERIFY(connect(&editor, &add_atlas_record::adding_atlas_record, w->db, &database::add_atlas_record));
        QVERIFY(connect(w->db, &database::add_atlas_record_succeed, &editor, &add_atlas_record::on_add_atlas_record_succeed));
        QVERIFY(connect(&editor, &add_atlas_record::editting_atlas_record, w->db, &database::edit_atlas_record));
        QVERIFY(connect(w->db, &database::edit_atlas_record_succeed, &editor, &add_atlas_record::on_edit_atlas_record_succeed));
        using illustration = bool (database::*)(int, int, int, QList<QVariant> *, database::TargetName);
        QVERIFY(connect(&editor, &add_atlas_record::getting_illustration_atlas, w->db,
                        static_cast<illustration>(&database::get_illustration_atlas)));
        QVERIFY(connect(w->db, &database::illustration_atlas_get_succeed, &editor,
                        &add_atlas_record::on_get_illustration_atlas_succeed));
        QSignalSpy added(&editor, &add_atlas_record::send_data_to_add_record_atlas);
        QLabel *message = child<QLabel>(editor, "labelMessage");
        QTreeView *list = child<QTreeView>(editor, "treeGalleryMedia");
        QGraphicsView *view = child<QGraphicsView>(editor, "viewImage");

        // The common part of both sources: open the form, enter a diagnosis, let choose pick the
        // picture, save. The diagnosis differs in each call and serves as the key by which the
        // record is found later.
        const auto add = [&](const QString &diagnosis, std::function<void()> choose) {
            editor.prepare_add_form(false);
            editor.show();
            child<QLineEdit>(editor, "editDiagnosis")->setText(diagnosis);
            choose();
            // The picture is shown once the panel has opened or closed.
            QTRY_VERIFY_WITH_TIMEOUT(!view->scene()->items().isEmpty(), 10000);
            // Clicked only when the picture is in the view. A record may also be stored without
            // one, so a click that came too early would not be refused but would save an
            // incomplete record.
            QTest::mouseClick(child<QPushButton>(editor, "buttonAddRecord"), Qt::LeftButton);
            QVERIFY(w->settle());
            QVERIFY(!editor.isVisible());
        };
        add(QStringLiteral("Из файла"), [&] { editor.on_action_addImageFromFile_triggered(); });
        // No entry of the list is clicked: with the gallery open the picture has to appear by
        // itself. List and message exclude each other here.
        add(QStringLiteral("Из галереи"), [&] {
            editor.on_action_addImageFromGallery_triggered();
            QVERIFY(list->isVisibleTo(&editor));
            QVERIFY(!message->isVisibleTo(&editor));
        });
        QCOMPARE(added.count(), 2);
        for (const QString &diagnosis : {QStringLiteral("Из файла"), QStringLiteral("Из галереи")}) {
            const QString stored = scalar(atlas_db, QStringLiteral("SELECT encode(picture, 'hex') FROM atlas WHERE "
                                                                   "diagnosis_name = '%1'")
                                                        .arg(diagnosis));
            // The bytes come as hex text because scalar returns a string. The PNG on disk must
            // have been stored as JPEG, which is lossy, so the sizes are compared and not the
            // pixels.
            const QImage back = QImage::fromData(QByteArray::fromHex(stored.toLatin1()), "JPEG");
            QVERIFY2(!back.isNull(), qPrintable(diagnosis + QLatin1Char(' ') + stored.left(40)));
            QCOMPARE(back.size(), picture.size());
        }

        // The study source: without a study, and with a study without pictures.
        editor.prepare_add_form(false);
        editor.show();
        editor.on_action_addImageFromAct_triggered();
        QCOMPARE(message->text(), QStringLiteral("Укажите исследование на вкладке \"Пациенты\""));
        QVERIFY(!list->isVisibleTo(&editor));
        // Filter 5, 1 names a study by id and src. The form is then prepared with true, and the
        // message changes from "name a study" to "this study has no pictures".
        editor.set_act_id_media_filter(5, 1);
        editor.prepare_add_form(true);
        editor.on_action_addImageFromAct_triggered();
        QCOMPARE(message->text(), QStringLiteral("Изображения для указанного исследования отсутствуют"));
        // A picture of that study: listed and sent.
        auto *studied = new DataPreviewItem(QStringLiteral("study"), QDateTime::currentDateTime(), media_picture, false);
        // The key 5:1 matches the filter set above, which is what lets this item through. It is
        // added to the model the editor already has, so a new choice of source must look at the
        // current rows.
        studied->file_path = file;
        studied->act_id = 5;
        studied->act_src = 1;
        studied->setData(QIcon(QPixmap::fromImage(picture)), Qt::DecorationRole);
        patient.appendRow(studied);
        editor.prepare_add_form(true);
        child<QLineEdit>(editor, "editDiagnosis")->setText(QStringLiteral("Из исследования"));
        editor.on_action_addImageFromAct_triggered();
        QVERIFY(list->isVisibleTo(&editor));
        QTRY_VERIFY_WITH_TIMEOUT(!view->scene()->items().isEmpty(), 10000);
        QTest::mouseClick(child<QPushButton>(editor, "buttonAddRecord"), Qt::LeftButton);
        QVERIFY(w->settle());
        QCOMPARE(added.count(), 3);
        QVERIFY(scalar(atlas_db, QStringLiteral("SELECT octet_length(picture) FROM atlas WHERE diagnosis_name = "
                                                "'Из исследования'"))
                    .toInt() > 0);
        // An empty gallery.
        gallery.clear();
        // The gallery model is still set but has no rows now; the form is prepared again, and the
        // source has to answer with a message in place of a list.
        editor.prepare_add_form(false);
        editor.show();
        editor.on_action_addImageFromGallery_triggered();
        QCOMPARE(message->text(), QStringLiteral("Изображения в галерее отсутствуют"));
        editor.close();

        // A record without a picture, then a text-only edit of it and of one
        // with a picture: neither picture column changes.
        editor.prepare_add_form(false);
        child<QLineEdit>(editor, "editDiagnosis")->setText(QStringLiteral("Без снимка"));
        editor.show();
        QTest::mouseClick(child<QPushButton>(editor, "buttonAddRecord"), Qt::LeftButton);
        QVERIFY(w->settle());
        for (const QString &diagnosis : {QStringLiteral("Без снимка"), QStringLiteral("Из файла")}) {
            const QString where = QStringLiteral("diagnosis_name = '%1'").arg(diagnosis);
            // Taken before the edit and compared after it. For the record without a picture both
            // readings must be "none", for the other one the same hash.
            const QString hash = sha(atlas_db, where);
            const QStringList key = scalar(atlas_db, QStringLiteral("SELECT id || '|' || src || '|' || "
                                                                    "coalesce(atlas_number, 0) FROM atlas WHERE ") +
                                                         where)
                                        .split(QLatin1Char('|'));
            // Built by hand with only the columns 0, 1 and 4 set: id, src and atlas number. The
            // diagnosis stays empty, so the text the editor shows later can have come only from
            // the data layer's answer.
            QSqlRecord row;
            for (const QString name : {"id", "src", "index", "diagnosis", "atlas_number"})
                row.append(QSqlField(name, QVariant::Int));
            row.setValue(0, key.at(0).toInt());
            row.setValue(1, key.at(1).toInt());
            row.setValue(4, key.at(2).toInt());
            bool ran = false;
            // The editor opens when the record has been read, so the checks and the click are tied
            // to that answer. Saving the edit closes the editor and ends the run.
            in_run_after(w->db, &database::illustration_atlas_get_succeed, &editor, [&] {
                ran = editor.isVisible();
                QCOMPARE(child<QLineEdit>(editor, "editDiagnosis")->text(), diagnosis);
                child<QTextEdit>(editor, "editNote")->setPlainText(QStringLiteral("новое описание"));
                QTest::mouseClick(child<QPushButton>(editor, "buttonAddRecord"), Qt::LeftButton);
            });
            // A way out if the save never closes the editor: after 20 seconds the run is ended,
            // and the checks that follow report the failure.
            QTimer::singleShot(20000, &editor, &QDialog::reject);
            editor.prepare_edit_form(row, false);
            QVERIFY(w->settle());
            QVERIFY(ran);
            QVERIFY(!editor.isVisible());
            QCOMPARE(scalar(atlas_db, QStringLiteral("SELECT description FROM atlas WHERE ") + where),
                     QStringLiteral("новое описание"));
            QCOMPARE(sha(atlas_db, where), hash);
        }
        // No placeholder was stored for the record without a picture.
        QCOMPARE(scalar(atlas_db, QStringLiteral("SELECT coalesce(octet_length(picture), 0) FROM atlas WHERE "
                                                 "diagnosis_name = 'Без снимка'")),
                 QStringLiteral("0"));
    }

    // ---- compression level -----------------------------------------------------------------

    void compression_level_reaches_the_picture_store()
    {
        current_user.set(user(0, 0, 0));
        database_settings dialog;
        QComboBox *level = child<QComboBox>(dialog, "comboBoxCompressionLevel");
        QImage picture(400, 300, QImage::Format_RGB32);
        // The pixels vary from one to the next, so there is something for the levels to differ on;
        // a plain area would compress well at either.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 7));
        QList<int> sizes;
        for (int index : {0, 4}) {
            level->setCurrentIndex(index);
            // save_img is not told a level. The dialog's choice reaches it through this global, so
            // the box index and the global have to agree before the picture is sent.
            QCOMPARE(current_compression_level, index);
            DataPreviewItem item(QStringLiteral("level"), QDateTime::currentDateTime(), media_picture, true);
            QImage icon = picture.scaled(150, 150, Qt::KeepAspectRatio);
            // Item, picture and icon are captured by reference and live only for this pass, so the
            // worker has to settle before the pass ends.
            w->request([&item, &picture, &icon](database *db) { db->save_img(&item, &picture, &icon, QStringLiteral("PNG")); });
            QVERIFY(w->settle());
            // The data layer writes the new key into the item; a non-negative id shows that the
            // picture was stored and lets the next query find it.
            QVERIFY(item.id >= 0);
            sizes << scalar(main_db, QStringLiteral("SELECT octet_length(p_1) FROM pictures WHERE id = %1 AND src = %2")
                                         .arg(item.id)
                                         .arg(item.src))
                         .toInt();
        }
        // sizes.at(0) belongs to index 0 and sizes.at(1) to index 4: the same picture must take
        // fewer bytes at the higher index.
        QVERIFY2(sizes.at(1) < sizes.at(0), qPrintable(QStringLiteral("%1 %2").arg(sizes.at(0)).arg(sizes.at(1))));
        // The level is a global that outlives the dialog, so it is set back for the test that
        // follows.
        current_compression_level = 0;
    }

    // ---- server mode -----------------------------------------------------------------------

    void server_mode_asks_the_server_before_adding()
    {
        // The old worker is let go first, since it uses the database that start_clean is about to
        // reset. The settings are then written before start_worker, so the new worker finds server
        // mode, node and company when it initializes.
        w.reset();
        worker_harness::start_clean(main_db);
        QVERIFY(central_server::create());
        set_main(QStringLiteral("application_mode"), QStringLiteral("server"));
        set_main(QStringLiteral("node_id"), 7);
        set_installation(QStringLiteral("company_id"), central_server::company_id());
        start_worker();

        current_user.set(user(0, 0, 0));
        database_settings dialog;
        wire(dialog, w->db);
        const AnswersReachFirst answers_first(*w);
        QSignalSpy checks(&dialog, &database_settings::checking_server_connection);
        bool ran = false;
        // In server mode the dialog opens on the server's answer, not in prepare_form, so the
        // checks wait for that answer and then for the run it starts.
        in_run_after(w->db, &database::server_connection_checked, &dialog, [&] {
            ran = dialog.isVisible();
            QVERIFY(child<QPushButton>(dialog, "buttonAddUser")->isEnabled());
            // Only the beginning of the status is compared; what follows depends on the state of
            // the node.
            QVERIFY(child<QLabel>(dialog, "labelNodeStatus")->text().startsWith(QStringLiteral("Статус узла: ")));
            dialog.reject();
        });
        QTimer::singleShot(20000, &dialog, &QDialog::reject);
        // Returns before the dialog is open. The settle on the next line lets the answer in, and
        // the run takes place while it waits.
        dialog.prepare_form();
        QVERIFY(w->settle());
        QCOMPARE(checks.count(), 1);
        QVERIFY(ran);
    }
};

// Each of the two test sources has its own main, so they are built as separate programs.
QTEST_MAIN(TestRecordsEditing)
#include "test_records_editing.moc"
