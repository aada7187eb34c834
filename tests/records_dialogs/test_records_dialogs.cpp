// The four records dialogs that the main window creates once and wires to the
// database worker: every request reaches the worker slot of its name with
// matching arguments, each shared answer is taken only with the dialog's own
// target, delivered models and report pictures are owned and freed, and the
// users dialog refreshes before it runs modally.

#include "add_act.h"
#include "add_atlas_record.h"
#include "add_patient.h"
#include "database.h"
#include "database_record_types.h"
#include "database_settings.h"
#include "doctor_sql_table_model.h"
#include "elided_label.h"
#include "globals.h"

#include <QComboBox>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {

using Target = database::TargetName;

// The values the routing tests loop over. The patient and study tests expect a reaction to one
// entry for each kind of answer, the atlas test to none of those it sends. The list is kept by
// hand, so a target added to the enum is tried only once it is entered here as well.
const QList<Target> all_targets = {
    database::internal,           database::gallery_view,        database::atlas_page,
    database::compare_first,      database::compare_second,      database::save_to_disk,
    database::save_selected_to_folder, database::act_media,      database::filter_photo_view,
    database::atlas_record_gallery, database::atlas_record_open, database::atlas_record_add,
    database::preview_view,       database::settings_master_info, database::patient_doctor_info,
    database::act_doctor_info,    database::description_dialog,  database::act_image_description,
};

// Names the target in a failure message: the loops over all_targets run inside one test function,
// so Qt Test alone would not tell which pass failed. The number is the enum's integer value, not
// the position in all_targets.
QString target_name(Target target)
{
    return QString::number(int(target));
}

// Collects the warnings Qt prints while the dialogs are built.
QStringList *captured = nullptr;
// Qt takes a plain function as message handler, so the list is reached through the captured
// pointer. Nothing is passed on to the previous handler: while this one is installed, messages are
// collected or dropped, not printed.
void capture(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (captured && type != QtDebugMsg && type != QtInfoMsg)
        captured->append(text);
}

// Mind the order of the last three arguments: role, id and src are all int, so a swapped pair
// still compiles. With 0, 5, 2 the user has role 0, and the users dialog shows "ID: 5 SRC: 2".
doctor_info user(const QString &surname, const QString &name, const QString &second_name, int role, int id, int src)
{
    doctor_info info;
    info.surname = surname;
    info.name = name;
    info.second_name = second_name;
    info.role = role;
    info.id = id;
    info.src = src;
    return info;
}

DoctorSqlTableModel *users_model(int rows)
{
    // Created without a parent, because the dialog that receives the model takes it over. A caller
    // that doesn't hand it to on_table_doctors_filled has to delete it.
    auto *model = new DoctorSqlTableModel;
    // Each row has 13 values in the order of a user list. Columns 7, 8 and 9 hold the contact, the
    // digest and the login, which the users table is expected to hide; column 2, the name, stays
    // visible.
    RecordTableModel::Rows values;
    for (int i = 0; i < rows; ++i)
        values << QVariantList{i, 1, QStringLiteral("Имя"), QStringLiteral("Фамилия"), QString(), QString(),
                               QString(), QStringLiteral("контакт"), QStringLiteral("digest"),
                               QStringLiteral("login%1").arg(i), QStringLiteral("2"), 0, 0};
    model->set_rows(values);
    return model;
}

