// The study window without a database: the study record's encodings, the
// questionnaire's rules, closing, the checks made on saving, pictures taken
// into the study (series numbers, check states, deleting), and the study's
// report: its variables, pictures, template, PDF text and preview.

#include "study_window_fixture.h"

#include "data_preview_item.h"
#include "hostile_pictures.h"
#include "key_combination_table.h"
#include "pdf_text.h"
#include "recording_presenter.h"
#include "report_engine.h"
#include "report_preview.h"
#include "study_record_codec.h"
#include "held_picture_reader.h"

#include <QDir>
#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace study_fixture;

namespace {

// Gives the list's model as a QStandardItemModel so that tests can tick rows directly, as a click
// would. Row 0 is "Нет", and the choices proper start at row 1.
QStandardItemModel *items_of(add_act &window, const char *list)
{
    return qobject_cast<QStandardItemModel *>(child<MultiListWidget>(window, list)->model());
}

// Makes a picture row without an owner; the model or series it is appended to takes it over. A
// serie of -1 means that the picture belongs to no series.
DataPreviewItem *picture(int id, int serie, bool stored)
{
    // The id also serves as the minute of the time, so pictures get different times in the order
    // of their ids. It has to stay between 0 and 59 for the time to be valid.
    auto *item = new DataPreviewItem(QStringLiteral("p%1").arg(id), QDateTime(QDate(2026, 1, 1), QTime(10, id)),
                                     media_picture, false);
    item->id = id;
    item->src = 1;
    item->serie_id = serie;
    item->stored_in_db = stored;
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    item->setIcon(QIcon(QPixmap::fromImage(image)));
    return item;
}

// Makes a stored series with one stored picture per id. Rows follow the order of ids, which is
// what lets the tests tell a kept order from a reversed one.
DataPreviewItem *serie(int serie_id, const QList<int> &ids)
{
    auto *root = new DataPreviewItem(QStringLiteral("serie_%1").arg(serie_id), QDateTime(QDate(2026, 1, 1), QTime(9, 0)),
                                     media_serie, false);
    root->serie_id = serie_id;
    root->stored_in_db = true;
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::blue);
    root->setIcon(QIcon(QPixmap::fromImage(image)));
    for (int id : ids)
        root->appendRow(picture(id, serie_id, true));
    return root;
}

} // namespace

// There is no init here that resets things between tests, so the signed-in doctor and the program
// folder set at the start hold for the whole run. A test that changes either puts it back itself,
// and does so before its first check.
class TestStudyWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir program_dir;

