// Who sees what, and the request paths beside the main ones, against the
// suite's PostgreSQL cluster: a non-administrator's gallery, patient
// pictures and study list (built-in rows, his own, those of the users he is
// master of); the gallery's deletion, which takes only what the user may
// change; the list of a patient's studies; failing statements of the
// fills, descriptions, video previews and of statements the server refuses
// to prepare, each reported (or refused) with its own text;
// and a stored picture removed in the study window.

#include "media_test_support.h"
#include "studies_table_model.h"

#include <QIcon>
#include <QStandardItemModel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace media_test;

namespace {

// Doctors of station 1: me (10), the user I made (11), a stranger (12);
// doctor 10 of station 2 is someone else with my number, and 13 was made by
// him. Patient (5, 1) has a study by each of them and a built-in one of
// station 0 made by the stranger; each study holds one picture of its
// doctor, the built-in study's picture (of station 0) too. Every doctor also
// has a video, the administrator as well.
QStringList circle_rows()
{
    // The icon travels as hex text and is decoded by the server in each insert. The patient test
    // later checks that the filled roots have a usable icon.
    const QString icon = icon_hex(Qt::green);
    // The order of the statements matters: the doctors and the patient come first, then for each
    // study its contents, the study itself and its picture, so the ids named by a study or picture
    // are in place before it.
    QStringList sql = {
        QStringLiteral("INSERT INTO doctors (id, src, name, surname, profession, institution, password, login, role, "
                       "id_master, src_master) VALUES "
                       "(10, 1, 'me', 'me', 'gynecologist', 'i', 'x', 'me', 'doctor', 0, 0), "
                       "(11, 1, 'mine', 'mine', 'gynecologist', 'i', 'x', 'mine', 'doctor', 10, 1), "
                       "(12, 1, 'stranger', 's', 'gynecologist', 'i', 'x', 'stranger', 'doctor', 0, 0), "
                       "(10, 2, 'namesake', 'n', 'gynecologist', 'i', 'x', 'namesake', 'doctor', 0, 0), "
                       "(13, 2, 'his', 'h', 'gynecologist', 'i', 'x', 'his', 'doctor', 10, 2)"),
        QStringLiteral("INSERT INTO patients (id, src, name, surname, sex, birth) VALUES (5, 1, 'p', 'p', 'female', "
                       "'1990-01-01')"),
    };
    // One visible or hidden owner per entry. The name goes into the study's diagnosis and into the
    // texts of its picture and video, so a test can read from any text whose row it sees.
    struct study
    {
        int id;
        int src;
        int doctor;
        int doctor_src;
        QString name;
    };
    // Doctors (10, 1) and (10, 2) share their number, so a comparison by id alone would let the
    // namesake's rows through. The last study is of station 0 but belongs to the stranger, which
    // separates being built in from being one's own.
    const QList<study> studies = {{1, 1, 10, 1, "me"},      {2, 1, 11, 1, "mine"}, {3, 1, 12, 1, "stranger"},
                                  {4, 1, 10, 2, "namesake"}, {5, 1, 13, 2, "his"},  {9, 0, 12, 1, "builtin"}};
    // The contents get the id 100 + id, so study 1 owns contents 101, and both share the station.
    // Picture times are built as 10:0 followed by the id, which needs ids of one digit; they run
    // from 10:01 to 10:09 and set the order that the gallery test expects.
    for (const study &s : studies) {
        sql << QStringLiteral("INSERT INTO act_contents (id, src, menstruation_date, cervix_form, cervix_state, "
                              "colposcopy_class, colposcopy_junction) VALUES (%1, %2, '2026-11-30', 'conical', "
                              "'not hypertrophied', 'unsatisfactory', 'non-visible')")
                   .arg(100 + s.id)
                   .arg(s.src)
            << QStringLiteral("INSERT INTO acts (id, src, incoming_diagnosis, id_type, id_patient, src_patient, "
                              "id_doctor, src_doctor, id_contents, src_contents, date) VALUES (%1, %2, '%3', 1, 5, 1, "
                              "%4, %5, %6, %2, '2026-12-13')")
                   .arg(s.id)
                   .arg(s.src)
                   .arg(s.name)
                   .arg(s.doctor)
                   .arg(s.doctor_src)
                   .arg(100 + s.id)
            << QStringLiteral("INSERT INTO pictures (id, src, id_serie, date_time, name, id_act, src_act, p_1, "
                              "parts_count, icon, id_doctor, src_doctor) VALUES (%1, %2, 3, '2026-12-13 10:0%1', "
                              "'picture %3', %1, %2, '\\x00', 1, decode('%4', 'hex'), %5, %6)")
                   .arg(s.id)
                   .arg(s.src)
                   .arg(s.name, icon)
                   .arg(s.doctor)
                   .arg(s.doctor_src)
            << QStringLiteral("INSERT INTO video_previews (id, name, icon, filepath, id_doctor, src_doctor) VALUES "
                              "(%1, 'video %2', decode('%3', 'hex'), '/v', %4, %5)")
                   .arg(s.id)
                   .arg(s.name, icon)
                   .arg(s.doctor)
                   .arg(s.doctor_src);
    }
    // Id 20 is above the other videos, and the gallery test expects this one first among them.
    sql << QStringLiteral("INSERT INTO video_previews (id, name, icon, filepath, id_doctor, src_doctor) VALUES "
                          "(20, 'video admin', decode('%1', 'hex'), '/v', 0, 0)")
               .arg(icon);
    return sql;
}

// Replaces the global user that the requests are judged by. Role 0 is the administrator, 1 a head
// doctor and 2 a doctor, as the test rows call them. The setting lasts until the next call, which
// init makes before each test row.
void log_in(int id, int src, int role)
{
    doctor_info user;
    user.id = id;
    user.src = src;
    user.role = role;
    current_user.set(user);
}

// Texts of the top rows and of their children, sorted.
QStringList texts(const QStandardItemModel &model)
{
    // Each root is followed by its own children, in model order. The two blanks before a child
    // keep it apart from a root with the same text and show the nesting in a failure message.
    QStringList result;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QStandardItem *top = model.item(r);
        result << top->text();
        for (int k = 0; k < top->rowCount(); ++k)
            result << QStringLiteral("  ") + top->child(k)->text();
    }
    return result;
}

