// What the user, patient and atlas record editors emit for what was typed,
// as tables of cases, and that a missing required field only flashes and
// sends nothing. No database: the lists are caught where they leave.

#include "add_atlas_record.h"
#include "add_patient.h"
#include "add_user.h"
#include "data_preview_item.h"
#include "database_settings.h"
#include "doctor_sql_table_model.h"
#include "elided_label.h"
#include "database_record_types.h"
#include "globals.h"
#include "held_picture_reader.h"
#include "password_digest.h"
#include "recording_presenter.h"
#include "test_users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextEdit>
#include <QtTest>

namespace {

using test_users::user;

// Searches the whole widget tree under parent, not just its direct children, and gives null when
// no T has that object name. The callers use the result straight away, so a widget renamed in a
// form ends the test with a crash rather than with a failed comparison.
template <typename T> T *child(QObject &parent, const QString &name)
{
    return parent.findChild<T *>(name);
}

// The field is flashing its error.
bool flashes(QWidget *field)
{
    // The sign of a flash is a QPropertyAnimation owned by the field or by something inside it.
    // Ask right after the click: an animation that has ended and been deleted no longer counts.
    return !field->findChildren<QPropertyAnimation *>().isEmpty();
}

// Builds a query row out of plain values, in the order given. The columns are called c0, c1, c2
// and so on, so an editor fed with such a record can find its values by position but not by a
// table's column names.
QSqlRecord record_of(const QVariantList &values)
{
    QSqlRecord record;
    for (int i = 0; i < values.size(); ++i) {
        // The field takes the type of its own value, so an id goes in as an int and a birth date
        // as a QDate, without a list of types beside the list of values.
        QSqlField field(QStringLiteral("c%1").arg(i), values.at(i).type());
        field.setValue(values.at(i));
        record.append(field);
    }
    return record;
}

// A doctors row: id, src, name, surname, second_name, profession,
// institution, contact, password, login, role, id_master, src_master.
QSqlRecord doctor_row(int src, const QString &role, const QString &profession = QStringLiteral("dermatologist"))
{
    // The list the user editor sends leaves out id and src, so its entry k matches column k + 2
    // here: the digest is column 8 and entry 6, the login column 9 and entry 7, the role column 10
    // and entry 8. The closing 3 and 1 are what the label naming the row's author has to show.
    return record_of({15, src, QStringLiteral("Анна"), QStringLiteral("Белова"), QStringLiteral("Викторовна"),
                      profession, QStringLiteral("Клиника"), QStringLiteral("тел. 1"),
                      QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("belova"), role, 3, 1});
}

} // namespace

// A slot whose name ends in _data fills the table for the slot without that ending, and Qt Test
// calls the latter once per row. The dialogs are built anew inside each call, so what can leak
// from one row to the next is global state such as current_user.
class TestRecordsEditors : public QObject
{
    Q_OBJECT

