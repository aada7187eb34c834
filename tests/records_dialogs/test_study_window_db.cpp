// The study window against the suite's PostgreSQL cluster, wired to the
// database worker as the main window wires it: a study saved with every
// list and finding set reopens the same, a failed save stores nothing and
// can be repeated, a gallery series copied into a study keeps its stored
// pictures when one of them is dropped, and a picture file that is gone
// fails the save.

#include "../data_pictures/media_test_support.h"
#include "study_window_fixture.h"

#include "recording_presenter.h"

#include <QBuffer>
#include <QIcon>
#include <QPixmap>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace media_test;
using namespace study_fixture;

// The tests share one worker, started in initTestCase, but make and wire windows of their own. A
// step calls the window's slots directly, which sends a request to the worker; settle() then
// waits, and only after that are the recorded events, the window and the tables compared. The
// counts are exact because init() clears tables and events before each test. Studies stored by
// these tests are found by src = 1.
class TestStudyWindowDb : public QObject
{
    Q_OBJECT

    std::unique_ptr<worker_harness::Worker> w;

    // Has to run before a window is prepared or saved: the window reaches the database only by
    // signals, so without these connections its requests would have no receiver and no answer
    // would come back.
    void wire(add_act &window)
    {
        QVERIFY(connect(&window, &add_act::getting_act, w->db, &database::get_act));
        QVERIFY(connect(w->db, &database::get_act_succeed, &window, &add_act::on_get_act_succeed));
        // The slot is overloaded, so its address alone would be ambiguous; qOverload picks the
        // form with three arguments.
        QVERIFY(connect(&window, &add_act::getting_doc, w->db,
                        qOverload<int, int, database::TargetName>(&database::get_doctor_data)));
        QVERIFY(connect(w->db, &database::get_doctor_data_result, &window, &add_act::on_get_doc_res));
        QVERIFY(connect(&window, &add_act::adding_act, w->db, &database::add_act));
        QVERIFY(connect(&window, &add_act::editing_act, w->db, &database::edit_act));
        // A new study and an edited one are answered through the same window slot, while a failed
        // store has a slot of its own. That is why the tests tell "added" from "edited" by the
        // worker's events and not by the window.
        QVERIFY(connect(w->db, &database::add_act_succeed, &window, &add_act::on_acts_data_procceed));
        QVERIFY(connect(w->db, &database::edit_act_succeed, &window, &add_act::on_acts_data_procceed));
        QVERIFY(connect(w->db, &database::store_act_failed, &window, &add_act::on_study_save_failed));
    }

    // Saves and loads run on the worker while the test goes on, so a check made before this call
    // could see the state from before the request.
    void settle() { QVERIFY2(w->settle(), "the worker did not finish in time"); }

    // The administrator of the seeds as the signed-in user.
    static void sign_in_admin()
    {
        // The fixture's doctor is taken for the remaining fields and only the key and the role are
        // replaced. The zero id matters later: it is the id_doctor expected in the stored study.
        doctor_info admin = doctor();
        admin.id = 0;
        admin.src = 0;
        admin.role = 0;
        current_user.set(admin);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        REQUIRE_TEST_PG();
        // Qt needs this pointer type registered before it can carry it as an argument of a queued
        // signal or hold it in a QVariant.
        qRegisterMetaType<QStandardItemModel *>();
        w = start_worker();
        QVERIFY(w->db->is_connected());
        // Each signal is noted under a short tag that the tests pass to w->of() to count answers.
        // The tag "failed", which two tests read as well, is not set up here.
        w->record(&database::add_act_succeed, QStringLiteral("added"));
        w->record(&database::edit_act_succeed, QStringLiteral("edited"));
        w->record(&database::store_act_failed, QStringLiteral("store_failed"));
        // A global that outlives the single tests; init() does not set it again, so a test that
        // changes it must put it back. The first test expects this 1 as the id_type of the stored
        // study.
        current_act_type = 1;
    }

    void cleanupTestCase() { w.reset(); }

    // QtTest runs this before every test function. A study or an event left by the test before
    // would upset checks such as "one added" or "no acts with src = 1".
    void init()
    {
        REQUIRE_TEST_PG();
        QVERIFY(clean_tables(false));
        sign_in_admin();
        w->events.clear();
    }

