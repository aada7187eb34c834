// The chosen patient across the pages of the signed-in main window: the
// comparison lists and their panes show the patient whose pictures they
// list, a slow worker's answers for a patient chosen before are not shown
// under the next one, a change of user leaves nothing of the patient before
// on show, and the login of that change comes up over the settings dialog.
// What the page changes reload and refit. The database is the suite's
// cluster; the worker is held back with a gate where an answer must come late.

#include "admin_window_fixture.h"
#include "patients_page.h"
#include "pg_window_setup.h"
#include "stored_capture.h"

#include "authorization.h"
#include "database.h"
#include "data_preview_item.h"
#include "database_settings.h"
#include "frameless_window_manager.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "page_manager.h"
#include "patient_sort_filter_proxy_model.h"
#include "studies_table_model.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QWindow>
#include <QtTest>

namespace {

const QString main_db = QStringLiteral("Corvessa Orvanta");
const QString test_patient_line = QStringLiteral("Пациент: тестовый тестовый тестовый");
const QString empty_patient_line = QStringLiteral("Пациент: Петрова Мария Ивановна");
const QString choose_patient_message = QStringLiteral("Укажите пациента на вкладке \"Пациенты\"");
const QString no_pictures_message = QStringLiteral("Изображения для указанного пациента отсутствуют");

// Holds the database worker until released: what is asked meanwhile waits
// in its queue, and the answers come late, in order.
class WorkerGate
{
public:
    explicit WorkerGate(database *worker)
    {
        QMetaObject::invokeMethod(
            worker, [this] { held.acquire(); }, Qt::QueuedConnection);
    }
    ~WorkerGate() { release(); }
    void release()
    {
        if (!released) {
            released = true;
            held.release();
        }
    }

private:
    QSemaphore held;
    bool released = false;
};

} // namespace