    QStringList emitted_user;

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        register_record_meta_types();
        // QSignalSpy can keep an argument only if its type is known to the meta-object system. The
        // atlas tests read this pointer back out of the spy to look at the picture that was sent.
        qRegisterMetaType<QImage *>("QImage*");
    }

    void init()
    {
        // Qt Test calls init before each test function and again before each row of its table. A
        // test that needs a signed-in user therefore sets one itself, and the atlas tests run with
        // nobody signed in.
        current_user.reset_to_nobody();
    }

    // ---- user editor -------------------------------------------------------------

    void user_editor_lists_data()
    {
        QTest::addColumn<int>("acting_role");
        QTest::addColumn<int>("profession");
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("expected");
        // The digest is made from the password and the login together. Since the expected value
        // comes from the same function the program has, the test shows which two texts the editor
        // feeds into it, not that the digest itself is right.
        const QString digest = password_digest(QStringLiteral("пароль 1"), QStringLiteral("new.login"));
        // The order is name, surname, second name, profession, institution, contact, digest,
        // login, role. The two fields the test leaves untouched arrive as empty strings, not as
        // missing entries, so the length stays nine.
        const QStringList base{QStringLiteral("Мария"),  QStringLiteral("Орлова"), QString(), QString(),
                               QStringLiteral("  "),     QString(),                digest,    QStringLiteral("new.login"),
                               QString()};
        // Copies the common list and replaces the two entries that differ between rows, 3 for the
        // profession and 8 for the role.
        const auto with = [&base](const QString &profession, const QString &role) {
            QStringList list = base;
            list[3] = profession;
            list[8] = role;
            return list;
        };
        // The numbers are the acting role, the profession index and the role index. Index 1 of the
        // professions must leave as "ophthalmologist" and index 1 of the roles as "head doctor":
        // the list carries stored codes, not the texts shown in the boxes.
        QTest::newRow("administrator makes a head doctor ophthalmologist")
            << 0 << 1 << 1 << with(QStringLiteral("ophthalmologist"), QStringLiteral("head doctor"));
        QTest::newRow("administrator makes a doctor dermatologist")
            << 0 << 2 << 0 << with(QStringLiteral("dermatologist"), QStringLiteral("doctor"));
        // This row asks for role index 1 although a head doctor is offered a single role. The test
        // clips the index to 0, and "doctor" is what has to be sent.
        QTest::newRow("head doctor: only doctors") << 1 << 0 << 1
                                                   << with(QStringLiteral("gynecologist"), QStringLiteral("doctor"));
    }

    void user_editor_lists()
    {
        QFETCH(int, acting_role);
        QFETCH(int, profession);
        QFETCH(int, role);
        QFETCH(QStringList, expected);
        // The user has to be set before the form is prepared, because the roles on offer depend on
        // who is signed in.
        current_user.set(user(5, 1, acting_role));
        add_user editor;
        QStringList sent;
        // The signal hands over a pointer, so the list is copied while the signal is being
        // emitted. The comparison at the end then does not depend on how long the editor keeps its
        // own list.
        QVERIFY(connect(&editor, &add_user::send_data_to_add, this, [&sent](QStringList *data) { sent = *data; }));
        editor.prepare_add_form();
        auto *roles = child<QComboBox>(editor, QStringLiteral("comboBoxRole"));
        // An administrator, role 0, may create both head doctors and doctors. The other acting
        // role in the table gets one entry.
        QCOMPARE(roles->count(), acting_role == 0 ? 2 : 1);
        child<QLineEdit>(editor, QStringLiteral("editSurname"))->setText(QStringLiteral("Орлова"));
        child<QLineEdit>(editor, QStringLiteral("editName"))->setText(QStringLiteral("Мария"));
        // Blanks are content, kept as typed.
        child<QLineEdit>(editor, QStringLiteral("editInstitution"))->setText(QStringLiteral("  "));
        child<QLineEdit>(editor, QStringLiteral("editLogin"))->setText(QStringLiteral("new.login"));
        child<QLineEdit>(editor, QStringLiteral("editPassword"))->setText(QStringLiteral("пароль 1"));
        child<QComboBox>(editor, QStringLiteral("comboBoxProfession"))->setCurrentIndex(profession);
        // Keeps the index inside the box. With two entries, role 1 gives min(1, 1) = 1; with one
        // entry it gives min(1, 0) = 0. An index past the end would clear the selection instead.
        roles->setCurrentIndex(qMin(role, roles->count() - 1));
        QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("buttonAddUser")), Qt::LeftButton);
        QCOMPARE(sent, expected);
    }

    void user_editor_edit_modes_data()
    {
        QTest::addColumn<int>("src");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("untick_again");
        QTest::addColumn<bool>("login_editable");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        // The same text doctor_row puts into the password column, so a row expecting it says that
        // the stored digest went back unchanged and was not digested a second time.
        const QString stored = QStringLiteral("0123456789abcdef0123456789abcdef");
        QTest::newRow("box unticked: stored digest and login") << 1 << false << false << false << "belova" << stored;
        // Both the login and the password are new here, so the digest has to be made with
        // "belova2". One made with the old login would differ and fail the row.
        QTest::newRow("box ticked: new login and its digest")
            << 1 << true << false << true << "belova2" << password_digest(QStringLiteral("новый"), QStringLiteral("belova2"));
        QTest::newRow("ticked then unticked: stored again") << 1 << true << true << false << "belova" << stored;
        // A src of 0 marks the built-in row. Its login stays locked even with the box ticked, so
        // the new password is digested together with the old login.
        QTest::newRow("built-in row: only the password")
            << 0 << true << false << false << "belova" << password_digest(QStringLiteral("новый"), QStringLiteral("belova"));
    }

    void user_editor_edit_modes()
    {
        QFETCH(int, src);
        QFETCH(bool, tick);
        QFETCH(bool, untick_again);
        QFETCH(bool, login_editable);
        QFETCH(QString, login);
        QFETCH(QString, password);
        add_user editor;
        QStringList sent;
        // Watches the other signal: saving an opened record must not also emit the one for a new
        // record.
        QSignalSpy added(&editor, &add_user::send_data_to_add);
        QVERIFY(connect(&editor, &add_user::send_data_to_edit, this, [&sent](QStringList *data) { sent = *data; }));
        // The second argument is the name of whoever added the record, while the numbers in the
        // label come from the last two columns of the row, 3 and 1.
        editor.prepare_edit_form(doctor_row(src, QStringLiteral("head doctor")), QStringLiteral("Админ А. "));
        QCOMPARE(child<ElidedLabel>(editor, QStringLiteral("labelMasterName"))->text(),
                 QStringLiteral("Запись добавил: Админ А. , ID: 3 SRC: 1 "));
        auto *roles = child<QComboBox>(editor, QStringLiteral("comboBoxRole"));
        // For an opened record the box holds just the row's own role and is disabled. It shows
        // "Главврач", yet "head doctor" is what must be sent at the end, so the shown text and the
        // stored code have to stay apart.
        QCOMPARE(roles->count(), 1);
        QCOMPARE(roles->currentText(), QStringLiteral("Главврач"));
        QVERIFY(!roles->isEnabled());
        QCOMPARE(child<QComboBox>(editor, QStringLiteral("comboBoxProfession"))->currentIndex(), 2);
        // The personal fields follow src as well: they are open for an ordinary row and locked for
        // the built-in one.
        QCOMPARE(child<QLineEdit>(editor, QStringLiteral("editSurname"))->isEnabled(), src != 0);

        auto *box = child<QCheckBox>(editor, QStringLiteral("checkBoxLogPass"));
        auto *login_field = child<QLineEdit>(editor, QStringLiteral("editLogin"));
        if (tick) {
            // Ticking comes before typing because the tick is what opens the login field, and the
            // state of that field decides whether a new login is entered at all.
            box->setChecked(true);
            QCOMPARE(login_field->isEnabled(), src != 0);
            // setText works on a disabled field too, so without this condition the test would put
            // "belova2" into the locked login of the built-in row, which a user at the keyboard
            // cannot do.
            if (login_field->isEnabled())
                login_field->setText(QStringLiteral("belova2"));
            child<QLineEdit>(editor, QStringLiteral("editPassword"))->setText(QStringLiteral("новый"));
        }
        // Unticking happens after new texts were typed. They must be dropped, and the stored login
        // and digest must be what leaves the editor.
        if (untick_again)
            box->setChecked(false);
        QCOMPARE(login_field->isEnabled(), login_editable);
        QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("buttonAddUser")), Qt::LeftButton);
        QCOMPARE(added.count(), 0);
        // Checked before the entries are read by index: if nothing was sent the list is empty, and
        // this line ends the test before at() goes out of range.
        QCOMPARE(sent.size(), 9);
        QCOMPARE(sent.at(6), password);
        QCOMPARE(sent.at(7), login);
        QCOMPARE(sent.at(8), QStringLiteral("head doctor"));
        QCOMPARE(sent.at(3), QStringLiteral("dermatologist"));
    }

    void user_editor_required_fields_only_flash()
    {
        current_user.set(user(0, 0, 0));
        add_user editor;
        QSignalSpy added(&editor, &add_user::send_data_to_add);
        editor.prepare_add_form();
        QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("buttonAddUser")), Qt::LeftButton);
        QCOMPARE(added.count(), 0);
        // The loop passes the field's name as the failure message, so a failed run tells which of
        // the five did not flash.
        for (const char *name : {"editSurname", "editName", "editInstitution", "editLogin", "editPassword"})
            QVERIFY2(flashes(child<QWidget>(editor, QString::fromLatin1(name))), name);
        // The second name is optional, and it shows that the click flashes the fields at fault and
        // not the whole form.
        QVERIFY(!flashes(child<QWidget>(editor, QStringLiteral("editSecondname"))));
    }

    // ---- patient editor --------------------------------------------------------------

    void patient_editor_lists_data()
    {
        QTest::addColumn<int>("sex");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("typed_phone");
        QTest::addColumn<QStringList>("expected");
        // Twelve entries. The first two are empty because a new patient has no id or src yet, and
        // the last two, 42 and 3, are the id and src of the signed-in user set in the test.
        const auto list = [](const QString &sex, const QString &birth, const QString &phone) {
            return QStringList{QString(),         QString(),  QStringLiteral("Ольга"), QStringLiteral("Смирнова"),
                               QString(),         sex,        birth,                   QString(),
                               phone,             QString(),  QStringLiteral("42"),    QStringLiteral("3")};
        };
        // Ten digits typed as 9001234567 come out as 8(900)123-45-67: the leading 8 and the
        // punctuation belong to the field. The birth date leaves as text, with the day first.
        QTest::newRow("woman, full phone") << 0 << QDate(1999, 12, 31) << "9001234567"
                                           << list("female", "31.12.1999", "8(900)123-45-67");
        QTest::newRow("man, phone untouched") << 1 << QDate(1950, 1, 2) << "" << list("male", "02.01.1950", "8()--");
        // An invalid QDate tells the test to leave the date field alone, so this row pins the
        // form's own default, 1 January 2000. The two digits typed fill the first places, and the
        // empty ones leave just the punctuation.
        QTest::newRow("default birth date, part of a phone")
            << 0 << QDate() << "91" << list("female", "01.01.2000", "8(91)--");
    }

    void patient_editor_lists()
    {
        QFETCH(int, sex);
        QFETCH(QDate, birth);
        QFETCH(QString, typed_phone);
        QFETCH(QStringList, expected);
        current_user.set(user(42, 3, 2));
        add_patient editor;
        QSignalSpy added(&editor, &add_patient::send_data_to_add_patient);
        editor.prepare_add_form();
        // The form is shown before keys are sent to it, since the phone is typed through key
        // events like a user's and needs a field that can take the focus.
        editor.show();
        child<QLineEdit>(editor, QStringLiteral("editSurname"))->setText(QStringLiteral("Смирнова"));
        child<QLineEdit>(editor, QStringLiteral("editName"))->setText(QStringLiteral("Ольга"));
        child<QComboBox>(editor, QStringLiteral("comboBoxGender"))->setCurrentIndex(sex);
        if (birth.isValid())
            child<QDateEdit>(editor, QStringLiteral("editBirth"))->setDate(birth);
        auto *phone = child<QLineEdit>(editor, QStringLiteral("editPhone"));
        phone->setFocus();
        // Puts the cursor at the start so that the first digit lands in the first free place.
        // Typing from elsewhere in the field could leave gaps in the number.
        phone->setCursorPosition(0);
        QTest::keyClicks(phone, typed_phone);
        QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("buttonAddPatient")), Qt::LeftButton);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toStringList(), expected);
        // It waits for the data layer's confirmation, then empties and closes.
        QVERIFY(editor.isVisible());
        // Plays the data layer's answer by hand. Until this call the click has sent the list but
        // left the card open.
        editor.on_patient_saved();
        QVERIFY(!editor.isVisible());
        QVERIFY(child<QLineEdit>(editor, QStringLiteral("editSurname"))->text().isEmpty());
    }

    void patient_editor_keeps_its_fields_until_confirmed()
    {
        current_user.set(user(42, 3, 2));
        add_patient editor;
        QSignalSpy edited(&editor, &add_patient::send_data_to_edit_patient);
        QSignalSpy asked(&editor, &add_patient::getting_doctor_info);
        // The sex is deliberately neither "female" nor "male". The closing 9 and 2 are the
        // doctor's id and src, which the form does not show itself but asks for through
        // getting_doctor_info.
        editor.prepare_edit_form(record_of({7, 1, QStringLiteral("Вера"), QStringLiteral("Кузина"), QString(),
                                            QStringLiteral("x"), QDate(1970, 5, 6), QString(), QString(), QString(),
                                            9, 2}));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toInt(), 9);
        QCOMPARE(asked.at(0).at(1).toInt(), 2);
        // Any sex but "female" opens as male.
        QCOMPARE(child<QComboBox>(editor, QStringLiteral("comboBoxGender"))->currentIndex(), 1);
        editor.show();
        // A save before a stray confirmation: nothing awaited, nothing closes.
        editor.on_patient_saved();
        QVERIFY(editor.isVisible());
        // From this click on a confirmation is awaited. The same on_patient_saved call that did
        // nothing a moment ago must now close the card.
        QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("buttonAddPatient")), Qt::LeftButton);
        QCOMPARE(edited.count(), 1);
        // The save writes what the box shows, so a record opened with "x" goes back as "male". The
        // date, a QDate in the row, goes back as text.
        QCOMPARE(edited.at(0).at(0).toStringList().at(5), QStringLiteral("male"));
        QCOMPARE(edited.at(0).at(0).toStringList().at(6), QStringLiteral("06.05.1970"));
        QVERIFY(editor.isVisible());
        QCOMPARE(child<QLineEdit>(editor, QStringLiteral("editSurname"))->text(), QStringLiteral("Кузина"));
        editor.on_patient_saved();
        QVERIFY(!editor.isVisible());
    }

    void patient_editor_asks_before_escape_drops_what_was_typed_data()
    {
        QTest::addColumn<bool>("edit_mode");
        QTest::addColumn<bool>("by_caption");
        QTest::newRow("new patient, Escape") << false << false;
        QTest::newRow("new patient, caption close") << false << true;
        QTest::newRow("patient card, Escape") << true << false;
    }

    void patient_editor_asks_before_escape_drops_what_was_typed()
    {
        QFETCH(bool, edit_mode);
        QFETCH(bool, by_caption);
        // Catches the message boxes and gives the answer set in it, so the questions below do not
        // stop the test. It is created before the dialog and outlives it.
        RecordingPresenter presenter;
        add_patient editor;
        const auto open_form = [&] {
            if (edit_mode)
                editor.prepare_edit_form(record_of({7, 1, QStringLiteral("Вера"), QStringLiteral("Кузина"), QString(),
                                                    QStringLiteral("female"), QDate(1970, 5, 6), QString(), QString(),
                                                    QString(), 9, 2}));
            else
                editor.prepare_add_form();
            editor.show();
        };
        // Qt brings the two ways out through different handlers, the key event for Escape and the
        // close event for the caption, so both have to reach the same question.
        const auto leave = [&] {
            if (by_caption)
                editor.close();
            else
                QTest::keyClick(&editor, Qt::Key_Escape);
        };
        auto *surname = child<QLineEdit>(editor, QStringLiteral("editSurname"));

        // Nothing typed: it goes without a question.
        open_form();
        leave();
        QVERIFY(presenter.messages.isEmpty());
        QVERIFY(!editor.isVisible());

        // Typed: "Нет" keeps the card and what was typed.
        open_form();
        surname->setText(QStringLiteral("Новикова"));
        presenter.answer = QMessageBox::No;
        leave();
        // The count runs over the whole test: none from the untouched card, one after "Нет", two
        // after "Да". A question asked twice for one attempt would show here.
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.first().title, QStringLiteral("Внимание"));
        QVERIFY(presenter.messages.first().text.endsWith(QStringLiteral("\nВсе несохраненные данные будут потеряны")));
        // The buttons are the standard Ok and No with their own captions, so the presenter answers
        // with Ok where the user reads "Да".
        const MessageButtonLabels labels{{QMessageBox::Ok, QStringLiteral("Да")}, {QMessageBox::No, QStringLiteral("Нет")}};
        QCOMPARE(presenter.messages.first().labels, labels);
        QVERIFY(editor.isVisible());
        QCOMPARE(surname->text(), QStringLiteral("Новикова"));

        // "Да": it goes.
        presenter.answer = QMessageBox::Ok;
        leave();
        QCOMPARE(presenter.messages.size(), 2);
        QVERIFY(!editor.isVisible());
    }

    void patient_editor_required_fields_only_flash()
    {
        add_patient editor;
        QSignalSpy added(&editor, &add_patient::send_data_to_add_patient);
        editor.prepare_add_form();
        editor.show();
        QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("buttonAddPatient")), Qt::LeftButton);
        QCOMPARE(added.count(), 0);
        QVERIFY(flashes(child<QWidget>(editor, QStringLiteral("editSurname"))));
        QVERIFY(flashes(child<QWidget>(editor, QStringLiteral("editName"))));
        // A date field holds a date at all times, so the birth date cannot be missing and has no
        // reason to flash.
        QVERIFY(!flashes(child<QWidget>(editor, QStringLiteral("editBirth"))));
        QVERIFY(editor.isVisible());
    }

    // ---- atlas record editor -------------------------------------------------------------

    void atlas_editor_lists_data()
    {
        QTest::addColumn<int>("atlas_index");
        QTest::addColumn<int>("number");
        // Index -1 means that no atlas is chosen and is sent as 0. The five entries, 0 to 4, are
        // sent as 1 to 5, so each number is the index plus one.
        for (int index = -1; index < 5; ++index)
            QTest::newRow(qPrintable(QStringLiteral("atlas %1").arg(index + 1))) << index << index + 1;
    }

    void atlas_editor_lists()
    {
        QFETCH(int, atlas_index);
        QFETCH(int, number);
        add_atlas_record editor;
        QSignalSpy added(&editor, &add_atlas_record::adding_atlas_record);
        editor.prepare_add_form(false);
        child<QLineEdit>(editor, QStringLiteral("editIndex"))->setText(QStringLiteral("N87"));
        // A single space is enough for the required diagnosis and is sent as it is, neither
        // trimmed nor refused.
        child<QLineEdit>(editor, QStringLiteral("editDiagnosis"))->setText(QStringLiteral(" "));
        child<QTextEdit>(editor, QStringLiteral("editNote"))->setPlainText(QStringLiteral("строка 1\nстрока 2"));
        child<QComboBox>(editor, QStringLiteral("atlas_change_comboBox"))->setCurrentIndex(atlas_index);
        QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("buttonAddRecord")), Qt::LeftButton);
        QCOMPARE(added.count(), 1);
        // The spy has stored the pointer and not the list behind it, so this reading relies on the
        // list outliving the click that sent it. The same goes for the picture below.
        const QList<QVariant> *data = added.at(0).at(0).value<QList<QVariant> *>();
        QCOMPARE(*data, (QList<QVariant>{QStringLiteral("N87"), QStringLiteral(" "),
                                         QStringLiteral("строка 1\nстрока 2"), number}));
        // No picture chosen: an empty one, sent as JPEG.
        QVERIFY(added.at(0).at(1).value<QImage *>()->isNull());
        QCOMPARE(added.at(0).at(2).toString(), QStringLiteral("JPEG"));
    }

    void atlas_editor_requires_a_diagnosis()
    {
        add_atlas_record editor;
        QSignalSpy added(&editor, &add_atlas_record::adding_atlas_record);
        editor.prepare_add_form(false);
        child<QLineEdit>(editor, QStringLiteral("editIndex"))->setText(QStringLiteral("N87"));
        QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("buttonAddRecord")), Qt::LeftButton);
        QCOMPARE(added.count(), 0);
        QVERIFY(flashes(child<QWidget>(editor, QStringLiteral("editDiagnosis"))));
        // The code was filled in and must stay quiet: just the missing diagnosis is flagged.
        QVERIFY(!flashes(child<QWidget>(editor, QStringLiteral("editIndex"))));
    }

    // A picture file, from the file source or a file entry of the gallery,
    // is read off the window's thread; a save asked for meanwhile waits for
    // it and stores that picture.
    void atlas_editor_reads_files_off_the_window_data()
    {
        QTest::addColumn<bool>("from_gallery");
        QTest::newRow("file source") << false;
        QTest::newRow("gallery file entry") << true;
    }

    void atlas_editor_reads_files_off_the_window()
    {
        QFETCH(bool, from_gallery);
        QTemporaryDir dir;
        // The unusual size of 64 by 48 is how the picture is recognised when it comes out of the
        // signal at the end.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        const QString file = dir.filePath(QStringLiteral("red.png"));
        QVERIFY(picture.save(file));
        QStandardItemModel gallery;
        auto *entry = new DataPreviewItem(QStringLiteral("red"), QDateTime::currentDateTime(), media_picture, false);
        // The row refers to a file and not to a picture in the database, so choosing it from the
        // gallery has to go through the same file reader as the other source.
        entry->file_path = file;
        entry->setData(QIcon(QPixmap::fromImage(picture)), Qt::DecorationRole);
        gallery.appendRow(entry);

        HeldPictureReader held;
        add_atlas_record editor;
        // Declared after the editor, so it runs before the editor is destroyed. If a check fails
        // and the test returns early, it still lets the held reading finish instead of leaving the
        // worker blocked.
        const auto release = qScopeGuard([&held] { held.open = true; });
        editor.set_file_reader(held.reader());
        editor.set_recent_media_source(&gallery);
        // Answers in place of the file dialog, which would otherwise wait for a person.
        editor.set_file_chooser([file] { return file; });
        QSignalSpy added(&editor, &add_atlas_record::adding_atlas_record);
        editor.prepare_add_form(false);
        child<QLineEdit>(editor, QStringLiteral("editDiagnosis"))->setText(QStringLiteral("Эктопия"));
        if (from_gallery)
            editor.on_action_addImageFromGallery_triggered();
        else
            editor.on_action_addImageFromFile_triggered();
        // Waits until the reader has been entered and is held there. From this point the file is
        // known to be half-way, neither unread nor done.
        QTRY_VERIFY_WITH_TIMEOUT(held.entered > 0, 10000);
        QVERIFY(!held.read_on(QThread::currentThread()));
        QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("buttonAddRecord")), Qt::LeftButton);
        // The picture is still being read, so the click must not send a record without it.
        QCOMPARE(added.count(), 0);
        held.open = true;
        // No second click follows: the save asked for earlier has to go out by itself once the
        // picture arrives.
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
        QCOMPARE(added.at(0).at(1).value<QImage *>()->size(), picture.size());
        QVERIFY(!held.read_on(QThread::currentThread()));
    }

    // ---- the four dialogs filled in ---------------------------------------------------

    // Each dialog keeps the size of its design when filled in; with
    // ORVANTA_SCREENSHOT_DIR set, its picture is written there for a look.
    void dialogs_filled_in_keep_their_size()
    {
        // Closing a filled-in card asks first; the recorder says "Да".
        RecordingPresenter presenter;
        current_user.set(user(0, 0, 0));
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        // A failed check inside this lambda leaves the lambda and not the test, so the other
        // dialogs are still looked at, and the failure is recorded all the same.
        const auto look = [&folder](QWidget &dialog, const QString &name, const QSize &size) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTest::qWait(1200); // error flashes and panel animations end
            QCOMPARE(dialog.size(), size);
            const QPixmap picture = dialog.grab();
            QVERIFY(!picture.isNull());
            // Without a folder the sizes are still checked and nothing is written.
            if (!folder.isEmpty())
                QVERIFY(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
            dialog.close();
        };

        add_user user_editor;
        user_editor.prepare_edit_form(doctor_row(1, QStringLiteral("doctor")), QStringLiteral("Admin A. "));
        // The expected height is that of the form with the box ticked, when the login and password
        // can be changed.
        child<QCheckBox>(user_editor, QStringLiteral("checkBoxLogPass"))->setChecked(true);
        child<QLineEdit>(user_editor, QStringLiteral("editPassword"))->setText(QStringLiteral("секрет"));
        look(user_editor, QStringLiteral("add_user"), QSize(440, 521));

        add_patient patient_editor;
        patient_editor.prepare_add_form();
        child<QLineEdit>(patient_editor, QStringLiteral("editSurname"))->setText(QStringLiteral("Смирнова"));
        child<QLineEdit>(patient_editor, QStringLiteral("editName"))->setText(QStringLiteral("Ольга"));
        child<QLineEdit>(patient_editor, QStringLiteral("editSecondname"))->setText(QStringLiteral("Петровна"));
        child<QDateEdit>(patient_editor, QStringLiteral("editBirth"))->setDate(QDate(1984, 7, 15));
        child<QLineEdit>(patient_editor, QStringLiteral("editAddress"))->setText(QStringLiteral("ул. Садовая, 5"));
        child<QLineEdit>(patient_editor, QStringLiteral("editPhone"))->setText(QStringLiteral("9161234567"));
        child<QLineEdit>(patient_editor, QStringLiteral("editEmail"))->setText(QStringLiteral("olga@example.org"));
        look(patient_editor, QStringLiteral("add_patient"), QSize(440, 468));

        QTemporaryDir dir;
        QImage picture(320, 240, QImage::Format_RGB32);
        // Paints a repeating gradient, red from 180 to 239 across and green from 90 to 169 down,
        // so that a stretched or shifted picture can be seen by eye.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(180 + x % 60, 90 + y % 80, 100));
        const QString file = dir.filePath(QStringLiteral("cervix.png"));
        QVERIFY(picture.save(file));
        add_atlas_record atlas_editor;
        atlas_editor.set_file_chooser([file] { return file; });
        atlas_editor.prepare_add_form(false);
        child<QLineEdit>(atlas_editor, QStringLiteral("editDiagnosis"))->setText(QStringLiteral("Эктопия шейки матки"));
        child<QLineEdit>(atlas_editor, QStringLiteral("editIndex"))->setText(QStringLiteral("N86"));
        child<QTextEdit>(atlas_editor, QStringLiteral("editNote"))->setPlainText(QStringLiteral("Цилиндрический эпителий на влагалищной части шейки матки."));
        atlas_editor.show();
        atlas_editor.on_action_addImageFromFile_triggered();
        // The file is read on another thread, so the scene is empty at first. Without this wait
        // the screenshot could be taken before the picture is in it.
        QTRY_VERIFY_WITH_TIMEOUT(
            !child<QGraphicsView>(atlas_editor, QStringLiteral("viewImage"))->scene()->itemsBoundingRect().isEmpty(),
            10000);
        look(atlas_editor, QStringLiteral("add_atlas_record"), QSize(700, 670));

        database_settings settings;
        auto *model = new DoctorSqlTableModel;
        // The columns follow the order of a doctors row. The last one, id 11, names 10 and 1 as
        // its master, which is the head doctor in the row before it.
        model->set_rows({{0, 0, "Admin", "Admin", "", "gynecologist", "Admin", "", "x", "admin", "administrator", 0, 0},
                         {1, 0, "Test doctor", "Test doctor", "", "gynecologist", "Test", "", "x", "doctor", "doctor", 0, 0},
                         {10, 1, "Гера", "Главная", "Ивановна", "gynecologist", "Клиника №1", "", "x", "head",
                          "head doctor", 0, 0},
                         {11, 1, "Дарья", "Первая", "", "dermatologist", "Клиника №1", "", "x", "d1", "doctor", 10, 1}});
        bool looked = false;
        // prepare_form runs an event loop of its own, so whatever must happen while the dialog is
        // open is queued beforehand. The timer fires inside that loop, fills the table and looks
        // at the dialog, and the close at the end of look lets prepare_form return.
        QTimer::singleShot(0, &settings, [&] {
            settings.on_table_doctors_filled(true, model);
            look(settings, QStringLiteral("database_settings"), QSize(950, 450));
            looked = true;
        });
        settings.prepare_form();
        // Shows that the queued part ran to its end before prepare_form returned; had the form
        // come back at once, this would still be false.
        QVERIFY(looked);
    }
};

// Makes the program's main with a QApplication, which widgets need. The moc output is included
// below it because a Q_OBJECT class declared in a .cpp has no header for it to go with.
QTEST_MAIN(TestRecordsEditors)
#include "test_records_editors.moc"