    void study_saves_and_reopens_unchanged()
    {
        RecordingPresenter presenter;
        add_act window;
        wire(window);
        // Counts how often the window reports a stored study. The signal must follow a successful
        // answer only, so its count is compared next to the worker's events.
        QSignalSpy updated(&window, &add_act::need_widgets_upd);
        window.prepare_add_form(patient(0, 0), 0);
        fill_everything(window);
        // Taken before the save, because the comparison further down is with a second window that
        // gets its content from the database alone.
        const QStringList before = widget_states(window);
        window.show();
        window.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        QCOMPARE(updated.count(), 1);
        QVERIFY(!window.isVisible());
        QVERIFY(presenter.messages.isEmpty());

        // Five columns are joined into one value and split again, so "12|1|34|1|0" gives study 12
        // of type 1 with contents 34. With || a single NULL makes the whole value NULL, and the
        // size check below then fails.
        const QString key = scalar(main_db, QStringLiteral("SELECT id || '|' || id_type || '|' || id_contents || '|' || "
                                                           "src_contents || '|' || id_doctor FROM acts WHERE src = 1"));
        const QStringList parts = key.split(QLatin1Char('|'));
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts.at(1), QStringLiteral("1")); // a colposcopy study
        QCOMPARE(parts.at(4), QStringLiteral("0"));
        QStringList columns;
        for (const char *name : {"complaints", "habbits", "drugs", "sti", "pathologies", "surveys", "contraception",
                                 "treatment", "cervix_form", "cervix_state", "colposcopy_class", "colposcopy_junction"})
            columns << QString::fromLatin1(name);
        // concat_ws leaves NULL columns out together with their separator, so a list stored as
        // NULL instead of as text would shift the result and fail the comparison. The order of the
        // columns must match that of expected_contents_texts().
        const QString texts = scalar(main_db, QStringLiteral("SELECT concat_ws('|', %1) FROM act_contents WHERE id = %2 AND src = 1")
                                                  .arg(columns.join(QStringLiteral(", ")), parts.at(2)));
        QCOMPARE(texts, expected_contents_texts().join(QLatin1Char('|')));
        const QStringList findings =
            worker_harness::rows(main_db, QStringLiteral("SELECT target_area, target_area_size, open_glands, open_glands_state, "
                                                         "retention_cysts, retention_cysts_size, blood_vessels, blood_vessels_type, "
                                                         "keratosis, keratosis_thickness, mosaic, mosaic_class, punctuation, "
                                                         "punctuation_class, acetowhite_epithelium, acetowhite_epithelium_class, "
                                                         "ectopy, ectopy_area_size, abnormal_epithelium, "
                                                         "abnormal_epithelium_differentation, iodine_negative_area, "
                                                         "iodine_negative_area_size, endometriosis, births_num, abortions_num "
                                                         "FROM act_contents WHERE id = %1 AND src = 1")
                                                  .arg(parts.at(2)));
        QCOMPARE(findings.size(), 1);
        // The fixture's findings cover the columns up to endometriosis; the added 2 and 100 are
        // births_num and abortions_num, the last two selected. A column added to the query needs
        // its value at the same place here.
        QCOMPARE(findings.first(), (expected_findings() << QStringLiteral("2") << QStringLiteral("100")).join(QLatin1Char('|')));

        // Reopened from the studies list: every widget as it was.
        add_act reopened;
        wire(reopened);
        // The window is given only the keys read back from the tables. There is no show() call: it
        // has to be open by itself once the worker has answered.
        reopened.prepare_edit_form(patient(0, 0), act(parts.at(0).toInt(), 1, 0, 0, parts.at(2).toInt(), 1), 0);
        settle();
        QVERIFY(reopened.isVisible());
        // Three states are expected to differ after loading: the treatment list keeps "Лазер"
        // without "Другое", editOtherTreatment turns from on to off, and comboBoxKeratosis2 goes
        // from index 1 to 0. replaceInStrings does nothing when its text is not found, so a
        // renamed widget or a changed fixture shows up only in the comparison below.
        QStringList expected = before;
        expected.replaceInStrings(QStringLiteral("editTreatment=Лазер|Другое"), QStringLiteral("editTreatment=Лазер"));
        expected.replaceInStrings(QStringLiteral("editOtherTreatment= on"), QStringLiteral("editOtherTreatment= off"));
        expected.replaceInStrings(QStringLiteral("comboBoxKeratosis2=1 off"), QStringLiteral("comboBoxKeratosis2=0 off"));
        QCOMPARE(widget_states(reopened), expected);
        QVERIFY(child<QLabel>(reopened, "labelDoctorName")->text() != QStringLiteral("не установлено"));

