// The library views of the logged-in main window, filled through the real
// database worker on the suite's cluster (patients, studies, gallery, atlas),
// and the routing of the worker's shared answers by requester: a second
// worker object, never started, is wired exactly as the window wires the
// real one and emits chosen answers.

#include "admin_window_fixture.h"
#include "atlas_page.h"
#include "patients_page.h"
#include "missing_tool.h"
#include "pg_window_setup.h"

#include "atlas_sort_filter_proxy_model.h"
#include "data_folder.h"
#include "elided_label.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "patient_sort_filter_proxy_model.h"
#include "photo_page.h"
#include "studies_table_model.h"
#include "ui_mainwindow.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {

const QList<database::TargetName> panes = {database::gallery_view, database::atlas_page, database::compare_first,
                                           database::compare_second};

} // namespace

class TestMainWindowLibrary : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private:
    // No request of the window's own panes is still with the real worker.
    bool idle() const
    {
        for (database::TargetName target : panes) {
            if (w->is_fetching(target))
                return false;
        }
        return !w->media_gallery().is_refilling();
    }

    void clear_panes()
    {
        for (database::TargetName target : panes)
            w->pane_scene(target)->clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        open_admin_window();
        QVERIFY(w->is_logged_in());
    }

    void cleanupTestCase()
    {
        close_admin_window();
    }

    void login_fills_patients_table()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->patients_page()->patients_filter() && test_patient_row() >= 0, 30000);
        QCOMPARE(ui()->tablePatients->model(), static_cast<QAbstractItemModel *>(w->patients_page()->patients_filter()));
        const int row = test_patient_row();
        QCOMPARE(w->patients_page()->patients_filter()->index(row, 3).data().toString(), QStringLiteral("тестовый"));
        // Sex, phone, e-mail and the doctor's key are not shown.
        for (int column : {5, 8, 9, 10, 11})
            QVERIFY(ui()->tablePatients->isColumnHidden(column));
        QVERIFY(!ui()->tablePatients->isColumnHidden(3));
        // Nobody chosen yet: no studies asked for.
        QVERIFY(!ui()->buttonAddAct->isEnabled());
        QCOMPARE(ui()->labelPatientInfo->text(), QStringLiteral("Пациент: "));
    }

    void login_fills_gallery()
    {
        // The seeded study's seven pictures, single pictures all.
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount(), 7, 30000);
        QCOMPARE(w->photo_page()->gallery_filter()->rowCount(), 7);
        QCOMPARE(ui()->treeGalleryMultimedia->model(), static_cast<QAbstractItemModel *>(w->photo_page()->gallery_filter()));
        // Nothing came from the camera since start: its strip is empty.
        QCOMPARE(ui()->treeRecentMedia->model()->rowCount(), 0);
        // The newest picture is chosen and fetched into the photo page.
        QCOMPARE(ui()->treeGalleryMultimedia->currentIndex().row(), 6);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !w->pane_scene(database::gallery_view)->items().isEmpty(), 30000);
        const QModelIndex current = ui()->treeGalleryMultimedia->currentIndex();
        QCOMPARE(ui()->labelGalleryImageName->text(), current.data().toString());
        const QImage *shown = w->fetch_buffer(database::gallery_view);
        QVERIFY(!shown->isNull());
    }

    void refill_replaces_gallery_rows()
    {
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        QSignalSpy asked(&w->media_gallery(), &MediaGallery::filling_recent_media_data);
        w->media_gallery().update_media_data();
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(1).toInt(), 500);
        QCOMPARE(asked.first().at(2).toInt(), 250);
        QCOMPARE(w->media_gallery().recent_media_model()->rowCount(), 0);
        // Filled again, not added to: the same seven pictures.
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount(), 7, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        QCOMPARE(w->photo_page()->gallery_filter()->rowCount(), 7);
    }

    void choosing_patient_fills_studies_and_pictures()
    {
        QTRY_VERIFY_WITH_TIMEOUT(test_patient_row() >= 0, 30000);
        ui()->tablePatients->setCurrentIndex(w->patients_page()->patients_filter()->index(test_patient_row(), 0));
        QCOMPARE(ui()->labelPatientInfo->text(), QStringLiteral("Пациент: тестовый тестовый тестовый"));
        QVERIFY(ui()->buttonAddAct->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(w->patients_page()->acts_table() && w->patients_page()->acts_table()->rowCount() == 1, 30000);
        QCOMPARE(ui()->tableActs->model(), static_cast<QAbstractItemModel *>(w->patients_page()->acts_table()));
        QVERIFY(ui()->tableActs->isColumnHidden(4) && ui()->tableActs->isColumnHidden(13));
        QVERIFY(!ui()->tableActs->isColumnHidden(14));
        // The patient's pictures: those of the seeded study.
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().patient_media_model()->rowCount(), 7, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w->patients_page()->patient_images()->rowCount(), 7, 30000);

        // Choosing nobody empties what belonged to the patient.
        ui()->tablePatients->setCurrentIndex(QModelIndex());
        QCOMPARE(ui()->labelPatientInfo->text(), QStringLiteral("Пациент: "));
        QCOMPARE(ui()->tableActs->model(), nullptr);
        QCOMPARE(w->media_gallery().patient_media_model()->rowCount(), 0);
    }

    void atlas_list_and_illustration()
    {
        QSettings examples(orvanta::program_file(QStringLiteral("atlas_examples/descriptions.ini")),
                           QSettings::IniFormat);
        examples.setIniCodec("UTF-8");
        const int seeded = examples.childGroups().size();
        if (seeded == 0)
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no atlas examples beside the program"));
        QTRY_VERIFY_WITH_TIMEOUT(w->atlas_page()->atlas_filter() &&
                                     w->atlas_page()->atlas_filter()->rowCount() == seeded,
                                 30000);
        const QModelIndex first = w->atlas_page()->atlas_filter()->index(0, 0);
        const QString name = w->atlas_page()->atlas_filter()->index(0, 3).data().toString();
        QVERIFY(!name.isEmpty());
        ui()->tableAtlas->setCurrentIndex(first);
        QTRY_COMPARE_WITH_TIMEOUT(ui()->labelDiagnosisImageName->text(), name, 30000);
        QVERIFY(!ui()->editDiagnosisDescription->toPlainText().isEmpty());
        QCOMPARE(ui()->viewDiagnosisImage->scene()->items().size(), 1);
    }

    void answers_nobody_asked_for_change_no_pane_data()
    {
        QTest::addColumn<int>("target");
        QTest::newRow("gallery view") << int(database::gallery_view);
        QTest::newRow("atlas comparison") << int(database::atlas_page);
        QTest::newRow("comparison 1") << int(database::compare_first);
        QTest::newRow("comparison 2") << int(database::compare_second);
        QTest::newRow("preview dialog") << int(database::preview_view);
        QTest::newRow("image editor") << int(database::filter_photo_view);
        QTest::newRow("internal") << int(database::internal);
    }

    void answers_nobody_asked_for_change_no_pane()
    {
        // Each pane shows only the answer to its own request still out; an
        // answer of another requester, or one nobody waits for (a failed
        // read included), leaves every pane as it is.
        QFETCH(int, target);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        database fake;
        w->connect_db_read_slots(&fake);
        clear_panes();
        emit fake.img_got(true, database::TargetName(target));
        emit fake.img_got(false, database::TargetName(target));
        for (int i = 0; i < panes.size(); ++i)
            QVERIFY2(w->pane_scene(panes.at(i))->items().isEmpty(), qPrintable(QStringLiteral("pane %1 reacted").arg(i)));
    }

    void gallery_answer_after_losing_its_item_changes_nothing()
    {
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        const QModelIndex kept = ui()->treeGalleryMultimedia->currentIndex();
        {
            database fake;
            w->connect_db_read_slots(&fake);
            ui()->treeGalleryMultimedia->setCurrentIndex(QModelIndex());
            clear_panes();
            // Nothing of the window's own in flight: a stray answer then finds
            // no request of this target to take (one in flight would have its
            // lent copy freed under the worker).
            QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
            emit fake.img_got(true, database::gallery_view);
            QVERIFY(w->pane_scene(database::gallery_view)->items().isEmpty());
        }
        // The stand-in is gone before the picture is asked for again: it would
        // answer the request at once and free the copy the worker still reads.
        ui()->treeGalleryMultimedia->setCurrentIndex(kept);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
    }

    void illustration_answer_of_an_editor_leaves_atlas_page_alone()
    {
        if (!w->atlas_page()->atlas_filter() || w->atlas_page()->atlas_filter()->rowCount() == 0)
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no atlas records (the atlas examples are missing)"));
        ui()->tableAtlas->setCurrentIndex(w->atlas_page()->atlas_filter()->index(0, 0));
        const QString name = w->atlas_page()->atlas_filter()->index(0, 3).data().toString();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->labelDiagnosisImageName->text(), name, 30000);

        database fake;
        w->atlas_page()->connect_database(&fake);
        ui()->labelDiagnosisImageName->setText(QStringLiteral("-"));
        for (database::TargetName other : {database::atlas_record_open, database::atlas_record_add})
            emit fake.illustration_atlas_get_succeed(other);
        QCOMPARE(ui()->labelDiagnosisImageName->text(), QStringLiteral("-"));
        emit fake.illustration_atlas_get_succeed(database::atlas_page);
        QCOMPARE(ui()->labelDiagnosisImageName->text(), name);
    }

    void deleted_user_refreshes_views_only_on_success()
    {
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        database fake;
        w->connect_db_write_slots(&fake);
        QSignalSpy media(&w->media_gallery(), &MediaGallery::filling_recent_media_data);
        QSignalSpy patients(w->patients_page(), &PatientsPage::filling_table_patients);
        emit fake.delete_doctor_result(false);
        QCOMPARE(media.count(), 0);
        QCOMPARE(patients.count(), 0);
        emit fake.delete_doctor_result(true);
        QCOMPARE(media.count(), 1);
        QCOMPARE(patients.count(), 1);
        // The real worker answers the refresh; the views fill again.
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount(), 7, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(test_patient_row() >= 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
    }

    void studies_answer_of_a_failed_fill_leaves_table_empty()
    {
        database fake;
        w->patients_page()->connect_database(&fake);
        ui()->tableActs->setModel(nullptr);
        auto *failed = new StudiesTableModel;
        QPointer<StudiesTableModel> watched(failed);
        emit fake.table_acts_filled(false, failed);
        QCOMPARE(ui()->tableActs->model(), nullptr);
        // Handed over and not shown: released, not leaked.
        QTRY_VERIFY(watched.isNull());
    }
};

QTEST_MAIN(TestMainWindowLibrary)
#include "test_mainwindow_library.moc"
