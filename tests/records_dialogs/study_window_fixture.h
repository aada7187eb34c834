/*
 * Builds input rows for the study window tests, sets an add_act window's widgets by object name,
 * and holds the texts a window filled this way is expected to give. fill_everything() and the two
 * expected lists belong together: a choice changed in the first has to be matched in the lists.
 * widget_states() turns the widgets into sorted text, so that two windows can be compared as
 * string lists.
 */
#pragma once

// A study window filled the way a doctor would fill it, shared by the study
// window tests with and without the database.

#include "add_act.h"
#include "globals.h"
#include "multi_list_widget.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTextEdit>

namespace study_fixture {

// A patients row: id, src, name, surname, middle name, (unused), birth date, address.
inline QSqlRecord patient(int id = 7, int src = 1)
{
    QSqlRecord record;
    const QList<QPair<QString, QVariant>> columns{
        {QStringLiteral("id"), id},
        {QStringLiteral("src"), src},
        {QStringLiteral("name"), QStringLiteral("Мария")},
        {QStringLiteral("surname"), QStringLiteral("Петрова")},
        {QStringLiteral("middle_name"), QStringLiteral("Ивановна")},
        {QStringLiteral("gender"), QStringLiteral("ж")},
        {QStringLiteral("birthday"), QDate(1990, 4, 5)},
        {QStringLiteral("address"), QStringLiteral("г. Томск, ул. Ленина, 1")},
    };
    for (const auto &column : columns) {
        // The field takes its type from the value, for example QDate for the birthday. Columns are
        // appended in list order, so the birthday sits at index 6.
        QSqlField field(column.first, column.second.type());
        field.setValue(column.second);
        record.append(field);
    }
    return record;
}

// An acts row as the studies list holds it.
inline QSqlRecord act(int id, int src, int doctor_id, int doctor_src, int contents_id, int contents_src)
{
    QSqlRecord record;
    // Position is all that identifies a value here: the doctor's id and src are at 10 and 11, the
    // contents' at 12 and 13, the date at 14. The empty QStrings still give their fields a text
    // type.
    const QVariantList values{id, src, QString(), QString(), QString(), QString(), QString(), 1, 7, 1,
                              doctor_id, doctor_src, contents_id, contents_src, QDate(2026, 1, 2)};
    for (int k = 0; k < values.size(); ++k) {
        QSqlField field(QStringLiteral("c%1").arg(k), values.at(k).type());
        field.setValue(values.at(k));
        record.append(field);
    }
    return record;
}

inline doctor_info doctor()
{
    doctor_info user;
    user.id = 3;
    user.src = 1;
    user.surname = QStringLiteral("Сидорова");
    user.name = QStringLiteral("Анна");
    user.second_name = QStringLiteral("Викторовна");
    user.institution = QStringLiteral("Клиника №1");
    user.role = 2;
    return user;
}

// The assertion makes a misspelt object name stop a debug build here, not later at a null pointer
// in the caller.
template <typename T> T *child(add_act &window, const char *name)
{
    T *widget = window.findChild<T *>(QLatin1String(name));
    Q_ASSERT(widget);
    return widget;
}

// Takes a QString because callers assemble names from parts. An unknown name gives null, without
// an assertion.
inline QComboBox *combo(add_act &window, const QString &name)
{
    return window.findChild<QComboBox *>(name);
}

// Checks the texts in a multi-choice list as clicks would.
inline void check(add_act &window, const char *list, const QStringList &texts)
{
    auto *items = qobject_cast<QStandardItemModel *>(child<MultiListWidget>(window, list)->model());
    for (int row = 0; row < items->rowCount(); ++row) {
        // Texts must match exactly, and one that is not in the list is passed over silently. Items
        // not named keep their state, so a second call adds checks and clears none.
        if (texts.contains(items->item(row)->text()))
            items->item(row)->setCheckState(Qt::Checked);
    }
}

// Every list, pair and field set.
inline void fill_everything(add_act &window)
{
    child<QSpinBox>(window, "editNumBirths")->setValue(2);
    // 100 is just above QSpinBox's default maximum of 99; setValue() would cut it to 99 if the
    // form did not raise the limit.
    child<QSpinBox>(window, "editNumAbortions")->setValue(100);
    child<QDateEdit>(window, "editMenstruationDate")->setDate(QDate(2026, 11, 30));
    check(window, "editComplaints", {QStringLiteral("Боли"), QStringLiteral("Бесплодие"), QStringLiteral("Другое")});
    // The colon inside the text is deliberate input: the stored form is "10:Зуд: вечером", so only
    // the first colon separates the number from the text.
    child<QLineEdit>(window, "editOtherComplaints")->setText(QStringLiteral("Зуд: вечером"));
    check(window, "editBadHabits", {QStringLiteral("Курение")});
    check(window, "editDrugs", {QStringLiteral("Другое")});
    child<QLineEdit>(window, "editOtherDrugs")->setText(QStringLiteral("Аллергия"));
    check(window, "editSTI", {QStringLiteral("ВПЧ"), QStringLiteral("Гонорея")});
    check(window, "editPathologies", {QStringLiteral("Эрозия")});
    check(window, "editSurveys", {QStringLiteral("Цитология"), QStringLiteral("Биопсия")});
    // Contraception stays at "Нет"; treatment gets "Другое" with no text.
    check(window, "editTreatment", {QStringLiteral("Лазер"), QStringLiteral("Другое")});
    combo(window, QStringLiteral("comboBoxCervix1"))->setCurrentIndex(1);
    combo(window, QStringLiteral("comboBoxColposcopy2"))->setCurrentIndex(1);
    // Endometriosis has a single box without a number, so its name becomes
    // "comboBoxEndometriosis", while Vessels gives "comboBoxVessels1". The QByteArray makes the
    // comparison one of contents, not of pointers.
    for (const char *name : {"TransformationZone", "Vessels", "Mosaic", "Boundaries", "Endometriosis"})
        combo(window, QStringLiteral("comboBox%1%2").arg(QLatin1String(name)).arg(name == QByteArray("Endometriosis") ? QString() : QStringLiteral("1")))
            ->setCurrentIndex(1);
    combo(window, QStringLiteral("comboBoxTransformationZone2"))->setCurrentIndex(1);
    combo(window, QStringLiteral("comboBoxBoundaries2"))->setCurrentIndex(1);
    // Chosen, then the finding taken back: the detail is not stored.
    combo(window, QStringLiteral("comboBoxKeratosis1"))->setCurrentIndex(1);
    combo(window, QStringLiteral("comboBoxKeratosis2"))->setCurrentIndex(1);
    // This has to follow the two choices above; otherwise Keratosis would add a sixth "true" to
    // the five in expected_findings().
    combo(window, QStringLiteral("comboBoxKeratosis1"))->setCurrentIndex(0);
    // setPlainText() keeps the tags as literal characters, so a reader that treats the text as
    // HTML would lose them and be noticed.
    child<QTextEdit>(window, "editIncomingDiagnosis")->setPlainText(QStringLiteral("N87.1 <b>дисплазия</b>"));
    child<QTextEdit>(window, "editConclusion")->setPlainText(QStringLiteral("Заключение врача"));
}

// The act_contents texts fill_everything gives, from index 5 on.
inline QStringList expected_contents_texts()
{
    return {QStringLiteral("10:Зуд: вечером"), QStringLiteral("1"), QStringLiteral("0:Аллергия"), QStringLiteral("10"),
            QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("0"), QStringLiteral("1:"),
            QStringLiteral("conical"), QStringLiteral("not hypertrophied"), QStringLiteral("satisfactory"),
            QStringLiteral("visible")};
}

// Flags and details (17 … 39): "<null>" for a NULL detail.
inline QStringList expected_findings()
{
    // Eleven flag and detail pairs fill 17 to 38, and a lone flag without a detail stands at 39.
    // The five "true" flags come from the five boxes set in the loop of fill_everything(). "large"
    // and "unclear" follow from the second boxes it also sets; "typical" and "fine" are details it
    // leaves untouched.
    return {QStringLiteral("true"),  QStringLiteral("large"),  QStringLiteral("false"), QStringLiteral("<null>"),
            QStringLiteral("false"), QStringLiteral("<null>"), QStringLiteral("true"),  QStringLiteral("typical"),
            QStringLiteral("false"), QStringLiteral("<null>"), QStringLiteral("true"),  QStringLiteral("fine"),
            QStringLiteral("false"), QStringLiteral("<null>"), QStringLiteral("false"), QStringLiteral("<null>"),
            QStringLiteral("false"), QStringLiteral("<null>"), QStringLiteral("true"),  QStringLiteral("unclear"),
            QStringLiteral("false"), QStringLiteral("<null>"), QStringLiteral("true")};
}

// What every questionnaire widget shows, one text per widget.
inline QStringList widget_states(add_act &window)
{
    QStringList states;
    for (QSpinBox *spin : window.findChildren<QSpinBox *>())
        states << spin->objectName() + QLatin1Char('=') + QString::number(spin->value());
    for (QDateEdit *edit : window.findChildren<QDateEdit *>())
        states << edit->objectName() + QLatin1Char('=') + edit->date().toString(Qt::ISODate);
    for (MultiListWidget *list : window.findChildren<MultiListWidget *>())
        states << list->objectName() + QLatin1Char('=') + list->checkedItems().join(QLatin1Char('|'));
    for (QComboBox *box : window.findChildren<QComboBox *>()) {
        // A MultiListWidget is also found as a QComboBox; without this test each list would appear
        // twice.
        if (!qobject_cast<MultiListWidget *>(box))
            states << box->objectName() + QLatin1Char('=') + QString::number(box->currentIndex()) +
                          (box->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    for (QLineEdit *edit : window.findChildren<QLineEdit *>()) {
        // Spin boxes and date edits contain line edits of their own, which the prefix keeps out of
        // the result.
        if (edit->objectName().startsWith(QLatin1String("editOther")))
            states << edit->objectName() + QLatin1Char('=') + edit->text() +
                          (edit->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    for (QTextEdit *edit : window.findChildren<QTextEdit *>())
        states << edit->objectName() + QLatin1Char('=') + edit->toPlainText();
    // Sorting makes the result independent of the order in which the widgets were created.
    states.sort();
    return states;
}

} // namespace study_fixture