class TestMainWindowPatientViews : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private:
    int patient_row(int id, int src) const
    {
        PatientSortFilterProxyModel *patients = w->patients_page()->patients_filter();
        for (int row = 0; patients && row < patients->rowCount(); ++row) {
            if (patients->index(row, 0).data().toInt() == id && patients->index(row, 1).data().toInt() == src)
                return row;
        }
        return -1;
    }

    // Makes the patient current as a click on his row does.
    void choose(int id, int src)
    {
        QTRY_VERIFY_WITH_TIMEOUT(patient_row(id, src) >= 0, 30000);
        ui()->tablePatients->setCurrentIndex(w->patients_page()->patients_filter()->index(patient_row(id, src), 0));
    }

    void settle() { settle_database_answers(); }

    void show_page(int page)
    {
        w->page_manager()->setCurrentPage(page);
        QTRY_COMPARE(ui()->widgetPages->currentIndex(), page);
    }

    // Both lists of the comparison page and the atlas page's list show the
    // chosen patient's pictures, the test patient's newest in each pane.
    void patient_mode_everywhere()
    {
        choose(0, 0);
        settle();
        show_page(3);
        QTest::mouseClick(ui()->buttonActImagesToAtlasCmp, Qt::LeftButton);
        show_page(4);
        QTest::mouseClick(ui()->buttonActImagesToCmp1, Qt::LeftButton);
        QTest::mouseClick(ui()->buttonActImagesToCmp2, Qt::LeftButton);
        settle();
        for (QGraphicsView *view : {ui()->viewAtlasCmpImage, ui()->viewCmpImage1, ui()->viewCmpImage2})
            QTRY_COMPARE_WITH_TIMEOUT(view->scene()->items().size(), 1, 30000);
        for (QLabel *line : {ui()->labelAtlasCmpImagePatient, ui()->labelCmpImage1Patient, ui()->labelCmpImage2Patient})
            QCOMPARE(line->text(), test_patient_line);
    }

    QList<QLabel *> patient_lines() const
    {
        return {ui()->labelAtlasCmpImagePatient, ui()->labelCmpImage1Patient, ui()->labelCmpImage2Patient};
    }
    QList<QLabel *> messages() const
    {
        return {ui()->labelAtlasCmpImageMessage, ui()->labelCmpImage1Message, ui()->labelCmpImage2Message};
    }
    QList<QGraphicsView *> views() const
    {
        return {ui()->viewAtlasCmpImage, ui()->viewCmpImage1, ui()->viewCmpImage2};
    }
    QList<QListView *> lists() const
    {
        return {ui()->listAtlasCmpImages, ui()->listCmpImages1, ui()->listCmpImages2};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        open_admin_window();
        QVERIFY(w->is_logged_in());
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(test_patient_row() >= 0, 30000);
        // A second patient, without studies or pictures.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral(
                                           "INSERT INTO patients (id, src, name, surname, middle_name, sex, birth) "
                                           "VALUES (1, 1, 'Мария', 'Петрова', 'Ивановна', 'female', '1990-04-05')")}));
        ui()->buttonUpdatePatientsTable->click();
        QTRY_VERIFY_WITH_TIMEOUT(patient_row(1, 1) >= 0, 30000);
    }

    void cleanupTestCase() { close_admin_window(); }

    void init()
    {
        if (w)
            show_page(1);
    }

    // ---- the comparison lists follow the chosen patient ----------------------------------

    void another_patient_relabels_the_lists_and_empties_the_panes()
    {
        patient_mode_everywhere();
        choose(1, 1);
        settle();
        for (QLabel *line : patient_lines())
            QCOMPARE(line->text(), empty_patient_line);
        for (QLabel *message : messages())
            QCOMPARE(message->text(), no_pictures_message);
        for (QListView *list : lists())
            QVERIFY(list->isHidden());
        // No pane keeps a picture of the patient before.
        for (QGraphicsView *view : views())
            QVERIFY(view->scene()->items().isEmpty());

        // Back to the patient with pictures: named and shown again.
        choose(0, 0);
        settle();
        for (QLabel *line : patient_lines())
            QCOMPARE(line->text(), test_patient_line);
        for (QListView *list : lists())
            QCOMPARE(list->model()->rowCount(), 7);
        for (QGraphicsView *view : views())
            QTRY_COMPARE_WITH_TIMEOUT(view->scene()->items().size(), 1, 30000);
    }

    void late_pictures_of_a_patient_chosen_before_are_dropped()
    {
        choose(1, 1);
        settle();
        {
            // The doctor steps through the table faster than the worker answers.
            WorkerGate gate(w->database_worker());
            choose(0, 0);
            choose(1, 1);
            choose(0, 0);
            choose(1, 1);
        }
        settle();
        QCOMPARE(w->media_gallery().patient_media_model()->rowCount(), 0);
        QCOMPARE(ui()->labelPatientInfo->text(), empty_patient_line);
        QCOMPARE(w->patients_page()->patient_images()->rowCount(), 0);

        {
            WorkerGate gate(w->database_worker());
            choose(0, 0);
            choose(1, 1);
            choose(0, 0);
        }
        settle();
        // His pictures once, none of another patient's.
        QCOMPARE(w->media_gallery().patient_media_model()->rowCount(), 7);
        QCOMPARE(ui()->labelPatientInfo->text(), test_patient_line);
    }

    // ---- a change of user -----------------------------------------------------------------

    void change_of_user_comes_up_on_top_and_forgets_the_patient()
    {
        RecordingPresenter answers;
        patient_mode_everywhere();
        choose(0, 0);
        settle();
        QCOMPARE(ui()->labelPatientInfo->text(), test_patient_line);

        database_settings *settings = w->users_dialog();
        bool login_active = false;
        bool over_settings = false;
        bool settings_open_beneath = false;
        LoginDriver driver;
        QElapsedTimer waiting_for_focus;
        driver.start({[&](authorization *dialog) {
            // Given the focus once shown; a dialog that never gets it is
            // signed in after a while all the same, so the test ends. The
            // while is long: a busy machine may take seconds to activate it.
            if (!waiting_for_focus.isValid())
                waiting_for_focus.start();
            if (QApplication::activeWindow() != dialog && waiting_for_focus.elapsed() < 20000)
                return false;
            login_active = QApplication::activeWindow() == dialog;
            settings_open_beneath = settings->isVisible();
            over_settings = dialog->windowHandle() &&
                            dialog->windowHandle()->transientParent() == settings->windowHandle();
            LoginDriver::type(dialog, QStringLiteral("admin"), pg_window_setup::admin_password);
            return true;
        }});
        QTimer closer;
        closer.setInterval(20);
        bool asked = false;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (!settings->isVisible())
                return;
            if (!asked) {
                // The button of the settings dialog, inside its own modal run.
                asked = true;
                emit settings->user_reauthorization_needed();
            } else if (driver.finished() && !LoginDriver::shown_dialog()) {
                settings->reject();
            }
        });
        closer.start();
        settings->prepare_form();
        closer.stop();
        QVERIFY(driver.finished());
        QVERIFY(login_active);
        QVERIFY(settings_open_beneath);
        QVERIFY(over_settings);
        settle();

        QCOMPARE(ui()->labelPatientInfo->text(), QStringLiteral("Пациент: "));
        QVERIFY(!ui()->tablePatients->currentIndex().isValid());
        QCOMPARE(w->media_gallery().patient_media_model()->rowCount(), 0);
        for (QLabel *line : patient_lines())
            QCOMPARE(line->text(), QStringLiteral("Пациент: "));
        for (QLabel *message : messages())
            QCOMPARE(message->text(), choose_patient_message);
        for (QGraphicsView *view : views())
            QVERIFY(view->scene()->items().isEmpty());
        // Back in gallery mode for the other tests.
        show_page(4);
        QTest::mouseClick(ui()->buttonGalleryImagesToCmp1, Qt::LeftButton);
        QTest::mouseClick(ui()->buttonGalleryImagesToCmp2, Qt::LeftButton);
        show_page(3);
        QTest::mouseClick(ui()->buttonGalleryImagesToAtlasCmp, Qt::LeftButton);
        settle();
    }

    // ---- page changes ---------------------------------------------------------------------

    void patients_page_reloads_its_table_and_keeps_the_patient()
    {
        choose(0, 0);
        settle();
        show_page(2);
        settle();
        QSignalSpy asked(w->patients_page(), &PatientsPage::filling_table_patients);
        show_page(1);
        QCOMPARE(asked.count(), 1);
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(ui()->tablePatients->currentIndex().isValid(), 30000);
        QCOMPARE(ui()->tablePatients->currentIndex().row(), patient_row(0, 0));
        QCOMPARE(ui()->labelPatientInfo->text(), test_patient_line);
        QTRY_VERIFY_WITH_TIMEOUT(w->patients_page()->acts_table() && w->patients_page()->acts_table()->rowCount() == 1, 30000);
        QCOMPARE(w->media_gallery().patient_media_model()->rowCount(), 7);
    }

    void photo_page_reloads_the_gallery()
    {
        settle();
        QSignalSpy asked(&w->media_gallery(), &MediaGallery::filling_recent_media_data);
        show_page(2);
        QCOMPARE(asked.count(), 1);
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount(), 7, 30000);
        show_page(3);
        QCOMPARE(asked.count(), 1);
        settle();
    }

    void photo_page_refill_keeps_pictures_the_database_lacks()
    {
        settle();
        show_page(2);
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 30000);
        RecordingPresenter answers;
        // Waiting in the outbox: the database does not hold it yet.
        const QStringList names{QStringLiteral("kept_on_disk")};
        auto *picture = new QImage(8, 8, QImage::Format_RGB32);
        picture->fill(Qt::gray);
        DataPreviewItem *item = file_waiting_capture(
            *w, new DataPreviewItem(names.first(), QDateTime::currentDateTime(), media_picture, true), picture,
            images_path);
        QVERIFY(item);
        const QString file = item->file_path;
        const auto listed = [this](const QString &name) {
            int found = 0;
            for (int row = 0; row < w->media_gallery().recent_media_model()->rowCount(); ++row)
                found += w->media_gallery().recent_media_model()->item(row)->text().startsWith(name) ? 1 : 0;
            return found;
        };
        for (const QString &name : names)
            QCOMPARE(listed(name), 1);
        show_page(1);
        show_page(2);
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount(), 8, 30000);
        for (const QString &name : names)
            QCOMPARE(listed(name), 1);
        QFile::remove(file);
    }

    void patients_table_columns_follow_the_window()
    {
        settle();
        QTableView *table = ui()->tablePatients;
        const auto fitted = [table] {
            const int width = table->width() - 20;
            // The two key columns are narrower than the header's least width.
            return table->columnWidth(3) == int(0.16 * width) && table->columnWidth(6) == int(0.16 * width) &&
                   table->columnWidth(2) == int(0.1 * width);
        };
        QTRY_VERIFY(fitted());
        const QSize before = w->size();
        w->resize(before.width() + 300, before.height());
        QTRY_VERIFY(table->width() > 0 && fitted());
        w->resize(before);
        QTRY_VERIFY(fitted());

        // Maximising: the table is wider; the frame manager's signal refits it.
        table->setColumnWidth(3, 5);
        emit w->frame_manager()->windowMaximized();
        QVERIFY(fitted());
    }
};

QTEST_MAIN(TestMainWindowPatientViews)
#include "test_mainwindow_patient_views.moc"