private slots:
    // Runs once before the tests. The doctor signed in here is the one whose id and name the study
    // records and reports below are expected to carry.
    void initTestCase()
    {
        QDir().mkpath(data_folder_path);
        current_act_type = 1;
        current_user.set(doctor());
        // The shipped template, found as the program finds it.
        qputenv("ORVANTA_PROGRAM_DIR", program_dir.path().toUtf8());
        // ORVANTA_SOURCE_DIR has to name the source tree. The template goes into a temporary
        // folder that lives as long as the test object, and the tests expecting the template's
        // layout depend on this copy.
        QFile::copy(qEnvironmentVariable("ORVANTA_SOURCE_DIR") + QStringLiteral("/resources/program_files/report.lrxml"),
                    program_dir.filePath(QStringLiteral("report.lrxml")));
    }

    // ---- the study record ----

    void choice_text_encoding_data()
    {
        // The stored text is a number with one bit per choice, not counting "Нет", followed by a
        // colon and the free text when "Другое" is ticked. The list column is an index into
        // choice_lists().
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("reopened");
        QTest::addColumn<QString>("reopened_other");
        QTest::newRow("nothing") << 0 << QStringList() << QString() << "0" << QStringList() << QString();
        // "Нет" stands for no bits at all, so it is stored as 0. The free text "x" is dropped
        // because "Другое" is not ticked.
        QTest::newRow("Нет") << 0 << QStringList{"Нет"} << "x" << "0" << QStringList() << QString();
        // The second choice has bit value 2. In the next row the first and the third give 1 + 4 =
        // 5.
        QTest::newRow("second") << 0 << QStringList{"Боли"} << QString() << "2" << QStringList{"Боли"} << QString();
        QTest::newRow("first and third") << 0 << QStringList{"Нарушения цикла", "Бели"} << QString() << "5"
                                         << QStringList{"Нарушения цикла", "Бели"} << QString();
        QTest::newRow("other alone") << 1 << QStringList{"Другое"} << "abc" << "0:abc" << QStringList{"Другое"} << "abc";
        // Just the first colon separates, so "2:a:b:c" reads back as bit value 2 and the text
        // "a:b:c".
        QTest::newRow("colon kept") << 3 << QStringList{"ВПЧ", "Другое"} << "a:b:c" << "2:a:b:c"
                                    << QStringList{"ВПЧ", "Другое"} << "a:b:c";
        // The two directions differ here: the colon is written although no text follows it, but on
        // reading an empty text brings "Другое" back unticked.
        QTest::newRow("empty other") << 7 << QStringList{"Крио", "Другое"} << QString() << "2:" << QStringList{"Крио"}
                                     << QString();
        // This list has no free text, so a ticked "Другое" and its "x" leave no trace, not even a
        // colon.
        QTest::newRow("surveys never other") << 5 << QStringList{"Биопсия", "Другое"} << "x" << "4"
                                             << QStringList{"Биопсия"} << QString();
        // All five choices together give 1 + 2 + 4 + 8 + 16 = 31, the largest number this list can
        // store.
        QTest::newRow("all contraception") << 6 << QStringList{"КОК", "ЧПОК", "ВМС", "Презерватив", "Спермициды"}
                                           << QString() << "31"
                                           << QStringList{"КОК", "ЧПОК", "ВМС", "Презерватив", "Спермициды"} << QString();
    }

    void choice_text_encoding()
    {
        QFETCH(int, list);
        QFETCH(QStringList, checked);
        QFETCH(QString, other);
        QFETCH(QString, stored);
        QFETCH(QStringList, reopened);
        QFETCH(QString, reopened_other);
        const study_record::choice_list &choices = study_record::choice_lists().at(list);
        QCOMPARE(study_record::encode_choices(checked, choices, other), stored);
        // Decodes the expected text and not what encode_choices returned, so each direction is
        // held to the table separately.
        const study_record::decoded_choices decoded = study_record::decode_choices(stored, choices);
        QCOMPARE(decoded.to_check, reopened);
        QCOMPARE(decoded.other_text, reopened_other);
    }

    void unreadable_choice_texts_read_as_nothing()
    {
        const study_record::choice_list &complaints = study_record::choice_lists().at(0);
        // A text that is not a number ticks nothing and raises no error, so an odd value in the
        // record still lets the study open.
        QCOMPARE(study_record::decode_choices(QStringLiteral("abc"), complaints).to_check, QStringList());
        // Bits beyond the listed choices are ignored.
        QCOMPARE(study_record::decode_choices(QStringLiteral("96"), complaints).to_check, QStringList());
        // The five choices take the bit values 1 to 16. 96 is 64 + 32, both beyond them, and gives
        // nothing; 33 is 32 + 1, so the first choice is kept and the stray bit does not spoil it.
        QCOMPARE(study_record::decode_choices(QStringLiteral("33"), complaints).to_check,
                 QStringList{QStringLiteral("Нарушения цикла")});
    }

    void questionnaire_round_trip_through_the_record()
    {
        add_act window;
        window.prepare_add_form(patient(), 0);
        fill_everything(window);
        // Gives the questionnaire as 40 values by position: two ids, two counts, a date, twelve
        // choice and free texts at 5 to 16, and the findings at 17 to 39.
        const QVariantList stored = window.collect_specific_act_data();
        QCOMPARE(stored.size(), 40);
        // An id of -1 marks a questionnaire that has not been stored yet.
        QCOMPARE(stored.at(0).toInt(), -1);
        QCOMPARE(stored.at(1).toInt(), -1);
        QCOMPARE(stored.at(2).toInt(), 2);
        QCOMPARE(stored.at(3).toInt(), 100);
        QCOMPARE(stored.at(4).toDate(), QDate(2026, 11, 30));
        QStringList texts;
        for (int k = 5; k <= 16; ++k)
            texts << stored.at(k).toString();
        QCOMPARE(texts, expected_contents_texts());
        QStringList findings;
        for (int k = 17; k <= 39; ++k) {
            // Odd positions say whether a finding is there, and the even one after it holds its
            // detail. The type is checked as well, because a number in place of the bool would
            // turn into the same text further on.
            if (k % 2 || k == 39) {
                QCOMPARE(stored.at(k).type(), QVariant::Bool);
                findings << (stored.at(k).toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            } else {
                // A detail may be null, which is not the same as index 0. Writing it as <null>
                // keeps the two apart in the comparison.
                findings << (stored.at(k).isNull() ? QStringLiteral("<null>") : stored.at(k).toString());
            }
        }
        QCOMPARE(findings, expected_findings());

        // Read back into a window that showed something else before.
        add_act reopened;
        reopened.prepare_add_form(patient(), 0);
        // Sets answers that fill_form has to take back. On an untouched window a fill_form that
        // ticks what is stored but forgets to clear the rest would pass unnoticed.
        check(reopened, "editContraception", {QStringLiteral("ВМС")});
        combo(reopened, QStringLiteral("comboBoxOpenGlands1"))->setCurrentIndex(1);
        reopened.fill_form(stored);
        // Both windows are written out as text, one entry per widget with its value and whether it
        // is enabled. The first list is then adjusted for the few things the record does not keep.
        QStringList before = widget_states(window);
        QStringList after = widget_states(reopened);
        // "Другое" without a text is not kept, and its field closes.
        before.replaceInStrings(QStringLiteral("editTreatment=Лазер|Другое"), QStringLiteral("editTreatment=Лазер"));
        before.replaceInStrings(QStringLiteral("editOtherTreatment= on"), QStringLiteral("editOtherTreatment= off"));
        // A detail chosen for a finding taken back is not stored either.
        before.replaceInStrings(QStringLiteral("comboBoxKeratosis2=1 off"), QStringLiteral("comboBoxKeratosis2=0 off"));
        // Takes the study's date, the diagnoses and the conclusion out of both lists. They are not
        // among the questionnaire's 40 values, so fill_form has nothing to restore them from.
        for (QStringList *states : {&before, &after})
            states->erase(std::remove_if(states->begin(), states->end(),
                                         [](const QString &s) { return s.startsWith(QLatin1String("editActDate")) ||
                                                                       (s.startsWith(QLatin1String("edit")) &&
                                                                        s.contains(QLatin1String("Diagnosis"))) ||
                                                                       s.startsWith(QLatin1String("editConclusion")); }),
                          states->end());
        QCOMPARE(after, before);
    }

    void none_is_exclusive_and_other_fields_follow()
    {
        add_act window;
        window.prepare_add_form(patient(), 0);
        QStandardItemModel *items = items_of(window, "editComplaints");
        auto *other = child<QLineEdit>(window, "editOtherComplaints");
        // Ticking a choice clears "Нет", and unticking the last one brings it back, so the list is
        // not left with nothing ticked.
        items->item(2)->setCheckState(Qt::Checked); // Боли
        QCOMPARE(items->item(0)->checkState(), Qt::Unchecked);
        items->item(2)->setCheckState(Qt::Unchecked);
        QCOMPARE(items->item(0)->checkState(), Qt::Checked);
        items->item(6)->setCheckState(Qt::Checked); // Другое
        QVERIFY(other->isEnabled());
        other->setText(QStringLiteral("текст"));
        items->item(0)->setCheckState(Qt::Unchecked); // "Нет" cannot be cleared by itself
        QCOMPARE(items->item(0)->checkState(), Qt::Unchecked);
        // Ticking "Нет" clears the others and locks the free-text field but leaves its text in
        // place, so a mistaken click loses nothing. What is stored is still a plain 0, without
        // that text.
        items->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(items->item(6)->checkState(), Qt::Unchecked);
        QVERIFY(!other->isEnabled());
        QCOMPARE(other->text(), QStringLiteral("текст"));
        QCOMPARE(window.collect_specific_act_data().at(5).toString(), QStringLiteral("0"));
        // The surveys have no field for a free text, in line with the encoding, which drops
        // "Другое" for that list.
        QVERIFY(window.findChild<QLineEdit *>(QStringLiteral("editOtherSurveys")) == nullptr);
        QCOMPARE(child<QSpinBox>(window, "editNumBirths")->maximum(), 50);
        QCOMPARE(child<QSpinBox>(window, "editNumAbortions")->maximum(), 100);
        QComboBox *mosaic = combo(window, QStringLiteral("comboBoxMosaic2"));
        // The detail of a finding stays locked until the finding is set to be there. The cervix
        // detail further down is open from the start.
        QVERIFY(!mosaic->isEnabled());
        combo(window, QStringLiteral("comboBoxMosaic1"))->setCurrentIndex(1);
        QVERIFY(mosaic->isEnabled());
        QVERIFY(combo(window, QStringLiteral("comboBoxCervix2"))->isEnabled());
    }

    // ---- opening, saving, closing ----

    void new_study_record_and_checks_on_saving()
    {
        RecordingPresenter presenter;
        add_act window;
        QSignalSpy adding(&window, &add_act::adding_act);
        window.prepare_add_form(patient(), 0);
        QCOMPARE(child<QLabel>(window, "labelPatientName")->text(), QStringLiteral("Петрова М. И."));
        QCOMPARE(child<QLabel>(window, "labelDoctorName")->text(), QStringLiteral("Сидорова А. В."));
        QCOMPARE(child<QDateEdit>(window, "editActDate")->date(), QDate::currentDate());

        // Calls the click handler with the required diagnosis still empty. The window answers by
        // turning to page 1 and sends nothing, and no message box appears.
        window.on_buttonAddAct_clicked(); // no incoming diagnosis
        QCOMPARE(adding.count(), 0);
        QCOMPARE(child<QStackedWidget>(window, "widgetPages")->currentIndex(), 1);
        QVERIFY(presenter.messages.isEmpty());

        // A single space counts as a diagnosis; the check is for an empty text.
        child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral(" "));
        window.on_buttonAddAct_clicked();
        QCOMPARE(adding.count(), 1);
        const QVariantList act = adding.first().at(0).toList();
        QCOMPARE(act.size(), 15);
        // These four are ids a new study does not have yet.
        for (int k : {0, 1, 12, 13})
            QCOMPARE(act.at(k).toInt(), -1);
        QCOMPARE(act.at(7).toInt(), 1);
        QCOMPARE(act.at(8).toInt(), 7);
        QCOMPARE(act.at(10).toInt(), 3);
        QCOMPARE(act.at(14).toDate(), QDate::currentDate());
        // The third argument is the window's own picture model and not a copy, so the receiver
        // sees the very rows the window shows.
        QCOMPARE(adding.first().at(2).value<QStandardItemModel *>(), window.study_media());

        // A failure report lets the doctor save again; success closes.
        window.on_study_save_failed();
        // The window stays usable after a reported failure: the same button sends the study again
        // with nothing retyped.
        window.on_buttonAddAct_clicked();
        QCOMPARE(adding.count(), 2);

        // Without a signed-in user nothing is sent.
        current_user.set(doctor_info::nobody());
        add_act anonymous;
        QSignalSpy anonymous_adding(&anonymous, &add_act::adding_act);
        anonymous.prepare_add_form(patient(), 0);
        // The diagnosis is filled in so that the missing user is the one thing left to stop the
        // save.
        child<QTextEdit>(anonymous, "editIncomingDiagnosis")->setPlainText(QStringLiteral("д"));
        anonymous.on_buttonAddAct_clicked();
        // Signs the doctor back in before the comparisons. They return from the test when they
        // fail, and the tests after this one would then run without a user.
        current_user.set(doctor());
        QCOMPARE(anonymous_adding.count(), 0);
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.first().title, QStringLiteral("Внимание"));
        QVERIFY(presenter.messages.first().text.startsWith(QStringLiteral("Текущий пользователь не установлен. \n")));
    }

    void closing_asks_only_when_something_may_be_lost()
    {
        RecordingPresenter presenter;
        presenter.answer = QMessageBox::No;
        add_act window;
        window.prepare_add_form(patient(), 0);
        window.show();
        window.close();
        QCOMPARE(presenter.messages.size(), 1); // a new study always asks
        QVERIFY(window.isVisible());
        presenter.answer = QMessageBox::Ok;
        window.close();
        QVERIFY(!window.isVisible());

        // An opened study without changes closes at once; after one it asks.
        presenter.messages.clear();
        QSignalSpy asking(&window, &add_act::getting_doc);
        // Opening is in two steps: this call asks for the study and for its doctor, and the window
        // appears once on_get_act_succeed brings the answer.
        window.prepare_edit_form(patient(), act(5, 1, 3, 1, 9, 1), 0);
        QCOMPARE(asking.count(), 1);
        // The window's own current questionnaire serves as the stored one, which saves writing out
        // forty values.
        window.on_get_act_succeed({5, 1, QStringLiteral("д"), QString(), QString(), QString(), QString(), 1, 7, 1, 3, 1,
                                   9, 1, QDate(2026, 1, 2)},
                                  window.collect_specific_act_data());
        QVERIFY(window.isVisible());
        // The date of a stored study cannot be changed, unlike that of a new one.
        QVERIFY(!child<QDateEdit>(window, "editActDate")->isEnabled());
        window.close();
        QVERIFY(presenter.messages.isEmpty());
        QVERIFY(!window.isVisible());

        window.prepare_edit_form(patient(), act(5, 1, -1, -1, 9, 1), 0);
        QCOMPARE(asking.count(), 1); // an unknown doctor is not asked for
        window.on_get_act_succeed({5, 1, QStringLiteral("д"), QString(), QString(), QString(), QString(), 1, 7, 1, -1,
                                   -1, 9, 1, QDate(2026, 1, 2)},
                                  window.collect_specific_act_data());
        QCOMPARE(child<QLabel>(window, "labelDoctorName")->text(), QStringLiteral("не установлено"));
        // One changed answer is enough for the window to ask. The value must still be 3 after
        // "Нет".
        child<QSpinBox>(window, "editNumBirths")->setValue(3);
        presenter.answer = QMessageBox::No;
        window.close();
        QCOMPARE(presenter.messages.size(), 1);
        QVERIFY(window.isVisible());
        QCOMPARE(child<QSpinBox>(window, "editNumBirths")->value(), 3);
        window.on_buttonAddAct_clicked(); // the doctor is unknown: the warning
        // The study's doctor is unknown, so the save ends in a warning. Together with the question
        // just refused that makes two messages.
        QCOMPARE(presenter.messages.size(), 2);
        presenter.answer = QMessageBox::Ok;
        window.close();
    }

    // A stored study as the data layer answers it.
    static QVariantList stored_study(int id)
    {
        // Position 0 is the id, 2 the incoming diagnosis, 10 and 11 the doctor's id and src, and
        // 14 the date. The tests change entries by these positions, and the id has to match the
        // one the window asked for.
        return {id, 1, QStringLiteral("д"), QString(), QString(), QString(), QString(), 1, 7, 1, 3, 1, 9, 1,
                QDate(2026, 1, 2)};
    }

    void study_window_blocks_the_main_window_in_both_modes()
    {
        RecordingPresenter presenter;
        QWidget main_window;
        main_window.show();
        add_act window;

        // A stored study shows itself once read, without a loop of its own.
        window.prepare_edit_form(patient(), act(5, 1, 3, 1, 9, 1), 0);
        window.on_get_act_succeed(stored_study(5), window.collect_specific_act_data());
        QVERIFY(window.isVisible());
        // The window was shown and not run with exec, so it has to set the modality itself;
        // otherwise the main window would stay open to clicks.
        QCOMPARE(window.windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), &window);
        window.close();
        QVERIFY(!window.isVisible());
        // Once closed, it must no longer block the main window.
        QVERIFY(!QApplication::activeModalWidget());

        // A new study, run by the patients page.
        window.prepare_add_form(patient(), 0);
        Qt::WindowModality running = Qt::NonModal;
        QWidget *modal = nullptr;
        // Runs inside exec. The values are just noted here and compared afterwards: a failed
        // comparison would leave the lambda before close, and exec would then not return.
        QTimer::singleShot(0, &window, [&] {
            running = window.windowModality();
            modal = QApplication::activeModalWidget();
            window.close();
        });
        window.exec();
        QCOMPARE(running, Qt::ApplicationModal);
        QCOMPARE(modal, &window);
    }

    void the_boxes_answer_with_da_and_net()
    {
        RecordingPresenter presenter;
        presenter.answer = QMessageBox::No;
        add_act window;
        window.prepare_add_form(patient(), 0);
        window.show();
        window.close();
        QCOMPARE(presenter.messages.size(), 1);
        // A question has two buttons while the warning below has a single one, "Да". Comparing the
        // whole set of labels also catches an extra button.
        const MessageButtonLabels question{{QMessageBox::Ok, QStringLiteral("Да")}, {QMessageBox::No, QStringLiteral("Нет")}};
        QCOMPARE(presenter.messages.last().labels, question);

        current_user.set(doctor_info::nobody());
        add_act anonymous;
        anonymous.prepare_add_form(patient(), 0);
        child<QTextEdit>(anonymous, "editIncomingDiagnosis")->setPlainText(QStringLiteral("д"));
        anonymous.on_buttonAddAct_clicked();
        // Signs the doctor back in ahead of the checks, for the sake of the tests that follow.
        current_user.set(doctor());
        QCOMPARE(presenter.messages.size(), 2);
        QVERIFY(presenter.messages.last().text.startsWith(QStringLiteral("Текущий пользователь не установлен")));
        const MessageButtonLabels warning{{QMessageBox::Ok, QStringLiteral("Да")}};
        QCOMPARE(presenter.messages.last().labels, warning);
        presenter.answer = QMessageBox::Ok;
    }

    void escape_closes_as_the_close_button_does_data()
    {
        QTest::addColumn<bool>("edit_mode");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("asks");
        // A new study asks even when nothing was typed, while an opened one asks just when
        // something was changed.
        QTest::newRow("new study") << false << false << true;
        QTest::newRow("opened study, unchanged") << true << false << false;
        QTest::newRow("opened study, changed") << true << true << true;
    }

    void escape_closes_as_the_close_button_does()
    {
        QFETCH(bool, edit_mode);
        QFETCH(bool, changed);
        QFETCH(bool, asks);
        RecordingPresenter presenter;
        presenter.answer = QMessageBox::No;
        add_act window;
        // A stored study appears by itself when its answer comes. A new one has to be shown here,
        // because preparing it does not show it.
        if (edit_mode) {
            window.prepare_edit_form(patient(), act(5, 1, 3, 1, 9, 1), 0);
            window.on_get_act_succeed(stored_study(5), window.collect_specific_act_data());
        } else {
            window.prepare_add_form(patient(), 0);
            window.show();
        }
        QVERIFY(window.isVisible());
        if (changed)
            child<QSpinBox>(window, "editNumBirths")->setValue(4);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(presenter.messages.size(), asks ? 1 : 0);
        // With the answer set to "Нет" the window stays exactly when there was a question, so one
        // column serves both checks.
        QCOMPARE(window.isVisible(), asks);
        if (!asks)
            return;
        QCOMPARE(presenter.messages.first().text,
                 QStringLiteral("Вы действительно хотите закрыть исследование?\nВсе несохраненные данные будут потеряны"));
        // Refusing to close must not undo the change that caused the question.
        if (changed)
            QCOMPARE(child<QSpinBox>(window, "editNumBirths")->value(), 4);
        presenter.answer = QMessageBox::Ok;
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    void one_study_window_replacing_asks_first()
    {
        RecordingPresenter presenter;
        presenter.answer = QMessageBox::No;
        add_act window;
        // Counts how often a study was asked for. A refused replacement must not ask, since its
        // answer would come to a window still holding the old study.
        QSignalSpy reads(&window, &add_act::getting_act);
        // Gives true when the window takes the new study on, and false when the doctor chose to
        // keep the current one.
        QVERIFY(window.prepare_edit_form(patient(), act(5, 1, 3, 1, 9, 1), 0));
        window.on_get_act_succeed(stored_study(5), window.collect_specific_act_data());
        QVERIFY(window.isVisible());
        child<QSpinBox>(window, "editNumBirths")->setValue(4);

        // Another stored study, then a new one: kept on "Нет", nothing asked for.
        QVERIFY(!window.prepare_edit_form(patient(), act(6, 1, 3, 1, 10, 1), 0));
        QVERIFY(!window.prepare_add_form(patient(), 0));
        // Each refused attempt asks once, and the second one asks although it is for a new study.
        QCOMPARE(presenter.messages.size(), 2);
        QCOMPARE(reads.count(), 1);
        QVERIFY(window.isVisible());
        QCOMPARE(child<QSpinBox>(window, "editNumBirths")->value(), 4);
        // Checked after both refusals: neither call may relabel the button, just as neither may
        // touch the typed number.
        QCOMPARE(child<QPushButton>(window, "buttonAddAct")->text(), QStringLiteral("Сохранить"));

        // "Да": the study goes, the next one is asked for.
        presenter.answer = QMessageBox::Ok;
        QVERIFY(window.prepare_edit_form(patient(), act(6, 1, 3, 1, 10, 1), 0));
        QCOMPARE(presenter.messages.size(), 3);
        QCOMPARE(reads.count(), 2);
        // The old study is gone and the next one has not been read yet, so the window is hidden
        // until the answer comes.
        QVERIFY(!window.isVisible());
    }

    void answers_for_a_study_asked_for_before_are_not_shown()
    {
        RecordingPresenter presenter;
        add_act window;
        // Two studies opened before the first has been read.
        QVERIFY(window.prepare_edit_form(patient(), act(5, 1, 3, 1, 9, 1), 0));
        // The window is still waiting for study 5 and shows nothing, so there is nothing to lose
        // and the second request is taken at once.
        QVERIFY(window.prepare_edit_form(patient(), act(6, 1, 3, 1, 10, 1), 0));
        QVariantList first = stored_study(5);
        first[2] = QStringLiteral("первое");
        // The late answer carries id 5 while the window now waits for 6. It is dropped, and the
        // window stays hidden.
        window.on_get_act_succeed(first, window.collect_specific_act_data());
        QVERIFY(!window.isVisible());
        QVariantList second = stored_study(6);
        second[2] = QStringLiteral("второе");
        window.on_get_act_succeed(second, window.collect_specific_act_data());
        QVERIFY(window.isVisible());
        QCOMPARE(child<QTextEdit>(window, "editIncomingDiagnosis")->toPlainText(), QStringLiteral("второе"));
        // A second answer for the same study does not overwrite the doctor's input.
        child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("правка"));
        // Answers the same study twice. The first answer has been used up, so this one must not
        // refill the form.
        window.on_get_act_succeed(second, window.collect_specific_act_data());
        QCOMPARE(child<QTextEdit>(window, "editIncomingDiagnosis")->toPlainText(), QStringLiteral("правка"));
        presenter.answer = QMessageBox::Ok;
        window.close();
    }

    // ---- pictures ----

    void gallery_pictures_get_series_numbers_of_the_study()
    {
        QStandardItemModel gallery;
        DataPreviewItem *first = serie(40, {1, 2, 3});
        DataPreviewItem *second = serie(41, {4, 5});
        DataPreviewItem *single = picture(6, -1, true);
        gallery.appendRow(first);
        gallery.appendRow(second);
        gallery.appendRow(single);
        // A plain model does not pass ticks between a series and its pictures, so the states are
        // set by hand: a whole series, a series with its second picture alone, and a picture on
        // its own.
        first->setCheckState(Qt::Checked);
        second->setCheckState(Qt::PartiallyChecked);
        second->child(1)->setCheckState(Qt::Checked);
        single->setCheckState(Qt::Checked);

        add_act window;
        window.set_recent_media_source(&gallery);
        // 20 is the first series number free in the study. The ticked pictures are taken over
        // while the form is being prepared, so the gallery has to be set before.
        window.prepare_add_form(patient(), 20);
        QStandardItemModel *media = window.study_media();
        QCOMPARE(media->rowCount(), 3);
        auto *root = dynamic_cast<DataPreviewItem *>(media->item(0));
        // The gallery's own number, 40, is replaced by 20, and the next series, 41, becomes 21.
        // The pictures inside carry the same number as their series.
        QCOMPARE(root->serie_id, 20);
        QCOMPARE(root->rowCount(), 3);
        QCOMPARE(dynamic_cast<DataPreviewItem *>(root->child(2))->serie_id, 20);
        // The marks say that these rows are new to the study although the pictures are already
        // stored. Deleting goes by them later.
        QVERIFY(root->is_new && dynamic_cast<DataPreviewItem *>(root->child(0))->is_new);
        auto *partial = dynamic_cast<DataPreviewItem *>(media->item(1));
        QCOMPARE(partial->serie_id, 21);
        // Of the half-ticked series just the ticked picture comes along, the one with id 5.
        QCOMPARE(partial->rowCount(), 1);
        QCOMPARE(dynamic_cast<DataPreviewItem *>(partial->child(0))->id, 5);
        // A picture outside a series uses up no number and keeps -1.
        QCOMPARE(dynamic_cast<DataPreviewItem *>(media->item(2))->serie_id, -1);

        // The same series taken again keeps its number; taken from the
        // list it holds its pictures in reverse order.
        window.on_action_addImageFromGallery_triggered();
        auto *tree = child<QTreeView>(window, "treeGalleryMedia");
        // Row 0 of the gallery tree is the first series again. It gets 20 and not the next free
        // number, because the window remembers which number it gave to that series.
        tree->setCurrentIndex(tree->model()->index(0, 0));
        window.on_action_addImageToAct_triggered();
        QCOMPARE(media->rowCount(), 4);
        auto *again = dynamic_cast<DataPreviewItem *>(media->item(3));
        QCOMPARE(again->serie_id, 20);
        QCOMPARE(dynamic_cast<DataPreviewItem *>(again->child(0))->id, 3);
        QCOMPARE(gallery.rowCount(), 3); // the gallery is never changed
        QCOMPARE(first->rowCount(), 3);
    }

    void series_check_states_follow_their_pictures()
    {
        add_act window;
        window.prepare_add_form(patient(), 0);
        QStandardItemModel *media = window.study_media();
        DataPreviewItem *root = serie(3, {1, 2, 3});
        // Appended straight to the window's model. The states below change because the window
        // listens to that model, which a model of the test's own would not show.
        DataPreviewItem *single = picture(9, -1, false);
        media->appendRow(root);
        media->appendRow(single);
        // A tick on the series goes down to its pictures.
        root->setCheckState(Qt::Checked);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(root->child(k)->checkState(), Qt::Checked);
        // Ticks also go upwards: with two of three pictures ticked the series is half-ticked, with
        // three it is ticked again, and with none it is empty.
        root->child(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(root->checkState(), Qt::PartiallyChecked);
        root->child(1)->setCheckState(Qt::Checked);
        QCOMPARE(root->checkState(), Qt::Checked);
        for (int k = 0; k < 3; ++k)
            root->child(k)->setCheckState(Qt::Unchecked);
        QCOMPARE(root->checkState(), Qt::Unchecked);
        // A picture on its own has no series above it, so its tick must not reach its neighbour in
        // the list.
        single->setCheckState(Qt::Checked);
        QCOMPARE(root->checkState(), Qt::Unchecked);
    }

    // "Загрузить изображение из файла": each file is checked whole and its
    // icon made on a worker, never on the window's thread; a damaged or
    // hostile one is refused with the reason the other imports give, a
    // whole one keeps its row with its icon.
    void picture_files_are_checked_off_the_window_data()
    {
        // The columns and rows come from a shared helper: a file name, its bytes and the words the
        // refusal has to contain.
        hostile::add_refused_file_rows();
    }

    void picture_files_are_checked_off_the_window()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        RecordingPresenter presenter;
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(hostile::make_refused_file(path, name, bytes));
        const QString whole = dir.filePath(QStringLiteral("whole.jpg"));
        // Noise gives a JPEG with real content to decode. It is put first in the list, so the row
        // that survives is row 0.
        QVERIFY(hostile::write(whole, hostile::jpeg_of(hostile::noise(300, 200))));
        HeldPictureReader held;
        add_act window;
        // Made after the window and so run before the window is destroyed: a check that fails
        // while the reader is held must still let the worker go on.
        const auto release = qScopeGuard([&held] { held.open = true; });
        // The reader is set before any file is added, so that the first reading already goes
        // through the held one.
        window.set_picture_file_reader(held.reader());
        window.prepare_add_form(patient(), 0);
        QStandardItemModel *media = window.study_media();
        window.add_image_files({whole, path});
        // Both rows are there at once, with the icon of a file not yet read.
        QCOMPARE(media->rowCount(), 2);
        // Keeps the look of a row whose file has not been read. The kept row is compared with it
        // later to see that its own icon has come.
        const QImage unread = media->item(0)->icon().pixmap(150, 150).toImage();
        QVERIFY(presenter.messages.isEmpty());
        // The new current row's picture is read for the pane on a thread of
        // its own, still held there while the window goes on.
        QTRY_VERIFY_WITH_TIMEOUT(held.entered > 0, 10000);
        QVERIFY(!held.read_on(QThread::currentThread()));
        held.open = true;
        // The refused row is taken away once its check is over, which brings two rows down to one,
        // and a single message gives the reason.
        QTRY_COMPARE_WITH_TIMEOUT(media->rowCount(), 1, 30000);
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.first().title, QStringLiteral("Снимок не добавлен"));
        QVERIFY2(presenter.messages.first().text.contains(reason), qPrintable(presenter.messages.first().text));
        auto *kept = dynamic_cast<DataPreviewItem *>(media->item(0));
        QCOMPARE(kept->file_path, whole);
        QTRY_VERIFY_WITH_TIMEOUT(kept->icon().pixmap(150, 150).toImage() != unread, 30000);
        // Shown in the pane once chosen, read off the window's thread too.
        auto *rows = child<QAbstractItemView>(window, "treeActMedia");
        // Clearing the current row first makes the next line a real change. Row 0 may already be
        // current, and choosing it again would start no reading.
        rows->setCurrentIndex(QModelIndex());
        rows->setCurrentIndex(rows->model()->index(0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!child<QLabel>(window, "labelActImage")->pixmap(Qt::ReturnByValue).isNull(), 30000);
        // Asked again at the end, when the check, the icons and the pane have all had their turn.
        QVERIFY(!held.read_on(QThread::currentThread()));
    }

    // A stored study whose import was refused whole is as it was: closing
    // it asks nothing. A kept file, or a change made while the files were
    // read, still counts.
    void refused_import_leaves_a_stored_study_unchanged_data()
    {
        QTest::addColumn<bool>("with_whole_file");
        QTest::addColumn<bool>("field_changed_meanwhile");
        QTest::addColumn<bool>("asks");
        QTest::newRow("refused alone") << false << false << false;
        QTest::newRow("beside a whole file") << true << false << true;
        // Nothing is added in this row either, so the question can come just from the field that
        // was changed.
        QTest::newRow("field changed while read") << false << true << true;
    }

    void refused_import_leaves_a_stored_study_unchanged()
    {
        QFETCH(bool, with_whole_file);
        QFETCH(bool, field_changed_meanwhile);
        QFETCH(bool, asks);
        RecordingPresenter presenter;
        presenter.answer = QMessageBox::No;
        QTemporaryDir dir;
        const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
        // The first 200 bytes of a JPEG: it starts like a picture and is cut off before its end,
        // so a look at the beginning alone would let it through.
        QVERIFY(hostile::write(cut, hostile::jpeg_of(hostile::noise(300, 200)).left(200)));
        QStringList files{cut};
        if (with_whole_file) {
            files << dir.filePath(QStringLiteral("whole.jpg"));
            QVERIFY(hostile::write(files.last(), hostile::jpeg_of(hostile::noise(300, 200))));
        }
        add_act window;
        window.prepare_edit_form(patient(), act(5, 1, 3, 1, 9, 1), 0);
        window.on_get_act_succeed(stored_study(5), window.collect_specific_act_data());
        QVERIFY(window.isVisible());
        QStandardItemModel *media = window.study_media();
        // The number of rows before the import, so that the wait below checks what was added and
        // not a fixed total.
        const int rows = media->rowCount();
        window.add_image_files(files);
        if (field_changed_meanwhile)
            child<QSpinBox>(window, "editNumBirths")->setValue(4);
        // Rows appear for the files at once and a refused one leaves later. Reaching this number
        // therefore means that the cut file is gone and a whole one has stayed.
        QTRY_COMPARE_WITH_TIMEOUT(media->rowCount(), rows + (with_whole_file ? 1 : 0), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(presenter.messages.size(), 1, 30000); // the refusal
        QCOMPARE(presenter.messages.first().title, QStringLiteral("Снимок не добавлен"));
        QTest::keyClick(&window, Qt::Key_Escape);
        // The first message is the refusal and the second, where expected, is the question on
        // closing. The answer is "Нет", so the window stays open just in those rows.
        QCOMPARE(presenter.messages.size(), asks ? 2 : 1);
        QCOMPARE(window.isVisible(), asks);
        // Hides the window instead of closing it, which would bring up the question again in the
        // rows that ask.
        window.hide();
    }

    void deleting_drops_new_pictures_and_hides_stored_ones()
    {
        QTemporaryDir dir;
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = dir.filePath(QStringLiteral("a.png"));
        QVERIFY(image.save(file));

        QStandardItemModel gallery;
        DataPreviewItem *gallery_serie = serie(40, {1, 2});
        gallery.appendRow(gallery_serie);
        gallery_serie->setCheckState(Qt::Checked);

        add_act window;
        window.set_recent_media_source(&gallery);
        window.prepare_edit_form(patient(), act(5, 1, 3, 1, 9, 1), 0);
        // One file that can be read and one that is not there. Both get a row straight away, as
        // rows 0 and 1.
        window.add_image_files({file, dir.filePath(QStringLiteral("missing.png"))});
        QStandardItemModel *media = window.study_media();
        // A stored series of the study itself.
        DataPreviewItem *own = serie(8, {11, 12});
        // Marks the series and its pictures as already part of the study. Deleting treats them
        // differently from the rows that are new to it.
        for (int k = 0; k < own->rowCount(); ++k)
            dynamic_cast<DataPreviewItem *>(own->child(k))->is_new = false;
        own->is_new = false;
        media->appendRow(own);
        window.add_checked_gallery_images(); // the copy of the gallery series
        // The two files, the study's own series and the copied gallery series, in that order; the
        // indexes below rely on it.
        QCOMPARE(media->rowCount(), 4);
        QCOMPARE(media->item(0)->text(), QStringLiteral("Loaded from file"));
        QVERIFY(!media->item(1)->icon().isNull()); // unreadable: the no-image icon

        // With nothing ticked the button must change nothing.
        window.on_buttonDeleteCheckedActImages_clicked(); // nothing checked
        QCOMPARE(media->rowCount(), 4);

        media->item(0)->setCheckState(Qt::Checked);
        own->child(0)->setCheckState(Qt::Checked);
        auto *copy = dynamic_cast<DataPreviewItem *>(media->item(3));
        // Both marks together are the case that matters: the picture is in the database, but
        // through the gallery and not through this study.
        QVERIFY(copy->is_new && copy->stored_in_db);
        copy->child(1)->setCheckState(Qt::Checked);
        window.on_buttonDeleteCheckedActImages_clicked();

        // The file's row was new and is removed from the list. The ticked picture of the study's
        // own series stays in its place with is_removed set, because saving still has to know
        // about it.
        QCOMPARE(media->rowCount(), 3); // the file picture is gone
        QVERIFY(dynamic_cast<DataPreviewItem *>(own->child(0))->is_removed);
        // One picture of the series is still left, so the series itself is not marked yet.
        QVERIFY(!own->is_removed);
        // The copied series' picture is dropped, not marked: marking would
        // delete the gallery's own stored picture on saving.
        QCOMPARE(copy->rowCount(), 1);
        QVERIFY(!dynamic_cast<DataPreviewItem *>(copy->child(0))->is_removed);
        // Dropping a row from the copy must leave the gallery's own series whole.
        QCOMPARE(gallery_serie->rowCount(), 2);

        own->child(1)->setCheckState(Qt::Checked);
        window.on_buttonDeleteCheckedActImages_clicked();
        QVERIFY(own->is_removed); // every picture gone: the series goes too
    }

    // ---- the report ----

    void report_variables_of_a_study()
    {
        add_act window;
        window.prepare_add_form(patient(), 0);
        fill_everything(window);
        child<QDateEdit>(window, "editActDate")->setDate(QDate(2026, 12, 14));
        // No picture is ticked, so the report does not have to wait for any and can be read on the
        // next line.
        window.on_action_generateReport_triggered();
        ReportEngine *report = window.last_report();
        QVERIFY(report);
        const QStringList names = report->variable_names();
        // The table below checks the values of 28 of these; the total also catches a variable
        // added or lost among the others.
        QCOMPARE(names.size(), 35); // no pictures chosen, no emblem
        // Chosen answers are joined with commas in small letters, an empty text becomes "-", and a
        // finding is followed by its detail. The tags in the diagnosis are the doctor's own text
        // and stay as typed.
        const QList<QPair<QString, QString>> expected{
            {"patient_info", "Петрова Мария Ивановна"},
            {"birthday", "05.04.1990"},
            {"address", "г. Томск, ул. Ленина, 1"},
            {"num_of_birth", "2"},
            {"num_of_abortions", "100"},
            {"menstruation_date", "30.11.2026"},
            {"complaints", "боли, бесплодие, зуд: вечером"},
            {"bad_habits", "курение"},
            {"drugs", "аллергия"},
            {"STI", "ВПЧ, гонорея"},
            {"pathologies", "эрозия"},
            {"surveys", "цитология, биопсия"},
            {"contraception", "нет"},
            {"treatment", "лазер"},
            {"cervix", "конич., не гипертрофир."},
            {"colposcopy", "удовл., стык виден"},
            {"transformation_zone", "есть, большая"},
            {"open_glands", "нет"},
            {"vessels", "есть, типичные"},
            {"keratosis", "нет"},
            {"boundaries", "есть, нечёткие"},
            {"endometriosis", "есть"},
            {"incoming_diagnosis", "N87.1 <b>дисплазия</b>"},
            {"outgoing_diagnosis", "-"},
            {"conclusion", "Заключение врача"},
            {"notes", "-"},
            {"doctor_info", "Сидорова А. В."},
            {"date", "14.12.2026"},
        };
        for (const auto &pair : expected)
            QCOMPARE(report->variable(pair.first).toString(), pair.second);
        QCOMPARE(names.first(), QStringLiteral("patient_info"));
        QCOMPARE(names.last(), QStringLiteral("date"));
        QVERIFY(!report->has_variable(QStringLiteral("image")));
        QVERIFY(report->preview_window() && report->preview_window()->isVisible());
        // Shows that the template was found and read; the plain layout is what a report falls back
        // to without one.
        QVERIFY(!report->uses_plain_layout());
    }

    void report_takes_checked_pictures_and_the_emblem()
    {
        QTemporaryDir dir;
        QImage big(1000, 1000, QImage::Format_RGB32);
        big.fill(Qt::yellow);
        QVERIFY(big.save(dir.filePath(QStringLiteral("logo.png"))));
        RecordingPresenter presenter;
        HeldPictureReader held;
        add_act window;
        const auto release = qScopeGuard([&held] { held.open = true; });
        window.set_picture_file_reader(held.reader());
        // The emblem is read and written off the window's thread.
        const QString emblem = data_folder_path + QStringLiteral("/emblem.png");
        window.set_emblem_from_file(dir.filePath(QStringLiteral("logo.png")));
        // The reader is held after its first entry, so the file in the data folder cannot be there
        // yet. A window that read the picture by itself would already have written it.
        QTRY_VERIFY_WITH_TIMEOUT(held.entered == 1, 10000);
        QVERIFY(!QFile::exists(emblem));
        held.open = true;
        // The picture of 1000 by 1000 is stored scaled down to 210 by 210. The file is read anew
        // on each try, until the worker has written it.
        QTRY_COMPARE_WITH_TIMEOUT(QImage(emblem).size(), QSize(210, 210), 10000);
        window.set_emblem_from_file(dir.filePath(QStringLiteral("none.png")));
        QTRY_COMPARE_WITH_TIMEOUT(presenter.messages.size(), 1, 10000);
        QCOMPARE(presenter.messages.first().title, QStringLiteral("Эмблема не установлена"));
        // A picture that cannot be read leaves the earlier emblem as it was.
        QCOMPARE(QImage(emblem).size(), QSize(210, 210));
        // Closes the gate again, so that the next reading, the one for the report, is held too.
        held.open = false;

        window.prepare_add_form(patient(), 0);
        QStandardItemModel *media = window.study_media();
        DataPreviewItem *root = serie(3, {1, 2, 3});
        media->appendRow(root);
        media->appendRow(picture(9, -1, false));
        root->child(0)->setCheckState(Qt::Checked);
        root->child(2)->setCheckState(Qt::Checked);
        media->item(1)->setCheckState(Qt::Checked);
        QVector<DataPreviewItem *> chosen;
        // Copied during the signal, as the vector is passed by pointer.
        QVERIFY(connect(&window, &add_act::getting_report_imgs, this,
                        [&chosen](QVector<DataPreviewItem *> *items) { chosen = *items; }));
        window.on_action_generateReport_triggered();
        // The pictures come in the order of the list, those of the series first and the one
        // outside it last. The unticked picture with id 2 is left out.
        QCOMPARE(chosen.size(), 3);
        QCOMPARE(chosen.at(0)->id, 1);
        QCOMPARE(chosen.at(1)->id, 3);
        QCOMPARE(chosen.at(2)->id, 9);
        QImage shot(640, 480, QImage::Format_RGB32);
        shot.fill(Qt::gray);
        // So is the emblem the report takes, once, while the file stays as it is.
        const int reads = held.entered;
        // Plays the answer to the request for pictures. The report still has to wait for the
        // emblem, which is being read on another thread.
        window.build_report_file(new QVector<QImage>(3, shot));
        QTRY_VERIFY_WITH_TIMEOUT(held.entered == reads + 1, 10000);
        QVERIFY(!window.last_report());
        held.open = true;
        QTRY_VERIFY_WITH_TIMEOUT(window.last_report(), 10000);
        QVERIFY(!held.read_on(QThread::currentThread()));
        // Three pictures of 640 make 1920, so the other 100 pixels of the width lie outside them.
        // The pictures stand side by side, and the height stays at 480.
        QCOMPARE(window.last_report()->variable(QStringLiteral("image")).value<QImage>().size(), QSize(2020, 480));
        QCOMPARE(window.last_report()->variable(QStringLiteral("emblem")).value<QImage>().size(), QSize(210, 210));
        QVERIFY(!QFile::exists(data_folder_path + QStringLiteral("/_tempsnap.bmp")));
        // Builds a report without pictures. The file has not changed, so the emblem already read
        // is taken again: the report is there at once and the number of readings stays the same.
        window.build_report_file(nullptr);
        QCOMPARE(window.last_report()->variable(QStringLiteral("emblem")).value<QImage>().size(), QSize(210, 210));
        QCOMPARE(int(held.entered), reads + 1);
        // The data folder is shared with the other tests and with later runs. An emblem left there
        // would add a variable to the reports and break the check above that none exists yet.
        QFile::remove(emblem);
    }

    void report_pdf_reads_back()
    {
        add_act window;
        window.prepare_add_form(patient(), 0);
        fill_everything(window);
        child<QDateEdit>(window, "editActDate")->setDate(QDate(2026, 12, 14));
        window.on_action_generateReport_triggered();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(window.last_report()->exportToPdf(pdf));
        const QString text = pdf_text(pdf);
        // The tags have to be found in the page's text, which means that they were printed and not
        // taken as bold type.
        QVERIFY2(text.contains(QStringLiteral("N87.1 <b>дисплазия</b>")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Контрацепция:")) && text.contains(QStringLiteral("нет")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("14.12.2026")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Петрова Мария Ивановна")), qPrintable(text));
        // The folder does not exist, and the export reports that with false.
        QVERIFY(!window.last_report()->exportToPdf(dir.filePath(QStringLiteral("no/such/folder/report.pdf"))));
    }

    // A date of the last menstruation the doctor never gave is no fact
    // about the patient: the report prints no line for it, in a new study
    // and in one saved that way and opened again; once she gives one, it is
    // printed. The study still stores a date (the study's own).
    void report_leaves_out_a_menstruation_date_nobody_gave_data()
    {
        // Both columns vary freely, so the four rows cover each combination of a date given or not
        // with a study new or opened again.
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<bool>("given");
        QTest::newRow("new study, untouched") << false << false;
        QTest::newRow("new study, given") << false << true;
        QTest::newRow("saved untouched, opened again") << true << false;
        QTest::newRow("saved given, opened again") << true << true;
    }

    void report_leaves_out_a_menstruation_date_nobody_gave()
    {
        QFETCH(bool, reopened);
        QFETCH(bool, given);
        RecordingPresenter presenter;
        add_act window;
        QSignalSpy adding(&window, &add_act::adding_act);
        window.prepare_add_form(patient(), 0);
        auto *study_date = child<QDateEdit>(window, "editActDate");
        auto *menstruation = child<QDateEdit>(window, "editMenstruationDate");
        // The study's date differs from the menstruation date in the table, so the two can be told
        // apart in the record and in the text of the report.
        study_date->setDate(QDate(2026, 12, 16));
        if (given)
            menstruation->setDate(QDate(2026, 11, 30));
        // Goes once round through saving: the two lists caught from the signal are handed back as
        // the data layer's answer for the reopened study.
        if (reopened) {
            // Without a diagnosis the save would stop at the required field, and there would be no
            // lists to hand back.
            child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("N87.1"));
            window.on_buttonAddAct_clicked();
            QCOMPARE(adding.count(), 1);
            QVariantList study = adding.first().at(0).toList();
            const QVariantList contents = adding.first().at(1).toList();
            // When no date was given the record holds the study's own, 16.12.2026. That is why the
            // report cannot go by whether a date is stored.
            QCOMPARE(contents.at(4).toDate(), given ? QDate(2026, 11, 30) : QDate(2026, 12, 16));
            window.on_acts_data_procceed();
            // Gives the study the id and src a saved one has. They must match those in the request
            // below, or the window would drop the answer as one for another study.
            study[0] = 5;
            study[1] = 1;
            QVERIFY(window.prepare_edit_form(patient(), act(5, 1, 3, 1, 9, 1), 0));
            window.on_get_act_succeed(study, contents);
            QCOMPARE(menstruation->date(), contents.at(4).toDate());
        }
        QCOMPARE(window.menstruation_date_given(), given);

        window.on_action_generateReport_triggered();
        ReportEngine *report = window.last_report();
        QVERIFY(report);
        QCOMPARE(report->has_variable(QStringLiteral("menstruation_date")), given);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(report->exportToPdf(pdf));
        const QString text = pdf_text(pdf);
        // A line printed in each case. It shows that the text could be read from the file, so that
        // the missing line below is not just the result of an empty text.
        QVERIFY2(text.contains(QStringLiteral("Число родов:")), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("Последняя менструация:")), given);
        QCOMPARE(text.contains(QStringLiteral("30.11.2026")), given);
    }

    void missing_or_broken_template_gives_the_plain_layout_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // Empty content tells the test to write no file at all.
        QTest::newRow("missing") << QByteArray() << QStringLiteral("не найден");
        QTest::newRow("broken") << QByteArray("<report><text>unclosed</report>") << QStringLiteral("ошибка разметки");
        QTest::newRow("not a report") << QByteArray("<html/>") << QStringLiteral("не является шаблоном");
        // Filling the limit itself with blanks and adding 17 bytes of tags puts the file just over
        // it. What is inside would be harmless, so the size alone is the reason.
        QTest::newRow("too large") << QByteArray("<report>") + QByteArray(report_template::max_file_bytes, ' ') +
                                          QByteArray("</report>")
                                   << QStringLiteral("слишком велик");
        // Hostile templates: each breaks one bound and is refused by name.
        QTest::newRow("90,000 nested elements in a text")
            << QByteArray("<report><text>") + QByteArray("<b>").repeated(90000) + "x" +
                   QByteArray("</b>").repeated(90000) + "</text></report>"
            << QStringLiteral("глубже 8 уровней");
        // Elements the template does not know still count towards the depth, though they draw
        // nothing.
        QTest::newRow("nested unknown elements") << QByteArray("<report>") + QByteArray("<x>").repeated(20) +
                                                        QByteArray("</x>").repeated(20) + "<line/></report>"
                                                 << QStringLiteral("глубже 8 уровней");
        // 1e10 reads as a proper number, so it is the allowed range that refuses it. The message
        // has to name the attribute, its value and the element.
        QTest::newRow("spacer height 1e10")
            << QByteArray("<report><spacer height=\"1e10\"/><text>$V{patient_info}</text></report>")
            << QStringLiteral("height=\"1e10\" элемента <spacer>");
        QTest::newRow("image width inf") << QByteArray("<report><image variable=\"emblem\" width=\"inf\"/></report>")
                                         << QStringLiteral("width=\"inf\" элемента <image>");
        QTest::newRow("font size not a number") << QByteArray("<report><font size=\"big\"/><line/></report>")
                                                << QStringLiteral("size=\"big\" элемента <font>");
        QTest::newRow("negative label width")
            << QByteArray("<report><field label=\"a\" label-width=\"-5\">b</field></report>")
            << QStringLiteral("label-width=\"-5\"");
        QTest::newRow("page huge") << QByteArray("<report><page width=\"1e300\"/><line/></report>")
                                   << QStringLiteral("width=\"1e300\" элемента <page>");
        // Two margins of 40 on a page of 50 leave 50 - 80 = -30, far below the 30 mm that a page
        // needs. Each value taken alone is not what the message names.
        QTest::newRow("margins leave no room")
            << QByteArray("<report><page width=\"50\" height=\"50\" margin=\"40\"/><text>$V{notes}</text></report>")
            << QStringLiteral("меньше 30 мм");
        QTest::newRow("empty report") << QByteArray("<report/>") << QStringLiteral("нет ни одного блока");
        QTest::newRow("only unknown elements") << QByteArray("<report><chart/></report>")
                                               << QStringLiteral("нет ни одного блока");
        // 200 spacers and 200 lines stay under the limit of 500 blocks, so it is the number of
        // pages that refuses this one.
        QTest::newRow("6 KB of page breaks") << QByteArray("<report>") +
                                                    QByteArray("<spacer height=\"900\"/><line/>").repeated(200) +
                                                    "</report>"
                                             << QStringLiteral("больше 20 страниц");
        // One block over the limit; the text in the next row is likewise one character over its
        // own.
        QTest::newRow("too many blocks") << QByteArray("<report>") + QByteArray("<line/>").repeated(501) + "</report>"
                                         << QStringLiteral("больше 500 блоков");
        QTest::newRow("too much text") << QByteArray("<report><text>") + QByteArray(50001, 'a') + "</text></report>"
                                       << QStringLiteral("больше 50000 знаков");
    }

    void missing_or_broken_template_gives_the_plain_layout()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir other_program_dir;
        const QString template_path = other_program_dir.filePath(QStringLiteral("report.lrxml"));
        if (!content.isEmpty()) {
            // The file is closed at the end of this block, which puts the content on the disk
            // before the window reads it.
            QFile file(template_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Points the program at the folder with the bad template for just one report.
        qputenv("ORVANTA_PROGRAM_DIR", other_program_dir.path().toUtf8());
        RecordingPresenter presenter;
        add_act window;
        window.prepare_add_form(patient(), 0);
        child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("Диагноз без шаблона"));
        window.on_action_generateReport_triggered();
        // Put back before the first check. If one failed earlier, the tests that follow would look
        // for their template in a folder already deleted.
        qputenv("ORVANTA_PROGRAM_DIR", program_dir.path().toUtf8());
        ReportEngine *report = window.last_report();
        // A bad template does not stop the report: the doctor gets a message and still has a
        // preview and a file to print.
        QVERIFY(report->uses_plain_layout());
        // The doctor is told which template could not be read, and why.
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.first().title, QStringLiteral("Шаблон отчёта не прочитан"));
        QVERIFY2(presenter.messages.first().text.contains(QDir::toNativeSeparators(template_path)),
                 qPrintable(presenter.messages.first().text));
        QVERIFY2(presenter.messages.first().text.contains(reason), qPrintable(presenter.messages.first().text));
        QVERIFY(report->preview_window()->isVisible());
        QVERIFY(report->preview_window()->page_count() >= 1);
        const QString pdf = other_program_dir.filePath(QStringLiteral("plain.pdf"));
        QVERIFY(report->exportToPdf(pdf));
        const QString text = pdf_text(pdf);
        // The plain layout prints each variable under its own name, so the name and the typed text
        // both have to be there.
        QVERIFY2(text.contains(QStringLiteral("incoming_diagnosis")) && text.contains(QStringLiteral("Диагноз без шаблона")),
                 qPrintable(text));
        // This finding was not touched in the form and is listed all the same, so the plain layout
        // does not leave out what is at its default.
        QVERIFY(text.contains(QStringLiteral("iodine_negative_zone")));
    }

    void named_pipe_template_is_refused_at_once()
    {
        // A named pipe called report.lrxml: reading it would wait for a
        // writer with the study window frozen. A writer stands by for a few
        // seconds and hands a valid template to any reader that waits; the
        // window must neither wait for it nor take what it writes.
        QTemporaryDir other_program_dir;
        const QString template_path = other_program_dir.filePath(QStringLiteral("report.lrxml"));
        QCOMPARE(::mkfifo(QFile::encodeName(template_path).constData(), 0600), 0);
        // Shared between the test and the writer's thread, hence atomic: one flag reports a
        // reader, the other ends the wait early.
        std::atomic<bool> reader_waited{false};
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            // 250 attempts with 20 ms between them make about five seconds, after which the thread
            // ends by itself even if it is not told to stop.
            for (int attempt = 0; attempt < 250 && !stop; ++attempt) {
                // Opening a pipe for writing with O_NONBLOCK fails as long as nobody has it open
                // for reading. A valid descriptor therefore means that somebody is at the other
                // end.
                const int fd = ::open(QFile::encodeName(template_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    reader_waited = true;
                    // A valid template, so a window that did read the pipe would get a normal
                    // report and fail the checks below instead of hanging the test.
                    const QByteArray valid("<report><text>$V{notes}</text></report>");
                    const ssize_t written = ::write(fd, valid.constData(), size_t(valid.size()));
                    Q_UNUSED(written);
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        qputenv("ORVANTA_PROGRAM_DIR", other_program_dir.path().toUtf8());
        RecordingPresenter presenter;
        add_act window;
        window.prepare_add_form(patient(), 0);
        window.on_action_generateReport_triggered();
        qputenv("ORVANTA_PROGRAM_DIR", program_dir.path().toUtf8());
        stop = true;
        // Joined before the first check. A check that fails returns from the test, and destroying
        // a std::thread that is still joinable ends the whole program.
        writer.join();
        QVERIFY(!reader_waited);
        QVERIFY(window.last_report()->uses_plain_layout());
        QCOMPARE(presenter.messages.size(), 1);
        // The message has to say that the file is a pipe, not just that it could not be read.
        QVERIFY2(presenter.messages.first().text.contains(QStringLiteral("канал")),
                 qPrintable(presenter.messages.first().text));
    }

    void report_key_and_button_open_the_preview()
    {
        add_act window;
        key_combination_table table = default_key_combination_table();
        // Puts the key table into effect for this window. The same call is made again below after
        // the table has been changed.
        window.check_act_hotkeys(table.data());
        window.prepare_add_form(patient(), 0);
        window.show();
        window.activateWindow();
        // A shortcut works in the active window alone, so the key is sent once the window has
        // really become active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_R);
        QVERIFY(window.last_report());
        QVERIFY(window.last_report()->preview_window()->isVisible());
        // The QPointer turns null when the report is destroyed, which is how the test sees that
        // the next one has replaced it.
        QPointer<ReportEngine> first = window.last_report();

        child<QPushButton>(window, "reportButton")->click();
        QVERIFY(first.isNull()); // one report at a time
        QVERIFY(window.last_report()->preview_window()->isVisible());
        QCOMPARE(child<QPushButton>(window, "reportButton")->text(), QStringLiteral("Отчет"));

        // Re-keyed from the shortcut settings.
        for (key_combinations &row : table) {
            // The row is found by its key in the settings file and not by its place in the table,
            // so the test holds when rows are moved.
            if (row.ini_key == QLatin1String("report_kc"))
                row.sequence = QStringLiteral("Ctrl+P");
        }
        window.check_act_hotkeys(table.data());
        first = window.last_report();
        // The preview has opened in front of the window, so the window must be made active again
        // before the next key.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(first.isNull());
        // Hidden and not closed: closing a new study asks a question, and this test has no
        // presenter to answer it.
        window.hide();
    }

    // Pictures of the window for a person to look at, under Xvfb:
    // ORVANTA_SCREENSHOT_DIR=… names the folder.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        // These pictures are for the eye, so without a folder the test is skipped rather than
        // passed.
        if (folder.isEmpty())
            QSKIP("no ORVANTA_SCREENSHOT_DIR");
        add_act window;
        window.prepare_add_form(patient(), 0);
        fill_everything(window);
        child<QTextEdit>(window, "editOutgoingDiagnosis")->setPlainText(QStringLiteral("CIN I"));
        child<QTextEdit>(window, "editRecommendations")->setPlainText(QStringLiteral("Контроль через 6 месяцев"));
        QTemporaryDir dir;
        QImage shot(640, 480, QImage::Format_RGB32);
        shot.fill(QColor(200, 120, 120));
        QVERIFY(shot.save(dir.filePath(QStringLiteral("snap.png"))));
        // The same file twice gives two rows, enough to show what the list of pictures looks like.
        window.add_image_files({dir.filePath(QStringLiteral("snap.png")), dir.filePath(QStringLiteral("snap.png"))});
        window.show();
        auto *tabs = window.findChild<QTabBar *>();
        QVERIFY(tabs);
        for (int page = 0; page < 3; ++page) {
            tabs->setCurrentIndex(page);
            // Lets the page be laid out and painted before it is grabbed.
            QTest::qWait(300);
            QVERIFY(window.grab().save(folder + QStringLiteral("/study_page%1.png").arg(page)));
        }
        // A picture has to be ticked for the report to ask for one. The answer is then given by
        // hand below, since nothing is connected to that request here.
        window.study_media()->item(0)->setCheckState(Qt::Checked);
        window.on_action_generateReport_triggered();
        QTest::qWait(300);
        window.build_report_file(new QVector<QImage>(1, shot));
        // Fetched after the report was built, since a new report replaces the one before it
        // together with its preview.
        ReportPreview *preview = window.last_report()->preview_window();
        preview->resize(900, 1000);
        QTest::qWait(500);
        QVERIFY(preview->grab().save(folder + QStringLiteral("/report_preview.png")));
        // Leaves without the question that closing would ask.
        window.hide();
    }
};

// Makes main with a QApplication and runs the slots in the order they are declared. The include
// after it brings in the moc output for the class in this file.
QTEST_MAIN(TestStudyWindow)
#include "test_study_window.moc"