        // Saved again unchanged: the same rows, no second study.
        w->events.clear();
        reopened.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("edited")).size(), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1")), 1);
        // The second save writes what the reopened widgets hold, so the field first stored as "1:"
        // is now expected as plain "1". The other texts must be the same as after the first save.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT concat_ws('|', %1) FROM act_contents WHERE id = %2 AND src = 1")
                                     .arg(columns.join(QStringLiteral(", ")), parts.at(2))),
                 expected_contents_texts().join(QLatin1Char('|')).replace(QStringLiteral("|1:|"), QStringLiteral("|1|")));
    }

    void failed_save_stores_nothing_and_can_be_repeated()
    {
        RecordingPresenter presenter;
        QTemporaryDir dir;
        QImage snap(64, 48, QImage::Format_RGB32);
        snap.fill(Qt::darkCyan);
        QVERIFY(snap.save(dir.filePath(QStringLiteral("snap.png"))));
        // The trigger refuses every insert into pictures, so the save fails on the picture and not
        // on the study's own rows. The counts below then prove that those rows are not left behind
        // either.
        QVERIFY(refuse_pictures(QStringLiteral("BEFORE INSERT"), QStringLiteral("true")));
        // A baseline, so that the check after the failure does not depend on the table being
        // empty.
        const int contents_before = count(QStringLiteral("SELECT count(*) FROM act_contents"));

        add_act window;
        wire(window);
        QSignalSpy updated(&window, &add_act::need_widgets_upd);
        window.prepare_add_form(patient(0, 0), 0);
        fill_everything(window);
        window.add_image_files({dir.filePath(QStringLiteral("snap.png"))});
        window.show();
        window.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("store_failed")).size(), 1);
        QCOMPARE(w->of(QStringLiteral("added")).size(), 0);
        QCOMPARE(updated.count(), 0);
        // The window stays open with its picture and its text, which is what lets the same window
        // be saved again below without being filled anew.
        QVERIFY(window.isVisible());
        QCOMPARE(window.study_media()->rowCount(), 1);
        QCOMPARE(child<QTextEdit>(window, "editIncomingDiagnosis")->toPlainText(), QStringLiteral("N87.1 <b>дисплазия</b>"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM act_contents")), contents_before);

        // Removes the only cause of the failure. The second click must then store one study with
        // one picture; more would mean that something of the first attempt had stayed.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DROP TRIGGER refuse ON pictures")}));
        w->events.clear();
        window.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE src = 1 AND id_act IS NOT NULL")), 1);
    }

    void saving_a_study_deleted_meanwhile_fails()
    {
        RecordingPresenter presenter;
        add_act window;
        wire(window);
        QSignalSpy updated(&window, &add_act::need_widgets_upd);
        window.prepare_add_form(patient(0, 0), 0);
        child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("д"));
        window.show();
        window.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        const QStringList key =
            scalar(main_db, QStringLiteral("SELECT id || '|' || id_contents FROM acts WHERE src = 1")).split(QLatin1Char('|'));
        QCOMPARE(key.size(), 2);

        // The window that has just stored the study is used again for editing it, so it has to
        // pass from adding to editing cleanly.
        window.prepare_edit_form(patient(0, 0), act(key.at(0).toInt(), 1, 0, 0, key.at(1).toInt(), 1), 0);
        settle();
        QVERIFY(window.isVisible());
        child<QSpinBox>(window, "editNumBirths")->setValue(3);
        // Deleted from another station while the doctor edits it.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("DELETE FROM act_contents WHERE id = %1 AND src = 1").arg(key.at(1))}));
        // Only the contents row was deleted, yet the study has to be gone with it. This makes sure
        // that the save below really aims at a study that no longer exists.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1")), 0);
        w->events.clear();
        window.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("edited")).size(), 0);
        // An UPDATE that matches no row is not an error in PostgreSQL, so the save must notice the
        // missing study itself and answer with a failure instead of "edited".
        QCOMPARE(w->of(QStringLiteral("store_failed")).size(), 1);
        const QList<QVariantList> failed = w->of(QStringLiteral("failed"));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().at(1).toString().contains(QStringLiteral("удалено")), qPrintable(failed.first().at(1).toString()));
        // Nothing claimed as stored; the doctor's input stays.
        QCOMPARE(updated.count(), 1);
        QVERIFY(window.isVisible());
        QCOMPARE(child<QSpinBox>(window, "editNumBirths")->value(), 3);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1")), 0);
        // hide() sends no close event, so the unsaved input raises no question at the end of the
        // test.
        window.hide();
    }

    void closing_and_opening_another_study_while_a_save_waits()
    {
        RecordingPresenter presenter;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("snap.png"));
        QImage snap(32, 24, QImage::Format_RGB32);
        snap.fill(Qt::darkGreen);
        QVERIFY(snap.save(file));

        add_act window;
        wire(window);
        QSignalSpy updated(&window, &add_act::need_widgets_upd);
        window.prepare_add_form(patient(0, 0), 0);
        window.add_image_files({file});
        child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("первое"));
        window.show();
        // Starts with no permits, so acquire() blocks the worker until release() below. The
        // request holds a reference to it, so the semaphore must live until settle() has seen the
        // queue through.
        QSemaphore held;
        // The worker is busy with something else: the save waits in its queue.
        w->request([&held](database *) { held.acquire(); });
        window.on_buttonAddAct_clicked();
        window.close(); // "Да" to the question
        QVERIFY(!window.isVisible());
        // The next study is opened before the first one's answer.
        QVERIFY(window.prepare_add_form(patient(0, 0), 0));
        window.show();
        child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("второе"));
        // Released only after the second study has its text, so that the first answer meets a
        // window that already shows other input.
        held.release();
        settle();

        // The first study was stored whole; its answer leaves the second one open.
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        // The window held "второе" by the time the worker ran the save, so finding "первое" proves
        // that the content was taken at the click and not when the queue reached it.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1 AND incoming_diagnosis = 'первое'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE src = 1 AND id_act IS NOT NULL")), 1);
        // The first study is still announced although its window has moved on, so that lists can
        // refresh; only the open form must be left alone.
        QCOMPARE(updated.count(), 1);
        QVERIFY(window.isVisible());
        QCOMPARE(child<QTextEdit>(window, "editIncomingDiagnosis")->toPlainText(), QStringLiteral("второе"));
        // The picture belongs to the first study and must not turn up in the second.
        QCOMPARE(window.study_media()->rowCount(), 0);

        // The second one saves as usual.
        w->events.clear();
        window.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        QCOMPARE(updated.count(), 2);
        QVERIFY(!window.isVisible());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1")), 2);
    }

    void dropping_a_picture_of_a_copied_series_keeps_the_gallery_picture()
    {
        RecordingPresenter presenter;
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG");
        }
        const QString hex = QString::fromLatin1(jpeg.toHex());
        // arg() fills the lowest marker wherever it occurs: 901 goes into the id and into the
        // name, giving 'g901', and the hex text then goes into both p_1 and icon. The \x prefix is
        // PostgreSQL's hex form of bytea.
        const QString insert = QStringLiteral("INSERT INTO pictures (id, src, id_serie, date_time, name, p_1, parts_count, icon) "
                                              "VALUES (%1, 1, 77, now(), 'g%1', '\\x%2', 1, '\\x%2')");
        QVERIFY(test_pg::exec(main_db, {insert.arg(901).arg(hex), insert.arg(902).arg(hex)}));

        QStandardItemModel gallery;
        // The gallery model has to agree with the rows inserted above: the same ids, src and
        // series number, marked as stored. Child 0 is picture 901 and child 1 is picture 902.
        auto *root = new DataPreviewItem(QStringLiteral("serie_77"), QDateTime::currentDateTime(), media_serie, false);
        root->serie_id = 77;
        root->stored_in_db = true;
        for (int id : {901, 902}) {
            auto *item = new DataPreviewItem(QStringLiteral("g%1").arg(id), QDateTime::currentDateTime(), media_picture, false);
            item->id = id;
            item->src = 1;
            item->serie_id = 77;
            item->stored_in_db = true;
            root->appendRow(item);
        }
        gallery.appendRow(root);
        // The tick is what makes prepare_add_form take the series into the new study, so it must
        // be set before the form is prepared.
        root->setCheckState(Qt::Checked);

        add_act window;
        wire(window);
        window.set_recent_media_source(&gallery);
        window.prepare_add_form(patient(0, 0), 5);
        QStandardItem *copy = window.study_media()->item(0);
        QCOMPARE(copy->rowCount(), 2);
        // After the three changes child 0 is unticked and child 1 ticked, so the deletion drops
        // the copy of 902 and the copy of 901 stays. That is the one study picture counted at the
        // end.
        copy->child(1)->setCheckState(Qt::Unchecked);
        copy->child(0)->setCheckState(Qt::Unchecked);
        copy->child(1)->setCheckState(Qt::Checked);
        window.on_buttonDeleteCheckedActImages_clicked();
        child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("д"));
        window.show();
        window.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        // Both gallery pictures are still there; the study holds its copy.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE id IN (901, 902) AND src = 1 AND id_act IS NULL")), 2);
        // The copy is a row of its own with the 5 given to prepare_add_form as its series, while
        // 901 and 902 keep an empty id_act. Had the study taken over the gallery rows, the count
        // before this one would fall below two.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE src = 1 AND id_act IS NOT NULL AND id_serie = 5")), 1);
    }

    // One gallery picture filed twice in one study within a second: before
    // the save each copy shows a name of its own, not the gallery picture's,
    // and the save stores the names shown (a new study's key comes with its
    // save, after the second shown); filed in the saved study, the copies
    // show the whole name the save stores.
    void copies_of_one_picture_show_the_names_the_save_stores()
    {
        RecordingPresenter presenter;
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(image.save(&buffer, "JPEG"));
        }
        const QString hex = QString::fromLatin1(jpeg.toHex());
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, parts_count, icon) "
                                                       "VALUES (903, 1, now(), 'g903', '\\x%1', 1, '\\x%1')")
                                            .arg(hex)}));
        QStandardItemModel gallery;
        auto *picture = new DataPreviewItem(QStringLiteral("g903"), QDateTime::currentDateTime(), media_picture, false);
        picture->id = 903;
        picture->src = 1;
        picture->stored_in_db = true;
        picture->setData(QIcon(QPixmap::fromImage(image)), Qt::DecorationRole); // the gallery lists it
        gallery.appendRow(picture);

        // Taken ticked and at once again from the gallery list.
        const auto file_twice = [&](add_act &window) {
            // Only rows added from here on are returned. The reopened study already holds two
            // stored copies, so there the result is rows 2 and 3.
            const int before = window.study_media()->rowCount();
            picture->setCheckState(Qt::Checked);
            window.add_checked_gallery_images();
            // The tick is taken off so that the second filing goes by the current row of the
            // gallery tree and not by the tick again.
            picture->setCheckState(Qt::Unchecked);
            window.on_action_addImageFromGallery_triggered();
            auto *tree = child<QTreeView>(window, "treeGalleryMedia");
            tree->setCurrentIndex(tree->model()->index(0, 0));
            window.on_action_addImageToAct_triggered();
            QList<DataPreviewItem *> copies;
            for (int row = before; row < window.study_media()->rowCount(); ++row)
                copies << dynamic_cast<DataPreviewItem *>(window.study_media()->item(row));
            return copies;
        };
        const auto stored_names = [](int act_id) {
            QStringList names = worker_harness::rows(
                main_db, QStringLiteral("SELECT name FROM pictures WHERE id_act = %1 AND src_act = 1 ORDER BY name").arg(act_id));
            return names;
        };

        add_act window;
        wire(window);
        window.set_recent_media_source(&gallery);
        window.prepare_add_form(patient(0, 0), 5);
        const QList<DataPreviewItem *> first = file_twice(window);
        QCOMPARE(first.size(), 2);
        // Read before the save, when the study has no id yet, so these names are still without the
        // part made from its key.
        const QStringList shown{first.at(0)->text(), first.at(1)->text()};
        QVERIFY2(shown.at(0) != shown.at(1), qPrintable(shown.join(QLatin1Char(' '))));
        QVERIFY2(!shown.contains(QStringLiteral("g903")), qPrintable(shown.join(QLatin1Char(' '))));
        child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("д"));
        window.show();
        window.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        const QStringList study = scalar(main_db, QStringLiteral("SELECT id || '|' || id_contents FROM acts WHERE src = 1"))
                                      .split(QLatin1Char('|'));
        QCOMPARE(study.size(), 2);
        const int act_id = study.at(0).toInt();
        // The ending the save adds: with study id 12, a picture shown as "a" must be stored as
        // "a_actID-1:12".
        const QString key = QStringLiteral("_actID-1:%1").arg(act_id);
        QStringList expected{shown.at(0) + key, shown.at(1) + key};
        expected.sort();
        QCOMPARE(stored_names(act_id), expected);

        // The saved study opened again at once, its stored copies in the
        // patient's media: its key is known, and the copies filed now show
        // their whole stored names, none of them a stored copy's.
        QStandardItemModel patient_media;
        // Builds the patient's media from the stored rows. The act_id and act_src set below tie
        // each item to the study, which is how the reopened window comes to list two pictures
        // before anything is filed.
        for (const QString &row : worker_harness::rows(
                 main_db, QStringLiteral("SELECT id || '|' || name FROM pictures WHERE id_act = %1 AND src_act = 1").arg(act_id))) {
            const QStringList values = row.split(QLatin1Char('|'));
            QCOMPARE(values.size(), 2);
            auto *stored = new DataPreviewItem(values.at(1), QDateTime::currentDateTime(), media_picture, false);
            stored->id = values.at(0).toInt();
            stored->src = 1;
            stored->act_id = act_id;
            stored->act_src = 1;
            stored->stored_in_db = true;
            patient_media.appendRow(stored);
        }
        add_act reopened;
        wire(reopened);
        reopened.set_recent_media_source(&gallery);
        reopened.set_patient_media_source(&patient_media);
        reopened.prepare_edit_form(patient(0, 0), act(act_id, 1, 0, 0, study.at(1).toInt(), 1), 5);
        settle();
        QCOMPARE(reopened.study_media()->rowCount(), 2);
        const QList<DataPreviewItem *> second = file_twice(reopened);
        QCOMPARE(second.size(), 2);
        const QStringList shown_again{second.at(0)->text(), second.at(1)->text()};
        QVERIFY2(shown_again.at(0) != shown_again.at(1), qPrintable(shown_again.join(QLatin1Char(' '))));
        // The study's key is known now, so the ending is already part of the shown name and the
        // names go into the expected list as they are. With the two from the first save this makes
        // four, and the edit must leave the older two unrenamed.
        for (const QString &name : shown_again) {
            QVERIFY2(name.endsWith(key), qPrintable(name));
            expected << name;
        }
        expected.sort();
        w->events.clear();
        reopened.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("edited")).size(), 1);
        QCOMPARE(stored_names(act_id), expected);
    }

    void a_picture_file_gone_before_saving_fails_the_save()
    {
        RecordingPresenter presenter;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("gone.png"));
        QImage snap(16, 16, QImage::Format_RGB32);
        snap.fill(Qt::blue);
        QVERIFY(snap.save(file));
        add_act window;
        wire(window);
        window.prepare_add_form(patient(0, 0), 0);
        window.add_image_files({file});
        // The file is there when it is added and gone before the click, so the failure has to come
        // from the save and not from adding it.
        QVERIFY(QFile::remove(file));
        child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("д"));
        window.show();
        window.on_buttonAddAct_clicked();
        settle();
        QCOMPARE(w->of(QStringLiteral("added")).size(), 0);
        const QList<QVariantList> failed = w->of(QStringLiteral("failed"));
        QCOMPARE(failed.size(), 1);
        // The message must name the missing file, written with the platform's own separators, so
        // the expected path is converted in the same way.
        QVERIFY2(failed.first().at(1).toString().contains(QDir::toNativeSeparators(file)),
                 qPrintable(failed.first().at(1).toString()));
        QVERIFY(window.isVisible());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE src = 1")), 0);
        window.hide();
    }
};

// The test class is defined in a source file, so its moc code has to be included at the end;
// QtTest finds the private slots through that meta-object. QTEST_MAIN supplies the application
// object that the widgets need.
QTEST_MAIN(TestStudyWindowDb)
#include "test_study_window_db.moc"