// Runs check once the dialog runs modally, then ends the modal run.
void when_modal(QDialog &dialog, std::function<void()> check)
{
    // The zero timer waits for the next turn of an event loop, which is the dialog's own modal
    // loop if the caller opens it right after this call. So when_modal has to come before the call
    // that runs the dialog. A QVERIFY that fails in check returns from check alone; reject is
    // still reached and the run still ends. The callable is copied because the timer fires after
    // this function has returned.
    QTimer::singleShot(0, &dialog, [&dialog, check] {
        check();
        dialog.reject();
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init before every test
// function and data row. Each test builds its own dialogs and calls their slots by hand in place
// of a worker. What the tests do share is the settings file and current_user, and init resets
// both.
class TestRecordsDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        // The types have to be known to Qt's meta-object system before a QSignalSpy can store
        // arguments of them; the atlas test, for one, reads a Target and a list pointer back out
        // of a spy.
        register_record_meta_types();
        qRegisterMetaType<QImage *>("QImage*");
        qRegisterMetaType<database::TargetName>("database::TargetName");
    }

    void init()
    {
        // The result is ignored on purpose: with no settings file there is nothing to remove.
        // Tests that need a setting write it after this point, so the application_mode of one data
        // row can't leak into the next.
        QFile::remove(settings_file_path());
        current_user.reset_to_nobody();
    }

    void dialogs_build_without_warnings()
    {
        // The answers have no widgets of their names: the form's by-name
        // connection must not look for them.
        QStringList warnings;
        // The list is set before the handler goes in and unset after it has come out, so a message
        // in between always finds a living list.
        captured = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        {
            // The inner block destroys the four dialogs while the handler is still installed, so a
            // warning from a destructor counts as well as one from a constructor.
            add_patient patient;
            add_atlas_record atlas;
            add_act act;
            database_settings settings;
        }
        qInstallMessageHandler(previous);
        captured = nullptr;
        // Checked only after the old handler is back. A failing QVERIFY2 returns from the test at
        // once and would otherwise leave capture installed, pointing at a local list that no
        // longer exists.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void requests_and_answers_match_the_worker()
    {
        // No signal is emitted in this test. The connects use member pointers, so a signal whose
        // arguments don't fit its slot already stops the build; QVERIFY covers connects that fail
        // at run time. The two aliases pick one overload each of get_illustration_atlas and
        // get_doctor_data, whose names alone would be ambiguous.
        database worker;
        add_patient patient;
        add_atlas_record atlas;
        add_act act;
        database_settings settings;
        using illustration = bool (database::*)(int, int, int, QList<QVariant> *, Target);
        using doctor_data = bool (database::*)(int, int, Target);

        // add_patient
        QVERIFY(connect(&patient, &add_patient::getting_doctor_info, &worker,
                        static_cast<doctor_data>(&database::get_doctor_data)));
        // This signal is also connected to the study window and the users dialog below, so one
        // lookup reaches three receivers. The target in the answer is what lets each of them drop
        // what another one asked for; img_got is shared in the same way by the atlas editor and
        // the study window.
        QVERIFY(connect(&worker, &database::get_doctor_data_result, &patient, &add_patient::on_get_doctor_info));
        // add_atlas_record
        QVERIFY(connect(&atlas, &add_atlas_record::getting_illustration_atlas, &worker,
                        static_cast<illustration>(&database::get_illustration_atlas)));
        QVERIFY(connect(&worker, &database::illustration_atlas_get_succeed, &atlas,
                        &add_atlas_record::on_get_illustration_atlas_succeed));
        QVERIFY(connect(&atlas, &add_atlas_record::getting_img, &worker, &database::get_img));
        QVERIFY(connect(&worker, &database::img_got, &atlas, &add_atlas_record::on_get_img_res));
        QVERIFY(connect(&atlas, &add_atlas_record::adding_atlas_record, &worker, &database::add_atlas_record));
        QVERIFY(connect(&worker, &database::add_atlas_record_succeed, &atlas,
                        &add_atlas_record::on_add_atlas_record_succeed));
        QVERIFY(connect(&atlas, &add_atlas_record::editting_atlas_record, &worker, &database::edit_atlas_record));
        QVERIFY(connect(&worker, &database::edit_atlas_record_succeed, &atlas,
                        &add_atlas_record::on_edit_atlas_record_succeed));
        // add_act
        QVERIFY(connect(&act, &add_act::getting_act, &worker, &database::get_act));
        QVERIFY(connect(&worker, &database::get_act_succeed, &act, &add_act::on_get_act_succeed));
        QVERIFY(connect(&act, &add_act::getting_img, &worker, &database::get_img));
        QVERIFY(connect(&worker, &database::img_got, &act, &add_act::on_get_img_res));
        QVERIFY(connect(&act, &add_act::getting_description_img, &worker, &database::get_imgs_description));
        QVERIFY(connect(&worker, &database::imgs_description_got, &act, &add_act::on_get_description_image));
        QVERIFY(connect(&act, &add_act::getting_doc, &worker, static_cast<doctor_data>(&database::get_doctor_data)));
        QVERIFY(connect(&worker, &database::get_doctor_data_result, &act, &add_act::on_get_doc_res));
        QVERIFY(connect(&act, &add_act::getting_report_imgs, &worker, &database::get_act_report_imgs));
        QVERIFY(connect(&worker, &database::act_report_imgs_got, &act, &add_act::build_report_file));
        QVERIFY(connect(&act, &add_act::adding_act, &worker, &database::add_act));
        QVERIFY(connect(&worker, &database::add_act_succeed, &act, &add_act::on_acts_data_procceed));
        QVERIFY(connect(&act, &add_act::editing_act, &worker, &database::edit_act));
        // Adding and editing a study end in the same slot. The atlas editor above has a slot for
        // each instead, because it announces the two through different signals.
        QVERIFY(connect(&worker, &database::edit_act_succeed, &act, &add_act::on_acts_data_procceed));
        // database_settings
        QVERIFY(connect(&settings, &database_settings::filling_table_doctors, &worker, &database::fill_table_doctors));
        QVERIFY(connect(&worker, &database::table_doctors_filled, &settings,
                        &database_settings::on_table_doctors_filled));
        QVERIFY(connect(&settings, &database_settings::adding_doctor, &worker, &database::add_doctor));
        QVERIFY(connect(&worker, &database::add_doctor_result, &settings, &database_settings::on_add_doctor_result));
        QVERIFY(connect(&settings, &database_settings::editing_doctor, &worker, &database::edit_doctor));
        QVERIFY(connect(&worker, &database::edit_doctor_result, &settings, &database_settings::on_edit_doctor_result));
        QVERIFY(connect(&settings, &database_settings::deleting_doctor, &worker, &database::delete_doctor));
        QVERIFY(connect(&worker, &database::delete_doctor_result, &settings,
                        &database_settings::on_delete_doctor_result));
        QVERIFY(connect(&settings, &database_settings::getting_master_info, &worker,
                        static_cast<doctor_data>(&database::get_doctor_data)));
        QVERIFY(connect(&worker, &database::get_doctor_data_result, &settings, &database_settings::on_get_master_info));
        QVERIFY(connect(&settings, &database_settings::counting_user_records, &worker, &database::count_user_records));
        QVERIFY(connect(&worker, &database::user_records_counted, &settings, &database_settings::on_user_records_counted));
        QVERIFY(connect(&settings, &database_settings::checking_server_connection, &worker,
                        &database::check_server_connection));
        QVERIFY(connect(&worker, &database::server_connection_checked, &settings,
                        &database_settings::on_server_connection_checked));
    }

    void patient_editor_takes_only_its_creator_answer()
    {
        // Twelve text columns, of which the test fills two: 10 and 11 are the id and src of the
        // user who created the record.
        QSqlRecord row;
        for (int column = 0; column < 12; ++column)
            row.append(QSqlField(QStringLiteral("c%1").arg(column), QVariant::String));
        row.setValue(10, QStringLiteral("7"));
        row.setValue(11, QStringLiteral("2"));
        for (Target target : all_targets) {
            // A new dialog for each target, so that a label changed by one pass can't be mistaken
            // for the result of the next.
            add_patient dialog;
            auto *label = dialog.findChild<ElidedLabel *>(QStringLiteral("labelMasterName"));
            QVERIFY(label);
            dialog.prepare_edit_form(row);
            QCOMPARE(label->text(), QStringLiteral("Запись добавил: ? "));
            // The answer brings the name and the institution but no key. The "ID: 7 SRC: 2"
            // expected below therefore has to come from the row given to prepare_edit_form, which
            // must be called first.
            dialog.on_get_doctor_info(true, QStringLiteral("Иванов И. П."), QStringLiteral("Клиника"), target);
            if (target == database::patient_doctor_info) {
                QCOMPARE(label->text(), QStringLiteral("Запись добавил: Иванов И. П., ID: 7 SRC: 2 "));
            } else {
                QVERIFY2(label->text() == QStringLiteral("Запись добавил: ? "), qPrintable(target_name(target)));
            }
        }
        // A failed lookup keeps the placeholder; in add mode a late answer
        // leaves the new record's line.
        add_patient dialog;
        auto *label = dialog.findChild<ElidedLabel *>(QStringLiteral("labelMasterName"));
        dialog.prepare_edit_form(row);
        dialog.on_get_doctor_info(false, QString(), QString(), database::patient_doctor_info);
        QCOMPARE(label->text(), QStringLiteral("Запись добавил: ? "));
        // Same dialog, same target, successful answer: only the mode differs from an accepted one.
        // The target alone is thus not enough to accept an answer; the editor must also still be
        // in edit mode.
        dialog.prepare_add_form();
        dialog.on_get_doctor_info(true, QStringLiteral("Иванов И. П."), QString(), database::patient_doctor_info);
        QCOMPARE(label->text(), QStringLiteral("Запись добавил: - "));
    }

    void atlas_editor_takes_only_its_targets()
    {
        add_atlas_record dialog;
        auto *diagnosis = dialog.findChild<QLineEdit *>(QStringLiteral("editDiagnosis"));
        auto *view = dialog.findChild<QGraphicsView *>(QStringLiteral("viewImage"));
        QVERIFY(diagnosis && view && view->scene());
        // The spy goes on before prepare_edit_form, which sends the request itself. That call
        // returns without a modal run, since the editor opens only when the record has been read.
        QSignalSpy opening(&dialog, &add_atlas_record::getting_illustration_atlas);
        QSqlRecord row;
        for (int column = 0; column < 6; ++column)
            row.append(QSqlField(QStringLiteral("c%1").arg(column), QVariant::Int));
        dialog.prepare_edit_form(row, false);
        QCOMPARE(opening.count(), 1);
        // Arguments 3 and 4 of the request are the list to fill and the target. The answer signal
        // carries the target alone, so the values travel through the list the pointer leads to.
        QCOMPARE(opening.at(0).at(4).value<Target>(), database::atlas_record_open);
        // The data layer's reading of the record, not yet answered.
        auto *list = opening.at(0).at(3).value<QList<QVariant> *>();
        // The list is filled although no accepted answer follows: an answer taken by mistake then
        // has a diagnosis to show and would overwrite the "before" set below.
        QVERIFY(list);
        *list << QStringLiteral("I") << QStringLiteral("Диагноз") << QString() << QByteArray() << 1;

        diagnosis->setText(QStringLiteral("before"));
        for (Target target : all_targets) {
            // The dialog's own target is left out because accepting it opens the editor modally,
            // which would hold up the loop.
            if (target != database::atlas_record_open)
                dialog.on_get_illustration_atlas_succeed(target);
            // No picture was asked for: no picture answer is taken.
            dialog.on_get_img_res(true, target);
            QVERIFY2(diagnosis->text() == QStringLiteral("before"), qPrintable(target_name(target)));
            QVERIFY2(view->scene()->items().isEmpty(), qPrintable(target_name(target)));
        }
    }

    void atlas_names_come_from_settings_as_utf8()
    {
        QFile file(settings_file_path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written as raw UTF-8 bytes, not through set_settings_value, so that reading is tested
        // apart from the program's own writing. The keys count from 1: atlas2 replaces the entry
        // at index 1, and the other four keep their default names.
        file.write(QStringLiteral("[db_settings]\natlas2=Атлас кольпоскопии\n").toUtf8());
        // Closed before the dialog is built, so the text has left the buffer by the time the names
        // are read.
        file.close();

        add_atlas_record dialog;
        auto *atlas = dialog.findChild<QComboBox *>(QStringLiteral("atlas_change_comboBox"));
        QVERIFY(atlas);
        const QStringList expected{QStringLiteral("Атлас по гинекологии"), QStringLiteral("Атлас кольпоскопии"),
                                   QStringLiteral("Атлас по проктологии"), QStringLiteral("Атлас по эндоскопии"),
                                   QStringLiteral("Атлас по оториноларингологии")};
        QStringList names;
        for (int i = 0; i < atlas->count(); ++i)
            names << atlas->itemText(i);
        QCOMPARE(names, expected);
        QCOMPARE(atlas->currentIndex(), 0);
    }

    void atlas_editor_closes_after_a_stored_record()
    {
        // The slots are called directly and the dialog is opened with show, which returns at once.
        // The second round reuses the dialog and checks that added is still 1, so a stored edit is
        // not announced as a new record too.
        add_atlas_record dialog;
        QSignalSpy added(&dialog, &add_atlas_record::send_data_to_add_record_atlas);
        QSignalSpy edited(&dialog, &add_atlas_record::send_data_to_edit_record_atlas);
        dialog.show();
        dialog.on_add_atlas_record_succeed();
        QCOMPARE(added.count(), 1);
        QVERIFY(!dialog.isVisible());
        dialog.show();
        dialog.on_edit_atlas_record_succeed();
        QCOMPARE(edited.count(), 1);
        QCOMPARE(added.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void study_window_takes_only_its_targets()
    {
        for (Target target : all_targets) {
            add_act dialog;
            auto *description = dialog.findChild<QTextEdit *>(QStringLiteral("editDescriptionActImage"));
            auto *picture = dialog.findChild<QLabel *>(QStringLiteral("labelActImage"));
            auto *doctor = dialog.findChild<QLabel *>(QStringLiteral("labelDoctorName"));
            auto *institution = dialog.findChild<QLabel *>(QStringLiteral("labelMedicalInstitution"));
            auto *info = dialog.findChild<ElidedLabel *>(QStringLiteral("labelInfo"));
            QVERIFY(description && picture && doctor && institution && info);
            // isHidden is used because the dialog itself is never shown: isVisible would be false
            // for every child, while isHidden tells whether this widget was hidden explicitly.
            QVERIFY(description->isHidden());

            dialog.on_get_description_image(true, QStringLiteral("Описание снимка"), target);
            const bool described = target == database::act_image_description;
            // The comparison works as an exclusive or: for act_image_description the field must
            // not be hidden, for the other targets it must be.
            QVERIFY2(description->isHidden() != described, qPrintable(target_name(target)));
            QCOMPARE(description->toPlainText(), described ? QStringLiteral("Описание снимка") : QString());

            // A failed fetch, yet the label must get a pixmap when the target is act_media: the
            // window shows something in place of the missing picture. Other targets leave the
            // label without one.
            dialog.on_get_img_res(false, target);
            const bool shown = target == database::act_media;
            QVERIFY2(picture->pixmap(Qt::ReturnByValue).isNull() != shown, qPrintable(target_name(target)));

            // The doctor of an opened study.
            QSqlRecord act;
            for (int k = 0; k < 15; ++k) {
                QSqlField field(QStringLiteral("c%1").arg(k), QVariant::Int);
                field.setValue(k == 10 ? 3 : 1);
                act.append(field);
            }
            dialog.prepare_edit_form(QSqlRecord(), act, 0);
            dialog.on_get_doc_res(true, QStringLiteral("Сидорова А. В."), QStringLiteral("Клиника №1"), target);
            const bool doctor_known = target == database::act_doctor_info;
            QCOMPARE(doctor->text(), doctor_known ? QStringLiteral("Сидорова А. В.") : QStringLiteral("не установлено"));
            QCOMPARE(institution->text(), doctor_known ? QStringLiteral("Клиника №1") : QStringLiteral("не установлено"));
            // Only the start of the line is compared, so the id and src taken from the row are not
            // pinned here. Using == checks both directions: the line names the doctor for the
            // right target and must not for any other in the list.
            QVERIFY(info->text().startsWith(QStringLiteral("Запись добавил: Сидорова А. В., ID: ")) == doctor_known);
        }
    }

    void study_window_description_closes_on_failure_or_empty_text()
    {
        add_act dialog;
        auto *description = dialog.findChild<QTextEdit *>(QStringLiteral("editDescriptionActImage"));
        dialog.on_get_description_image(true, QStringLiteral("текст"), database::act_image_description);
        QVERIFY(!description->isHidden());
        // The field opens by sliding, so its height is polled until it reaches 80. Going on
        // earlier would test closing from a half-open state.
        QTRY_COMPARE(description->maximumHeight(), 80);
        dialog.on_get_description_image(true, QString(), database::act_image_description);
        // The text is gone at once, whereas hiding has to wait for the slide to end; hence a plain
        // check here and a polling one after it.
        QVERIFY(description->toPlainText().isEmpty());
        QTRY_VERIFY(description->isHidden()); // once it has slid shut
        QCOMPARE(description->maximumHeight(), 0);
        dialog.on_get_description_image(true, QStringLiteral("текст"), database::act_image_description);
        // The failure follows the opening without a wait and carries a text. The flag must win
        // over the text, and closing must win over a slide that may still be under way.
        dialog.on_get_description_image(false, QStringLiteral("текст"), database::act_image_description);
        QTRY_VERIFY(description->isHidden());
    }

    void study_window_frees_report_pictures_and_closes_after_saving()
    {
        add_act dialog;
        // Handed over by the data layer; the leak check sees it freed.
        dialog.build_report_file(new QVector<QImage>(4, QImage(8, 8, QImage::Format_RGB32)));
        // Null means that no pictures were delivered; the window has to accept it like an empty
        // delivery.
        dialog.build_report_file(nullptr);

        // Attached after the two report calls, so the count of 1 belongs to the saving alone.
        QSignalSpy updated(&dialog, &add_act::need_widgets_upd);
        dialog.show();
        dialog.on_acts_data_procceed();
        QCOMPARE(updated.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void users_dialog_owns_delivered_models()
    {
        database_settings dialog;
        auto *table = dialog.findChild<QTableView *>(QStringLiteral("table_users"));
        QVERIFY(table);

        // QPointer becomes null when its object is destroyed, which makes the freeing of a model
        // visible to the checks below.
        QPointer<DoctorSqlTableModel> first = users_model(2);
        dialog.on_table_doctors_filled(true, first);
        // The table's model isn't compared with the delivered one: the dialog puts a sorting proxy
        // between them, so only the row count can be matched directly.
        QVERIFY(table->model());
        QCOMPARE(table->model()->rowCount(), 2);
        for (int column : {7, 8, 9})
            QVERIFY2(table->isColumnHidden(column), qPrintable(QString::number(column)));
        QVERIFY(!table->isColumnHidden(2));

        // A second delivery replaces and frees the first.
        QPointer<DoctorSqlTableModel> second = users_model(3);
        dialog.on_table_doctors_filled(true, second);
        // No event loop has run since the second delivery, so the first model must be deleted on
        // the spot; a deleteLater would still be pending here.
        QVERIFY(first.isNull());
        QVERIFY(!second.isNull());
        QCOMPARE(table->model()->rowCount(), 3);

        // A failed delivery is freed and changes nothing.
        QPointer<DoctorSqlTableModel> failed = users_model(1);
        dialog.on_table_doctors_filled(false, failed);
        QVERIFY(failed.isNull());
        QVERIFY(!second.isNull());
        QCOMPARE(table->model()->rowCount(), 3);
    }

    void users_dialog_refreshes_then_runs_modally_data()
    {
        // The values after each newRow are matched to the columns by position, and QFETCH finds
        // them by name and type. A new column therefore needs a value in the same place of all
        // three rows.
        QTest::addColumn<doctor_info>("who");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("user_info");
        QTest::addColumn<QString>("node_status");
        QTest::addColumn<bool>("may_add");

        // Role 0 may add users. The name is cut to initials, "Петров И. С.", and the expected text
        // ends in a space that belongs to the comparison.
        QTest::newRow("administrator, local")
            << user(QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("Сергеевич"), 0, 5, 2)
            << QStringLiteral("local") << QStringLiteral("Вы вошли как: Петров И. С., ID: 5 SRC: 2 ")
            << QStringLiteral("Используется локальная версия") << true;
        // An empty second name leaves no second initial but keeps the space after the first, which
        // gives "Смирнова А. , ID: 7 SRC: 1 ". Role 2 may not add users.
        QTest::newRow("doctor without second name, other mode")
            << user(QStringLiteral("Смирнова"), QStringLiteral("Анна"), QString(), 2, 7, 1)
            << QStringLiteral("clinic") << QStringLiteral("Вы вошли как: Смирнова А. , ID: 7 SRC: 1 ")
            << QStringLiteral("Статус узла: регистрация не подтверждена ") << false;
        QTest::newRow("doctor, server mode: no server check")
            << user(QStringLiteral("Смирнова"), QStringLiteral("Анна"), QString(), 2, 7, 1)
            << QStringLiteral("server") << QStringLiteral("Вы вошли как: Смирнова А. , ID: 7 SRC: 1 ")
            << QStringLiteral("Статус узла: регистрация не подтверждена ") << false;
    }

    void users_dialog_refreshes_then_runs_modally()
    {
        QFETCH(doctor_info, who);
        QFETCH(QString, mode);
        QFETCH(QString, user_info);
        QFETCH(QString, node_status);
        QFETCH(bool, may_add);
        // User and settings are in place before the dialog is built, so the result doesn't depend
        // on whether the constructor or prepare_form reads them.
        current_user.set(who);
        set_settings_value(QStringLiteral("application_mode"), mode, QStringLiteral("Main"));
        set_settings_value(QStringLiteral("company_name"), QStringLiteral("Клиника «Здоровье»"),
                           QStringLiteral("Installation"));

        database_settings dialog;
        auto *table = dialog.findChild<QTableView *>(QStringLiteral("table_users"));
        // Delivered by hand so that the table has a model at first. Without it, the later check
        // that prepare_form empties the table would pass for nothing.
        dialog.on_table_doctors_filled(true, users_model(2));
        QSignalSpy fills(&dialog, &database_settings::filling_table_doctors);
        QSignalSpy checks(&dialog, &database_settings::checking_server_connection);

        bool ran_modally = false;
        when_modal(dialog, [&] {
            // Set inside the run and checked after it: if prepare_form returned without running
            // the dialog, none of the checks in this lambda would have taken place.
            ran_modally = dialog.isVisible() && dialog.isModal();
            QCOMPARE(fills.count(), 1);
            // Emptied until the data layer delivers the table again.
            QVERIFY(!table->model());
            QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelUserInfo"))->text(), user_info);
            QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelNodeStatus"))->text(), node_status);
            QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelOrganization"))->text(),
                     QStringLiteral("Клиника «Здоровье»"));
            QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("buttonAddUser"))->isEnabled(), may_add);
            // A login while the dialog runs refreshes it without a second run.
            dialog.prepare_form();
            // The inner prepare_form has returned although the dialog is open, so it refreshes and
            // doesn't start a nested run; the count goes from 1 to 2.
            QCOMPARE(fills.count(), 2);
        });
        dialog.prepare_form();
        QVERIFY(ran_modally);
        // In none of the three rows is the server asked: two are not in server mode, and the third
        // has a user with role 2, who may not add users anyway.
        QCOMPARE(checks.count(), 0);
    }

    void users_dialog_in_server_mode_runs_after_the_server_answer()
    {
        current_user.set(user(QStringLiteral("Петров"), QStringLiteral("Иван"), QString(), 1, 5, 2));
        set_settings_value(QStringLiteral("application_mode"), QStringLiteral("server"), QStringLiteral("Main"));

        database_settings dialog;
        QSignalSpy fills(&dialog, &database_settings::filling_table_doctors);
        QSignalSpy checks(&dialog, &database_settings::checking_server_connection);
        // Role 1 in server mode: prepare_form asks the server and returns without running the
        // dialog. No worker is connected, so the test gives the answer itself further down.
        dialog.prepare_form();
        QCOMPARE(fills.count(), 1);
        QCOMPARE(checks.count(), 1);
        QVERIFY(!dialog.isVisible());

        // The same dialog is run twice, first with the server out of reach. The second pass thus
        // also shows that the button disabled by the first is enabled again.
        for (bool reachable : {false, true}) {
            bool ran_modally = false;
            // Armed anew in each pass, as the timer fires once, and before the answer, because
            // on_server_connection_checked doesn't return until the run it opens has ended.
            when_modal(dialog, [&] {
                ran_modally = dialog.isVisible();
                QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("buttonAddUser"))->isEnabled(), reachable);
            });
            dialog.on_server_connection_checked(reachable);
            QVERIFY(ran_modally);
        }
    }

    void change_user_button_asks_for_a_new_login()
    {
        database_settings dialog;
        // The click goes through the button, so the connection inside the form is tested too. The
        // dialog only asks for a new login; carrying it out is up to whoever is connected to this
        // signal.
        QSignalSpy asked(&dialog, &database_settings::user_reauthorization_needed);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("buttonChangeUser")), Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
    }
};

// Makes a main with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestRecordsDialogs)
#include "test_records_dialogs.moc"