// Takes the list by value, so sorting leaves the caller's list as it was.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// All tests share one worker, whose database requests are run by run() and whose signals are
// recorded as named events, and one set of rows inserted at the start. The slots run in the order
// written here. The test that saves study 1 changes those rows and therefore has to stay behind
// the visibility tests, which expect "picture me" to exist.
class TestMediaVisibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<worker_harness::Worker> w;

    // Gives the text of the n-th recorded failure, counted from 0. With fewer failures it returns
    // an empty string, so a missing report shows as a failed comparison and not as an access
    // beyond the list.
    QString failure_text(int n = 0) const
    {
        const QList<QVariantList> failed = w->of(QStringLiteral("failed"));
        return n < failed.size() ? failed.at(n).value(1).toString() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        REQUIRE_TEST_PG();
        w = start_worker();
        QVERIFY(w->db->is_connected());
        // Each signal is recorded under a short name, and the tests compare the whole sequence of
        // names. A signal that should not have come, such as an update reported after a failure,
        // thus fails a test as surely as a missing one.
        w->record(&database::recent_media_data_filled, QStringLiteral("recent_filled"));
        w->record(&database::patient_media_data_filled, QStringLiteral("patient_filled"));
        w->record(&database::table_acts_filled, QStringLiteral("acts_filled"));
        w->record(&database::imgs_description_got, QStringLiteral("description"));
        w->record(&database::imgs_description_updated, QStringLiteral("description_updated"));
        w->record(&database::edit_act_succeed, QStringLiteral("edited"));
        w->record(&database::setting_serie_id, QStringLiteral("serie_id"));
        w->record(&database::selected_media_data_deleted, QStringLiteral("selected_deleted"));
        // The tables are emptied before the rows go in, so the fixed ids cannot collide with rows
        // of an earlier run.
        QVERIFY(clean_tables(false));
        QVERIFY(test_pg::exec(main_db, circle_rows()));
    }

    void cleanupTestCase()
    {
        // The global user is put back to the administrator before the worker is destroyed.
        // Resetting is harmless if the worker was never started.
        log_in(0, 0, 0);
        w.reset();
    }

    void init()
    {
        // Stands before the first use of the worker, which is null if initTestCase stopped early.
        REQUIRE_TEST_PG();
        // This runs before each row of a table too. A test that does not log in acts as the
        // administrator and sees only its own events.
        log_in(0, 0, 0);
        w->events.clear();
    }

    void gallery_shows_the_user_circle_data()
    {
        // The gallery groups one station's series over all studies: the
        // pictures of station 1 form one root, named after the earliest.
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("seen");
        // The pictures run from the newest to the oldest, 10:05 for "his" down to 10:01 for "me",
        // and the videos by falling id. The order is part of the expectation, since the test
        // compares without sorting.
        QTest::newRow("administrator sees everything")
            << 0
            << QStringList{"serie_picture me", "  picture his", "  picture namesake", "  picture stranger",
                           "  picture mine", "  picture me", "serie_picture builtin", "  picture builtin",
                           "video admin", "video builtin", "video his", "video namesake", "video stranger",
                           "video mine", "video me"};
        // The built-in picture is in the circle although the stranger made it, because its station
        // is 0. His video of the same study is not: for videos only the owner counts.
        const QStringList circle = {"serie_picture me", "  picture mine", "  picture me", "serie_picture builtin",
                                    "  picture builtin", "video mine", "video me"};
        // A head doctor gets no more than a doctor: both see their own rows and those of the users
        // they made.
        QTest::newRow("head doctor sees his circle") << 1 << circle;
        QTest::newRow("doctor sees his circle") << 2 << circle;
    }

    // Besides these rows, everybody sees the seven built-in single pictures
    // of station 0 (videos have no built-in rows).
    void gallery_shows_the_user_circle()
    {
        QFETCH(int, role);
        QFETCH(QStringList, seen);
        // The administrator's row logs in with the same id and station as the others, so the role
        // alone makes the difference.
        log_in(10, 1, role);
        QStandardItemModel model;
        // The worker fills a model that lives on this test's stack, and the test reads it as soon
        // as run() returns.
        run(*w, [&model](database *db) { db->fill_recent_media_data(&model, 500, 250); });
        QCOMPARE(w->names(), (QStringList{"started", "recent_filled", "serie_id", "finished"}));
        const QStringList shown = texts(model);
        const QStringList builtin = shown.filter(QRegularExpression(QStringLiteral("^2019-11-20 ")));
        QCOMPARE(builtin.size(), 7);
        // The built-in texts are taken out one at a time, each once. The order of the remaining
        // rows is kept, and a row shown twice would still be noticed.
        QStringList rest = shown;
        for (const QString &text : builtin)
            rest.removeOne(text);
        QCOMPARE(rest, seen);
    }

    void patient_media_follow_the_visible_studies_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("seen");
        // Series are grouped per study: the same series number and station
        // in two studies makes two roots.
        const QStringList circle = {"serie_picture me", "  picture me", "serie_picture mine", "  picture mine",
                                    "serie_picture builtin", "  picture builtin"};
        // The circle is three studies with one root and one picture each; the administrator gets
        // the other three as well. All six pictures have serie number 3, and five share a station,
        // so only the grouping by study keeps their roots apart.
        QTest::newRow("administrator") << 0
                                       << circle + QStringList{"serie_picture stranger", "  picture stranger",
                                                               "serie_picture namesake", "  picture namesake",
                                                               "serie_picture his", "  picture his"};
        QTest::newRow("doctor") << 2 << circle;
    }

    void patient_media_follow_the_visible_studies()
    {
        QFETCH(int, role);
        QFETCH(QStringList, seen);
        log_in(10, 1, role);
        QStandardItemModel model;
        // A row put in beforehand shows whether the fill clears the model. It must still be first
        // afterwards and is then removed, so that the comparison covers only filled rows.
        model.appendRow(new QStandardItem(QStringLiteral("already there")));
        run(*w, [&model](database *db) { db->fill_patient_media_data(&model, 5, 1); });
        QCOMPARE(w->names(), (QStringList{"started", "patient_filled", "finished"}));
        QCOMPARE(w->of(QStringLiteral("patient_filled")).first(), QVariantList{true});
        QCOMPARE(model.item(0)->text(), QStringLiteral("already there")); // a fill appends
        model.removeRow(0);
        // Both sides are sorted, so this test fixes which roots and pictures appear but not their
        // order.
        QCOMPARE(sorted(texts(model)), sorted(seen));
        for (int r = 0; r < model.rowCount(); ++r) {
            auto *root = dynamic_cast<DataPreviewItem *>(model.item(r));
            QVERIFY(root);
            // The items are built during a request on the worker but are used and deleted here, so
            // they must belong to this thread by the time the fill is reported.
            QCOMPARE(root->thread(), QThread::currentThread());
            QVERIFY(!qvariant_cast<QIcon>(root->data(Qt::DecorationRole)).isNull());
            auto *picture = dynamic_cast<DataPreviewItem *>(root->child(0));
            // A root stands for one study, so its picture must name the same study.
            QCOMPARE(picture->act_id, root->act_id);
            QVERIFY(picture->image); // kept for the series collage
        }
    }

    void study_list_follows_the_visibility_rule_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("patient");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("administrator") << 0 << 5
                                       << QStringList{"builtin", "his", "me", "mine", "namesake", "stranger"};
        QTest::newRow("doctor") << 2 << 5 << QStringList{"builtin", "me", "mine"};
        // An unknown patient is not a failure: the answer is still true, with a model of no rows.
        QTest::newRow("no such patient") << 0 << 77 << QStringList{};
    }

    void study_list_follows_the_visibility_rule()
    {
        QFETCH(int, role);
        QFETCH(int, patient);
        QFETCH(QStringList, seen);
        log_in(10, 1, role);
        run(*w, [patient](database *db) { db->fill_table_acts(QStringLiteral("1"), QString::number(patient), QStringLiteral("1")); });
        // The listing sends only its answer, without the "started" and "finished" around the media
        // fills.
        QCOMPARE(w->names(), QStringList{QStringLiteral("acts_filled")});
        const QVariantList answer = w->of(QStringLiteral("acts_filled")).first();
        QCOMPARE(answer.at(0).toBool(), true);
        // The answer carries a bare pointer to a new model, and the receiver has to delete it; the
        // unique_ptr does so even when a later check ends the test.
        std::unique_ptr<StudiesTableModel> model(answer.at(1).value<StudiesTableModel *>());
        QVERIFY(model);
        // The model is made for the worker's request but must belong to this thread, where it is
        // read and deleted.
        QCOMPARE(model->thread(), QThread::currentThread());
        QStringList shown;
        // Column 2 holds the incoming diagnosis, where circle_rows wrote the name of the study's
        // owner.
        for (int r = 0; r < model->rowCount(); ++r)
            shown << model->index(r, 2).data().toString();
        // The expected lists are written in alphabetical order already, so only the shown one is
        // sorted.
        QCOMPARE(sorted(shown), seen);
        QCOMPARE(model->columnCount(), 15);
        const QStringList headers = {"ID", "SRC", "Входящий диагноз", "Исходящий диагноз", "conclusion", "ID врача",
                                     "SRC врача", "id_contents", "Дата"};
        // Nine of the fifteen columns have their header checked. The two lists run in step: the
        // sixth entry, for example, pairs column 10 with the doctor's id.
        const QList<int> columns = {0, 1, 2, 3, 4, 10, 11, 12, 14};
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(model->headerData(columns.at(i), Qt::Horizontal).toString(), headers.at(i));
    }

    void failing_fills_report_their_own_text()
    {
        // Without the table of studies, listing answers false with an empty
        // model and the patient fill answers false.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("ALTER TABLE acts RENAME TO acts_away")}));
        // Both requests go through one run, so their events land in one sequence, in the order of
        // the calls.
        QStandardItemModel patient_model;
        run(*w, [&patient_model](database *db) {
            db->fill_table_acts(QString(), QStringLiteral("5"), QStringLiteral("1"));
            db->fill_patient_media_data(&patient_model, 5, 1);
        });
        // The table gets its name back before the first check. A failed check leaves the test at
        // once, and the tests after it would otherwise find no studies. The rename keeps all rows.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("ALTER TABLE acts_away RENAME TO acts")}));
        // The first two events belong to the listing, which reports and then still answers. The
        // other four are the patient fill, whose failure is reported between its start and its
        // end.
        QCOMPARE(w->names(), (QStringList{"failed", "acts_filled", "started", "failed", "patient_filled", "finished"}));
        QVERIFY(failure_text(0).startsWith(QStringLiteral("Не удалось извлечь информацию об исследованиях: ")));
        // The name of the missing table shows that the server's own reason follows the fixed
        // phrase.
        QVERIFY2(failure_text(0).contains(QStringLiteral("acts")), qPrintable(failure_text(0)));
        const QVariantList listed = w->of(QStringLiteral("acts_filled")).first();
        QCOMPARE(listed.at(0).toBool(), false);
        // Even a failed listing hands over a model, an empty one, which the receiver owns and must
        // delete.
        std::unique_ptr<StudiesTableModel> model(listed.at(1).value<StudiesTableModel *>());
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(failure_text(1).startsWith(QStringLiteral("Не удалось извлечь данные об изображениях: ")));
        QVERIFY(failure_text(1).contains(QStringLiteral("acts")));
        QCOMPARE(w->of(QStringLiteral("patient_filled")).first(), QVariantList{false});
        QCOMPARE(patient_model.rowCount(), 0);

        // Without the videos, the gallery reports the videos, then the
        // pictures, and gets none of this fill's rows; what it held before
        // (the gallery's own, such as captures waiting in the outbox) stays.
        QStandardItemModel gallery;
        run(*w, [&gallery](database *db) { db->fill_recent_media_data(&gallery, 500, 250); });
        const int held_before = gallery.rowCount();
        // Guards the comparison at the end: with an empty gallery, "unchanged" would prove
        // nothing.
        QVERIFY(held_before > 0);
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("ALTER TABLE video_previews RENAME TO videos_away")}));
        // Drops the events of the first, successful fill, so that the sequence below is that of
        // the failing one alone.
        w->events.clear();
        run(*w, [&gallery](database *db) { db->fill_recent_media_data(&gallery, 500, 250); });
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("ALTER TABLE videos_away RENAME TO video_previews")}));
        // The fill goes on to report the pictures after the videos have failed, hence two
        // failures. No "recent_filled" is sent, so whoever waits for the fill learns its end from
        // "finished".
        QCOMPARE(w->names(), (QStringList{"started", "failed", "failed", "finished"}));
        QVERIFY(failure_text(0).startsWith(QStringLiteral("Не удалось извлечь информацию о сохраненных видеозаписях: ")));
        QVERIFY(failure_text(0).contains(QStringLiteral("video_previews")));
        QVERIFY(failure_text(1).startsWith(QStringLiteral("Не удалось извлечь данные об изображениях: ")));
        QCOMPARE(gallery.rowCount(), held_before);
    }

    void failing_description_statements_report_their_own_text()
    {
        // The item is not in any model; its id and station point the requests at the stored
        // "picture me".
        DataPreviewItem picture(QStringLiteral("p"), QDateTime(), media_picture, false);
        picture.id = 1;
        picture.src = 1;
        // The condition lets the trigger refuse only updates that leave a description in the row,
        // so other changes to pictures still pass.
        QVERIFY(refuse_pictures(QStringLiteral("BEFORE UPDATE"), QStringLiteral("NEW.description IS NOT NULL")));
        run(*w, [&picture](database *db) { db->update_imgs_description(&picture, QStringLiteral("новое")); });
        // The refused update sends its failure and nothing else: no "description_updated", and no
        // start or finish.
        QCOMPARE(w->names(), QStringList{QStringLiteral("failed")});
        QVERIFY(failure_text().startsWith(QStringLiteral("Не удалось обновить описание изображения: ")));
        QVERIFY(failure_text().contains(QStringLiteral("picture refused by test")));

        // A capture whose description cannot be written is not stored: the
        // server's no, with its reason, quietly (the outbox tells).
        w->events.clear();
        // Counted before the attempt, so that a row which went in ahead of its description and was
        // not taken back would show as one more.
        const int before = count(QStringLiteral("SELECT count(*) FROM pictures"));
        capture_row fresh = picture_capture(QStringLiteral("fresh"));
        fresh.description = QStringLiteral("описание");
        const capture_answer answer = offer_picture(*w, fresh, filled(Qt::red));
        QCOMPARE(answer.result, capture_store_result::refused);
        QVERIFY2(answer.reason.startsWith(QStringLiteral("Не удалось обновить описание изображения: ")),
                 qPrintable(answer.reason));
        // The refusal comes back in the answer alone. A recorded failure here would tell the user
        // about the same capture twice.
        QVERIFY2(w->names().isEmpty(), qPrintable(w->describe()));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), before);
        // The trigger has to go first, since the server will not drop a function that a trigger
        // still uses.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER refuse ON pictures"),
                                        QStringLiteral("DROP FUNCTION refuse_picture()")}));

        // Renaming the column makes only statements that name it fail, while the table and its
        // rows stay usable.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("ALTER TABLE pictures RENAME COLUMN description TO kept_away")}));
        w->events.clear();
        run(*w, [&picture](database *db) { db->get_imgs_description(&picture, database::description_dialog); });
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("ALTER TABLE pictures RENAME COLUMN kept_away TO description")}));
        // Unlike the update, reading is framed by a start and a finish, and the answer is sent
        // even after a failure.
        QCOMPARE(w->names(), (QStringList{"started", "failed", "description", "finished"}));
        QVERIFY(failure_text().startsWith(QStringLiteral("Не удалось извлечь описание изображения: ")));
        QVERIFY(failure_text().contains(QStringLiteral("description")));
        // The failed answer is false with an empty text, and it still carries the purpose given in
        // the request, so the receiver can tell which request has failed.
        QCOMPARE(w->of(QStringLiteral("description")).first(),
                 (QVariantList{false, QString(), QVariant::fromValue(database::description_dialog)}));
    }

    // A statement the server refuses to prepare (its table is away) is not
    // run anyway: the report carries the server's own reason, not the
    // driver's meaningless "EXECUTE" syntax error.
    void unpreparable_statements_report_the_server_text_data()
    {
        QTest::addColumn<QString>("table");
        // The number chooses the branch of the switch in the test, since a call cannot be stored
        // in the table.
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("answers");
        const QStringList bracketed = {"started", "failed", "finished"};
        QTest::newRow("reading a study") << "acts" << 0 << "Не удалось извлечь данные об исследовании: " << bracketed;
        // The table taken away is that of the contents, not of the studies: deleting a study
        // touches both, and failure on either must stop it.
        QTest::newRow("deleting a study") << "act_contents" << 1 << "Не удалось удалить запись исследования: "
                                          << bracketed;
        // The two single deletions report their failure alone, while the requests on a study are
        // framed by start and finish.
        QTest::newRow("deleting a picture") << "pictures" << 2 << "Не удалось удалить изображение: "
                                            << QStringList{"failed"};
        QTest::newRow("deleting a video") << "video_previews" << 3 << "Не удалось удалить информацию о видео: "
                                          << QStringList{"failed"};
    }

    void unpreparable_statements_report_the_server_text()
    {
        QFETCH(QString, table);
        QFETCH(int, request);
        QFETCH(QString, phrase);
        QFETCH(QStringList, answers);
        // The names are constants of the table above.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("ALTER TABLE %1 RENAME TO kept_away").arg(table)}));
        // The requests aim at study 1, picture 1 and video 1, which exist. Refused, they must
        // leave them in place, because the later test that saves study 1 counts on the study and
        // its picture.
        run(*w, [request](database *db) {
            switch (request) {
            case 0:
                db->get_act({1, 1}, {});
                break;
            case 1:
                db->delete_act(1, 1, 1, 1);
                break;
            case 2:
                db->delete_img(1, 1);
                break;
            default:
                db->delete_video_preview(1);
            }
        });
        // Put back before the checks, because a failed check would leave the table under its other
        // name for the tests that follow.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("ALTER TABLE kept_away RENAME TO %1").arg(table)}));
        QCOMPARE(w->names(), answers);
        QVERIFY2(failure_text().startsWith(phrase), qPrintable(failure_text()));
        // The server quotes the name of a missing table in its message, so the quoted name shows
        // whose text this is; the phrase before it does not contain it.
        QVERIFY2(failure_text().contains(QStringLiteral("\"%1\"").arg(table)), qPrintable(failure_text()));
        QVERIFY2(!failure_text().contains(QStringLiteral("EXECUTE")), qPrintable(failure_text()));
    }

    void failing_video_preview_reports_its_own_text()
    {
        // This trigger has no condition and refuses each new video row while it exists.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("CREATE FUNCTION refuse_video() RETURNS trigger AS $$ BEGIN "
                                                       "RAISE EXCEPTION 'video refused by test'; END $$ LANGUAGE plpgsql"),
                                        QStringLiteral("CREATE TRIGGER refuse_video BEFORE INSERT ON video_previews "
                                                       "FOR EACH ROW EXECUTE FUNCTION refuse_video()")}));
        const int before = count(QStringLiteral("SELECT count(*) FROM video_previews"));
        // The capture starts as a picture and is turned into a video by its kind and file path, so
        // the remaining fields are those of the picture captures.
        capture_row video = picture_capture(QStringLiteral("video_x.mp4"));
        video.kind = media_video;
        video.file_path = QStringLiteral("/tmp/video_x.mp4");
        const capture_answer answer =
            offer_capture(*w, video, QByteArray(), encoded_icon(filled(Qt::white)));
        // The trigger and its function are removed before the first check, so a failure here
        // cannot block videos in later tests.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER refuse_video ON video_previews"),
                                        QStringLiteral("DROP FUNCTION refuse_video()")}));
        QCOMPARE(answer.result, capture_store_result::refused);
        QVERIFY2(answer.reason.startsWith(QStringLiteral("Не удалось сохранить информацию о записанном видео: ")),
                 qPrintable(answer.reason));
        QVERIFY(answer.reason.contains(QStringLiteral("video refused by test")));
        // As with a refused picture, the reason is only in the answer and no event is sent.
        QVERIFY2(w->names().isEmpty(), qPrintable(w->describe()));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM video_previews")), before);
    }

    void picture_removed_in_the_study_window_is_deleted_with_the_save()
    {
        // Study (1, 1) holds "picture me" (1, 1); the study window gets it,
        // marked removed, and a new picture, and the study is saved.
        QTemporaryDir dir;
        // A real image file is written because the new item below has only a path to its picture.
        // The temporary folder must last until the save is done.
        QImage snap(32, 24, QImage::Format_RGB32);
        snap.fill(Qt::darkBlue);
        QVERIFY(snap.save(dir.filePath(QStringLiteral("snap.png"))));
        QStandardItemModel media;
        // The three items cover the cases of a save: stored and marked removed, which is deleted;
        // removed but never stored, which needs no statement; and new, which is inserted. The
        // model owns them, so the pointers stay valid while it lives.
        auto *removed = new DataPreviewItem(QStringLiteral("picture me"), QDateTime(), media_picture, false);
        removed->id = 1;
        removed->src = 1;
        removed->stored_in_db = true;
        removed->is_removed = true;
        media.appendRow(removed);
        auto *never_stored = new DataPreviewItem(QStringLiteral("dropped"), QDateTime(), media_picture, true);
        never_stored->is_removed = true;
        media.appendRow(never_stored);
        auto *fresh = new DataPreviewItem(QStringLiteral("snap"), QDateTime(), media_picture, true);
        fresh->file_path = dir.filePath(QStringLiteral("snap.png"));
        media.appendRow(fresh);

        // Fifteen values in the column order of the study list: id and station, four empty texts
        // from position 3, the type at 7, the patient at 8 and 9, the doctor at 10 and 11, the
        // contents (101, 1) at 12 and 13, and the date last. The empty ones are null but keep the
        // string type.
        const QVariantList act = {1, 1, QStringLiteral("me"), QVariant(QVariant::String), QVariant(QVariant::String),
                                  QVariant(QVariant::String), QVariant(QVariant::String), 1, 5, 1, 10, 1, 101, 1,
                                  QDate(2026, 12, 13)};
        // The row of contents is built by position: five values here, nulls for 5 to 12, the four
        // texts of 13 to 16, and 17 to 39 from the last loop, 40 in all. The loop counters are the
        // positions, so adding a value means moving all that follow.
        QVariantList contents = {101, 1, 0, 0, QDate(2026, 11, 30)};
        for (int i = 5; i < 13; ++i)
            contents << QVariant(QVariant::String);
        // These are the same four values that circle_rows stored, so the save leaves them
        // unchanged.
        contents << QStringLiteral("conical") << QStringLiteral("not hypertrophied") << QStringLiteral("unsatisfactory")
                 << QStringLiteral("non-visible");
        // Odd positions hold a flag set to false and even ones an empty text.
        for (int i = 17; i < 40; ++i)
            contents << (i % 2 ? QVariant(false) : QVariant(QVariant::String));
        const int before = count(QStringLiteral("SELECT count(*) FROM pictures"));
        run(*w, [act, contents, &media](database *db) { db->edit_act(act, contents, &media); });
        QCOMPARE(w->names(), (QStringList{"started", "serie_id", "edited", "finished"}));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE id = 1 AND src = 1")), 0);
        // One picture is deleted and one added, so the total stays the same. Had the dropped item
        // been stored too, there would be one more.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), before);
        // Picture 1 was the only one of this study, so what is left must be the new one; its name
        // is checked next.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE id_act = 1 AND src_act = 1")), 1);
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT name FROM pictures WHERE id_act = 1 AND src_act = 1")), fresh->text());
        // The save writes the study's id into the items themselves, into the removed one as well
        // as the new one.
        QCOMPARE(removed->act_id, 1);
        QCOMPARE(fresh->act_id, 1);
    }

    // The gallery's deletion takes what the user may change, not all the
    // user may see: a doctor's own rows and those of the users he made go;
    // a stranger's, a namesake's of another station, theirs, and built-in
    // rows (station 0, even one naming him) stay and are named in the
    // answer. The administrator's deletion takes every row. A key whose
    // row is gone already is no failure.
    void gallery_deletion_takes_only_rows_the_user_may_change_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("left_after");
        // Only 41 and 42 of the pictures and of the videos go, which are his own and those of the
        // user he made. Picture 46 names him but is built in and stays.
        QTest::newRow("doctor")
            << 2 << QStringList{"picture 43|1", "picture 44|2", "picture 45|2", "picture 46|0", "picture 47|0",
                                "video 43", "video 47"};
        QTest::newRow("head doctor")
            << 1 << QStringList{"picture 43|1", "picture 44|2", "picture 45|2", "picture 46|0", "picture 47|0",
                                "video 43", "video 47"};
        QTest::newRow("administrator") << 0 << QStringList{};
    }

    void gallery_deletion_takes_only_rows_the_user_may_change()
    {
        QFETCH(int, role);
        QFETCH(QStringList, left_after);
        // One row to insert, used for both tables. Videos have no station column in these inserts,
        // so theirs is set to -1, and the keys sent for them carry the same value.
        struct row
        {
            int id;
            int src;
            int doctor;
            int doctor_src;
        };
        // Me (10, 1), mine (11, 1), the stranger (12, 1), the namesake
        // (10, 2), his (13, 2); two built-in rows, one naming me.
        const QList<row> pictures = {{41, 1, 10, 1}, {42, 1, 11, 1}, {43, 1, 12, 1}, {44, 2, 10, 2},
                                     {45, 2, 13, 2}, {46, 0, 10, 1}, {47, 0, 0, 0}};
        const QList<row> videos = {{41, -1, 10, 1}, {42, -1, 11, 1}, {43, -1, 12, 1}, {47, -1, 0, 0}};
        const QString icon = icon_hex(Qt::blue);
        QStringList sql;
        for (const row &r : pictures)
            sql << QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, parts_count, icon, id_doctor, "
                                  "src_doctor) VALUES (%1, %2, '2026-12-14 10:00', 'picture %1', '\\x00', 1, "
                                  "decode('%3', 'hex'), %4, %5)")
                       .arg(r.id)
                       .arg(r.src)
                       .arg(icon)
                       .arg(r.doctor)
                       .arg(r.doctor_src);
        for (const row &r : videos)
            sql << QStringLiteral("INSERT INTO video_previews (id, name, icon, filepath, id_doctor, src_doctor) "
                                  "VALUES (%1, 'video %1', decode('%2', 'hex'), '/v', %3, %4)")
                       .arg(r.id)
                       .arg(icon)
                       .arg(r.doctor)
                       .arg(r.doctor_src);
        QVERIFY(test_pg::exec(main_db, sql));
        // Removes what is left however the test ends, even when a check leaves it early. The next
        // row of the table inserts the same ids and would fail on any that remained.
        const auto remove_left = qScopeGuard([] {
            test_pg::exec(main_db, {QStringLiteral("DELETE FROM pictures WHERE id BETWEEN 41 AND 48"),
                                    QStringLiteral("DELETE FROM video_previews WHERE id BETWEEN 41 AND 48")});
        });

        // Single entries, and one series of three pictures of which the
        // stranger's stays; a picture another station deleted already.
        media_key_groups keys;
        for (const row &r : pictures) {
            // Pictures 43 and 44 are left for the group below; the other five are sent as entries
            // of one key each.
            if (r.id != 43 && r.id != 44)
                keys << QVector<media_key>{media_key{r.id, r.src, media_picture}};
        }
        // The group mixes a stranger's picture, a namesake's and the key 48, for which no row
        // exists. A doctor's deletion must keep the first two and pass over the third without
        // failing.
        keys << QVector<media_key>{media_key{43, 1, media_picture}, media_key{44, 2, media_picture},
                                   media_key{48, 1, media_picture}};
        for (const row &r : videos)
            keys << QVector<media_key>{media_key{r.id, -1, media_video}};
        // The rows are inserted first and the user is set only now, so the role affects nothing
        // but the deletion.
        log_in(10, 1, role);
        run(*w, [keys](database *db) { db->delete_media_keys(keys, false); });
        const QList<QVariantList> answers = w->of(QStringLiteral("selected_deleted"));
        QCOMPARE(answers.size(), 1);
        // Rows that had to stay do not make the deletion a failure: the answer is true and names
        // them instead.
        QCOMPARE(answers.first().value(0).toBool(), true);
        QCOMPARE(w->of(QStringLiteral("failed")).size(), 0);

        // Pictures come first and then videos, each by id, which is the order of the expected
        // lists, so this comparison needs no sorting.
        QStringList left = worker_harness::rows(
            main_db, QStringLiteral("SELECT name || '|' || src FROM pictures WHERE id BETWEEN 41 AND 48 ORDER BY id"));
        left << worker_harness::rows(main_db,
                                     QStringLiteral("SELECT name FROM video_previews WHERE id BETWEEN 41 AND 48 ORDER BY id"));
        QCOMPARE(left, left_after);
        // The answer names exactly the rows that stayed.
        QStringList named;
        // Each key is written the way the expected lists name their rows: pictures with their
        // station, videos without. Key 48 is in none of the lists, so naming the row that was
        // already gone would fail here.
        for (const media_key &key : answers.first().value(1).value<QVector<media_key>>())
            named << (key.type == media_video ? QStringLiteral("video %1").arg(key.id)
                                              : QStringLiteral("picture %1|%2").arg(key.id).arg(key.src));
        // Sorted on both sides, since the order in which the answer names the rows is not fixed.
        QCOMPARE(sorted(named), sorted(left_after));
    }
};

// Creates the application object and runs the slots. The moc output must be included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMediaVisibility)
#include "test_media_visibility.moc"
