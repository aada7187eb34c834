// The patients page on its own, on a bare host of the main window's form and
// without a worker: the form's widgets reach the page through its own
// connections, and the chosen patient it offers follows the table.
#include "page_widgets.h"
#include "patients_page.h"
#include "ui_mainwindow.h"

#include "add_act.h"
#include "add_patient.h"
#include "database.h"
#include "patient_sort_filter_proxy_model.h"
#include "patients_table_model.h"
#include "studies_table_model.h"
#include "preview.h"

#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

RecordTableModel::Row patient_row(int id, int src, const QString &surname)
{
    return {id,           src,       QStringLiteral("Анна"), surname,   QStringLiteral("Ивановна"), 2,
            QDate(1980, 1, 2), QString(), QString(), QString(), 1, 0};
}

} // namespace

class TestPatientsPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> host;
    Ui::MainWindow ui;
    std::unique_ptr<add_patient> patient_editor;
    std::unique_ptr<add_act> study_window;
    std::unique_ptr<Preview> preview;
    QStandardItemModel media;
    PatientsPage *page = nullptr;

    // Chooses the table's row, as a click on it does.
    void choose_row(int row) { ui.tablePatients->setCurrentIndex(page->patients_filter()->index(row, 0)); }

private slots:
    void init()
    {
        host = std::make_unique<QWidget>();
        ui.setupUi(host.get());
        patient_editor = std::make_unique<add_patient>();
        study_window = std::make_unique<add_act>();
        preview = std::make_unique<Preview>();
        PatientsPage::Services services;
        services.patient_media_model = &media;
        services.patient_dialog = patient_editor.get();
        services.act_dialog = study_window.get();
        services.preview_dialog = preview.get();
        services.strip_delegate_owner = ui.widgetPages;
        page = new PatientsPage(page_widgets::patients(ui), std::move(services), host.get());
        // The worker's answer to the first fill: two patients.
        auto *patients = new PatientsTableModel;
        patients->set_rows({patient_row(7, 1, QStringLiteral("Первая")), patient_row(9, 2, QStringLiteral("Вторая"))});
        page->on_tablePatients_fill(true, patients);
    }

    void cleanup()
    {
        delete page;
        page = nullptr;
        host.reset();
        preview.reset();
        study_window.reset();
        patient_editor.reset();
    }

    void form_widgets_reach_the_page()
    {
        // Once bound by name on the window, now connected by the page: each
        // reaches it exactly once.
        choose_row(0);
        QSignalSpy patients(page, &PatientsPage::filling_table_patients);
        QSignalSpy studies(page, &PatientsPage::filling_table_acts);
        QSignalSpy pictures(page, &PatientsPage::filling_patient_media_data);
        ui.buttonUpdatePatientsTable->click();
        QCOMPARE(patients.count(), 1);
        QCOMPARE(ui.tablePatients->model(), nullptr); // asked again: the old rows go

        auto *refilled = new PatientsTableModel;
        refilled->set_rows({patient_row(7, 1, QStringLiteral("Первая"))});
        page->on_tablePatients_fill(true, refilled); // the patient is chosen again
        QCOMPARE(page->chosen_patient(), qMakePair(7, 1));
        studies.clear();
        pictures.clear();
        ui.buttonUpdateActsTable->click();
        QCOMPARE(studies.count(), 1);
        QCOMPARE(studies.first().at(1).toString(), QStringLiteral("7"));
        QCOMPARE(pictures.count(), 1);
        QCOMPARE(pictures.first().at(1).toInt(), 7);

        // Typing into the search forgets the patient's line and filters.
        QVERIFY(ui.buttonAddAct->isEnabled());
        QTest::keyClicks(ui.editSearchPatient, QStringLiteral("zzz"));
        QVERIFY(!ui.buttonAddAct->isEnabled());
        QCOMPARE(ui.labelPatientInfo->text(), QStringLiteral("Пациент: "));
        QCOMPARE(page->patients_filter()->rowCount(), 0);
    }

    void added_patient_is_chosen_and_shown()
    {
        choose_row(0);
        QSignalSpy studies(page, &PatientsPage::filling_table_acts);
        // A search the new patient does not match is let go; the worker
        // appends his row just before it answers.
        ui.editSearchPatient->setText(QStringLiteral("Втор"));
        QCOMPARE(page->patients_filter()->rowCount(), 1);
        page->patients_table()->append_row(patient_row(12, 1, QStringLiteral("Новая")));
        page->on_patient_addSucceed();
        QCOMPARE(page->chosen_patient(), qMakePair(12, 1));
        QVERIFY(ui.editSearchPatient->text().isEmpty());
        QVERIFY(ui.tablePatients->selectionModel()->isRowSelected(ui.tablePatients->currentIndex().row(), {}));
        QVERIFY(!studies.isEmpty());
        QCOMPARE(studies.last().at(1).toString(), QStringLiteral("12"));
    }

    void chosen_patient_follows_table_and_search()
    {
        QSignalSpy changed(page, &PatientsPage::patient_changed);
        QCOMPARE(page->chosen_patient(), qMakePair(-1, -1));
        QVERIFY(!page->shown_patient());
        choose_row(1);
        QCOMPARE(page->chosen_patient(), qMakePair(9, 2));
        QCOMPARE(changed.count(), 1);
        // The comparison lists title his pictures with his full name.
        const std::optional<PatientsPage::ShownPatient> shown = page->shown_patient();
        QVERIFY(shown);
        QCOMPARE(shown->key, qMakePair(9, 2));
        QCOMPARE(shown->full_name, QStringLiteral("Вторая Анна Ивановна"));
        choose_row(0);
        QCOMPARE(page->chosen_patient(), qMakePair(7, 1));
        QCOMPARE(changed.count(), 2);

        // A row the search hides is no chosen patient.
        ui.tablePatients->setRowHidden(0, true);
        QCOMPARE(page->chosen_patient(), qMakePair(-1, -1));
        QVERIFY(!page->shown_patient());
        ui.tablePatients->setRowHidden(0, false);

        // Another user: nobody is chosen, nor chosen again by the next fill.
        page->forget_chosen_patient();
        QCOMPARE(page->chosen_patient(), qMakePair(-1, -1));
        page->update_tablePatients();
        auto *again = new PatientsTableModel;
        again->set_rows({patient_row(7, 1, QStringLiteral("Первая"))});
        page->on_tablePatients_fill(true, again);
        QCOMPARE(page->chosen_patient(), qMakePair(-1, -1));
    }

    void chosen_study_follows_studies_table()
    {
        // The atlas entry's pictures come from the study current here.
        QVERIFY(!page->chosen_study());
        auto *studies = new StudiesTableModel;
        studies->set_rows({{31, 2, QStringLiteral("a"), QStringLiteral("b"), QString(), QString(), QString(), 1, 7, 1,
                            1, 1, 0, 0, QDate(2024, 1, 2)}});
        page->on_tableActs_fill(true, studies);
        QVERIFY(!page->chosen_study());
        ui.tableActs->setCurrentIndex(ui.tableActs->model()->index(0, 2));
        const std::optional<QPair<int, int>> chosen = page->chosen_study();
        QVERIFY(chosen);
        QCOMPARE(*chosen, qMakePair(31, 2));
    }

    void header_texts_stay_whole_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("smallest window") << QSize(1000, 720);
        QTest::newRow("wide window") << QSize(1600, 1000);
    }

    void header_texts_stay_whole()
    {
        // The columns keep their share of the table's width; a header text
        // wider than its column breaks onto lines the header makes room for,
        // instead of being cut at both ends ("ата рождени").
        QFETCH(QSize, window);
        ui.widgetPages->setCurrentWidget(ui.pagePatients);
        host->resize(window);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        page->on_tablePatients_resize(); // as the window does when the page is shown
        auto *studies = new StudiesTableModel;
        studies->set_rows({{31, 2, QStringLiteral("a"), QStringLiteral("b"), QString(), QString(), QString(), 1, 7, 1,
                            1, 1, 0, 0, QDate(2024, 1, 2)}});
        page->on_tableActs_fill(true, studies);
        QCoreApplication::processEvents();

        for (QTableView *table : {ui.tablePatients, ui.tableActs}) {
            QHeaderView *header = table->horizontalHeader();
            const QImage image = header->grab().toImage();
            // White text on the dark header: a text cut at a side or at the
            // bottom leaves its strokes on the section's outermost pixels.
            const auto text_at = [&image](int x, int y) { return qGray(image.pixel(x, y)) > 128; };
            const int bottom = image.height() - 2; // above the bottom border
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section) || header->sectionViewportPosition(section) < 0)
                    continue;
                const int left = header->sectionViewportPosition(section);
                const int right = qMin(left + header->sectionSize(section), image.width()) - 2; // before its border
                if (right <= left || left + header->sectionSize(section) > table->viewport()->width())
                    continue; // the stretched last column may run past the view
                const QString text = table->model()->headerData(section, Qt::Horizontal).toString();
                for (int y = 0; y <= bottom; ++y)
                    QVERIFY2(!text_at(left, y) && !text_at(right, y), qPrintable(text + " is cut at a side"));
                for (int x = left; x <= right; ++x)
                    QVERIFY2(!text_at(x, bottom), qPrintable(text + " is cut at the bottom"));
            }
        }
    }

    void edited_card_is_the_one_opened()
    {
        // The editor's answer changes the card it showed, whatever the table
        // chose meanwhile.
        choose_row(1);
        QTimer::singleShot(0, patient_editor.get(), &QDialog::reject);
        emit ui.tablePatients->doubleClicked(ui.tablePatients->currentIndex());
        choose_row(0);
        QSignalSpy edited(page, &PatientsPage::editing_patient);
        emit patient_editor->send_data_to_edit_patient({QStringLiteral("changed")});
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.first().at(1).toInt(), 9);
        QCOMPARE(edited.first().at(2).toInt(), 2);
        QCOMPARE(edited.first().at(3).toStringList(), QStringList{QStringLiteral("changed")});
    }

    void failed_fill_is_told_and_asked_again_when_the_server_is_back()
    {
        choose_row(0);
        // A worker that is never started: only its news of the connection
        // reaches the page; the test answers the page's requests itself.
        database worker;
        page->connect_database(&worker);
        QObject::disconnect(page, &PatientsPage::filling_table_patients, &worker, nullptr);
        QSignalSpy asked(page, &PatientsPage::filling_table_patients);
        QSignalSpy told(page, &PatientsPage::toast_requested);

        ui.buttonUpdatePatientsTable->click();
        QCOMPARE(asked.count(), 1);
        // The server is away: the worker answers a failure with no rows.
        page->on_tablePatients_fill(false, new PatientsTableModel);
        QCOMPARE(told.count(), 1);
        const QString message = told.first().first().toString();
        QVERIFY2(message.contains(QStringLiteral("Список пациентов не загружен")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("базой данных")), qPrintable(message));
        QCOMPARE(page->chosen_patient(), qMakePair(-1, -1));
        QCOMPARE(ui.labelPatientInfo->text(), QStringLiteral("Пациент: "));

        // Back: the table is asked for again, and the patient chosen before
        // the outage is chosen again.
        emit worker.connection_restored();
        QCOMPARE(asked.count(), 2);
        auto *patients = new PatientsTableModel;
        patients->set_rows({patient_row(7, 1, QStringLiteral("Первая")), patient_row(9, 2, QStringLiteral("Вторая"))});
        page->on_tablePatients_fill(true, patients);
        QCOMPARE(page->chosen_patient(), qMakePair(7, 1));
        QCOMPARE(told.count(), 1);

        // A later return finds the table whole: nothing is asked.
        emit worker.connection_restored();
        QCOMPARE(asked.count(), 2);
    }
};

QTEST_MAIN(TestPatientsPage)
#include "test_patients_page.moc"
