/*
 * Fills a patient form for a new or an existing patient, emits its contents as a list of twelve
 * texts and keeps the form open until the save is confirmed. Either prepare method must run before
 * the dialog is shown: it sets the mode and takes a snapshot of the fields. The button handler
 * emits the list and marks a save as awaited; on_patient_saved() accepts the confirmation and
 * closes. Leaving by Escape or by the close button compares the fields with the snapshot and asks
 * before typed text is dropped.
 */
#include "add_patient.h"
#include "ui_add_patient.h"

#include "connection_check.h"
#include "dialog_frame.h"
#include "frameless_window_manager.h"
#include "globals.h"

#include <QCloseEvent>
#include <QDate>
#include <QVariant>

namespace {

// Positions in a patients row. The list emitted on saving follows the same order, so a change here
// needs the same change there.
enum patient_column {
    name_column = 2, surname_column = 3, middle_name_column = 4, sex_column = 5, birth_column = 6,
    address_column = 7, phone_column = 8, email_column = 9, id_doctor_column = 10, src_doctor_column = 11
};

// Shared by reading and saving, so a birth date stored as text reads back as the same day.
const QString date_format = QStringLiteral("dd.MM.yyyy");

} // namespace

add_patient::add_patient(QWidget *parent) : QDialog(parent), ui(new Ui::add_patient)
{
    ui->setupUi(this);
    frame = make_dialog_frame(this, ui->widgetInterface, ui->widgetCaption, tr("Добавить нового пациента"));
    add_strip_shadow(ui->widgetTabbar);
    style_combo_items(ui->comboBoxGender);
    // In the mask a 0 admits a digit without demanding it, so a partly typed number can still be
    // saved.
    ui->editPhone->setInputMask(QStringLiteral("8(000)000-00-00"));
    // Closing with the caption or Escape drops a save still awaited: its
    // late answer must not close the next opening.
    check_connected(connect(this, &QDialog::finished, this, [this] { save_awaited = false; }), Q_FUNC_INFO);
}

add_patient::~add_patient()
{
    delete ui;
}

void add_patient::prepare_add_form()
{
    ui->editSurname->clear();
    ui->editName->clear();
    ui->editSecondname->clear();
    ui->comboBoxGender->setCurrentIndex(0);
    ui->editAddress->clear();
    ui->editPhone->clear();
    ui->editEmail->clear();
    ui->labelMasterName->setText(no_creator_line());
    ui->editBirth->setDate(QDate(2000, 1, 1));
    ui->editSurname->setFocus();
    add_mode = true;
    save_awaited = false;
    ui->buttonAddPatient->setText(tr("Добавить"));
    frame->setWindowTitle(tr("Добавить нового пациента"));
    // Taken after the last field is set; taken earlier, an untouched form would count as changed.
    opened_fields = typed_fields();
}

void add_patient::prepare_edit_form(const QSqlRecord &patient_row)
{
    const auto text = [&patient_row](int column) { return patient_row.value(column).toString(); };
    ui->editSurname->setText(text(surname_column));
    ui->editName->setText(text(name_column));
    ui->editSecondname->setText(text(middle_name_column));
    ui->editAddress->setText(text(address_column));
    ui->editPhone->setText(text(phone_column));
    ui->editEmail->setText(text(email_column));
    ui->labelMasterName->setText(unknown_creator_line());
    doctor_id = text(id_doctor_column);
    doctor_src = text(src_doctor_column);
    // Any text other than "female", an empty one included, selects the second entry.
    ui->comboBoxGender->setCurrentIndex(text(sex_column) == QLatin1String("female") ? 0 : 1);
    const QVariant birth = patient_row.value(birth_column);
    // The column may arrive as a date or as text; text such as 05.03.1987 is parsed with
    // date_format.
    ui->editBirth->setDate(birth.type() == QVariant::Date ? birth.toDate()
                                                          : QDate::fromString(birth.toString(), date_format));
    ui->editSurname->setFocus();
    add_mode = false;
    save_awaited = false;
    ui->buttonAddPatient->setText(tr("Сохранить"));
    frame->setWindowTitle(tr("Карта пациента"));
    opened_fields = typed_fields();
    // Emitted last: a directly connected answer may come during the emit, and on_get_doctor_info()
    // then needs add_mode false and the creator's key in place.
    emit getting_doctor_info(doctor_id.toInt(), doctor_src.toInt(), database::patient_doctor_info);
}

void add_patient::on_get_doctor_info(bool status, QString name, QString inst, database::TargetName target)
{
    Q_UNUSED(inst)
    if (!status || add_mode || target != database::patient_doctor_info)
        return;
    ui->labelMasterName->setText(creator_line(name, doctor_id, doctor_src));
}

void add_patient::on_buttonAddPatient_clicked()
{
    bool valid = true;
    // The &= runs both checks even when the first fails, so both fields get checked in one click.
    valid &= require_text(ui->editSurname);
    valid &= require_text(ui->editName);
    if (ui->editBirth->text().isEmpty()) {
        ui->editBirth->animateError();
        return;
    }
    if (!valid)
        return;

    const doctor_info user = current_user.get();
    // The two leading texts, the places before name_column, stay empty in both modes. The last two
    // hold the key of the signed-in user.
    const QStringList data_patient{QString(),
                                   QString(),
                                   ui->editName->text(),
                                   ui->editSurname->text(),
                                   ui->editSecondname->text(),
                                   ui->comboBoxGender->currentIndex() == 0 ? QStringLiteral("female")
                                                                           : QStringLiteral("male"),
                                   ui->editBirth->date().toString(date_format),
                                   ui->editAddress->text(),
                                   ui->editPhone->text(),
                                   ui->editEmail->text(),
                                   QString::number(user.id),
                                   QString::number(user.src)};
    // The editor stays open until the data layer confirms; a refusal is
    // reported by the data layer and leaves the typed data for correction.
    save_awaited = true;
    // save_awaited is already set here, because a confirmation delivered during the emit would
    // otherwise be ignored.
    if (add_mode)
        emit send_data_to_add_patient(data_patient);
    else
        emit send_data_to_edit_patient(data_patient);
}

void add_patient::on_patient_saved()
{
    if (!save_awaited)
        return;
    save_awaited = false;
    if (add_mode)
        prepare_add_form();
    // Stored: nothing typed is lost.
    opened_fields = typed_fields();
    // close() passes through closeEvent() and may_leave(). With the snapshot just renewed the
    // fields match it, and no question is asked.
    close();
}

QStringList add_patient::typed_fields() const
{
    return {ui->editSurname->text(), ui->editName->text(),    ui->editSecondname->text(),
            ui->comboBoxGender->currentText(), ui->editBirth->text(), ui->editAddress->text(),
            ui->editPhone->text(),   ui->editEmail->text()};
}

// Shared by reject() and closeEvent(). A hidden dialog or unchanged fields leave without a
// question; a refusal keeps both the dialog and the typed text.
bool add_patient::may_leave()
{
    if (!isVisible() || typed_fields() == opened_fields)
        return true;
    if (!may_drop_input(tr("Вы действительно хотите закрыть карту пациента?\nВсе несохраненные данные будут "
                           "потеряны")))
        return false;
    // Agreed: the next opening starts from the stored card again.
    opened_fields = typed_fields();
    return true;
}

void add_patient::reject()
{
    if (may_leave())
        QDialog::reject();
}

void add_patient::closeEvent(QCloseEvent *event)
{
    if (may_leave())
        event->accept();
    else
        event->ignore();
}
