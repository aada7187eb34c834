/*
 * Fills a user form for a new or an existing user and emits nine values, among them a password
 * digest, for storing. A prepare method sets the mode, the stored credentials and which fields are
 * open to change. In edit mode a check box unlocks the login and password; left unticked, the
 * stored digest is emitted again unchanged. The form does not close itself after emitting:
 * reset_and_close() does that.
 */
#include "add_user.h"
#include "ui_add_user.h"

#include "dialog_frame.h"
#include "frameless_window_manager.h"
#include "globals.h"
#include "password_digest.h"

#include <QVariant>

namespace {

// The profession words of the doctors table, in the order of the combo box.
const char *const profession_words[] = {"gynecologist", "ophthalmologist", "dermatologist"};
// Must equal the number of words above: it bounds the loop and the index check that read the
// array.
const int profession_count = 3;
const int role_administrator = 0;

// Positions in a doctors row. Columns 2 to 10 are also the order of the emitted list.
enum doctor_column {
    id_column = 0, src_column = 1, name_column = 2, surname_column = 3, second_name_column = 4,
    profession_column = 5, institution_column = 6, contact_column = 7, password_column = 8, login_column = 9,
    role_column = 10, id_master_column = 11, src_master_column = 12
};

} // namespace

add_user::add_user(QWidget *parent) : QDialog(parent), ui(new Ui::add_user)
{
    ui->setupUi(this);
    frame = make_dialog_frame(this, ui->widgetInterface, ui->widgetCaption, tr("Добавить нового пользователя"));
    add_strip_shadow(ui->widgetTabbar);
    style_combo_items(ui->comboBoxProfession);
    style_combo_items(ui->comboBoxRole);
    ui->checkBoxLogPass->hide();
}

add_user::~add_user()
{
    delete ui;
}

void add_user::prepare_add_form()
{
    // The casts give the list one common element type, which the loop needs. Enabling matters as
    // much as clearing, since an earlier edit may have left fields locked.
    for (QLineEdit *field : {static_cast<QLineEdit *>(ui->editSurname), static_cast<QLineEdit *>(ui->editName),
                             ui->editSecondname, static_cast<QLineEdit *>(ui->editInstitution), ui->editContacts,
                             static_cast<QLineEdit *>(ui->editLogin), static_cast<QLineEdit *>(ui->editPassword)}) {
        field->clear();
        field->setEnabled(true);
    }
    ui->comboBoxProfession->setEnabled(true);
    ui->labelMasterName->setText(no_creator_line());

    // An earlier edit leaves a single locked entry here, so the choices are rebuilt and unlocked.
    ui->comboBoxRole->clear();
    ui->comboBoxRole->setEnabled(true);
    ui->comboBoxRole->insertItem(0, tr("Врач"));
    // Only an administrator makes head doctors.
    if (current_user.get().role == role_administrator)
        ui->comboBoxRole->insertItem(1, tr("Главврач"));
    ui->comboBoxProfession->setCurrentIndex(0);
    ui->comboBoxRole->setCurrentIndex(0);

    ui->labelLogin->show();
    ui->labelPassword->show();
    ui->checkBoxLogPass->hide();
    builtin_row = false;
    stored_login.clear();
    stored_password.clear();

    ui->editSurname->setFocus();
    // The tick of the hidden check box needs no reset: in add mode the save takes new credentials
    // whatever its state, and prepare_edit_form() unticks it.
    add_mode = true;
    ui->buttonAddUser->setText(tr("Добавить"));
    frame->setWindowTitle(tr("Добавить нового пользователя"));
}

void add_user::prepare_edit_form(const QSqlRecord &doctor_row, const QString &creator_name)
{
    const auto text = [&doctor_row](int column) { return doctor_row.value(column).toString(); };
    ui->editSurname->setText(text(surname_column));
    ui->editName->setText(text(name_column));
    ui->editSecondname->setText(text(second_name_column));
    ui->editInstitution->setText(text(institution_column));
    ui->editContacts->setText(text(contact_column));
    ui->editLogin->setText(text(login_column));
    ui->editPassword->clear();
    ui->labelMasterName->setText(creator_line(creator_name, text(id_master_column), text(src_master_column)));

    stored_login = text(login_column);
    stored_password = text(password_column);

    // The word's position in the table is the combo box index: "dermatologist" selects entry 2.
    for (int i = 0; i < profession_count; ++i) {
        if (text(profession_column) == QLatin1String(profession_words[i]))
            ui->comboBoxProfession->setCurrentIndex(i);
    }

    // The role is shown, not changed.
    ui->comboBoxRole->clear();
    ui->comboBoxRole->setEnabled(false);
    // Any role other than "doctor" is shown as head doctor. stored_role() reads this entry back on
    // saving, so the text decides which role is emitted.
    ui->comboBoxRole->insertItem(0, text(role_column) == QLatin1String("doctor") ? tr("Врач") : tr("Главврач"));
    ui->comboBoxRole->setCurrentIndex(0);

    ui->labelLogin->hide();
    ui->labelPassword->hide();
    ui->checkBoxLogPass->show();
    // Locked directly, because a box that is already unticked sends no state change and the
    // handler would not run.
    ui->editLogin->setEnabled(false);
    ui->editPassword->setEnabled(false);
    // Unticking while ticked restores the stored login; set add_mode first so
    // the handler acts as in edit mode.
    add_mode = false;
    ui->checkBoxLogPass->setChecked(false);

    builtin_row = doctor_row.value(src_column).toInt() == 0;
    // Login and password are missing from this list because the check box governs them.
    for (QWidget *field : {static_cast<QWidget *>(ui->editSurname), static_cast<QWidget *>(ui->editName),
                           static_cast<QWidget *>(ui->editSecondname), static_cast<QWidget *>(ui->editInstitution),
                           static_cast<QWidget *>(ui->editContacts), static_cast<QWidget *>(ui->comboBoxProfession)})
        field->setEnabled(!builtin_row);

    ui->editSurname->setFocus();
    ui->buttonAddUser->setText(tr("Сохранить"));
    frame->setWindowTitle(tr("Профиль пользователя"));
}

// Going back to the add form before closing also forgets the login and digest of the user just
// edited.
void add_user::reset_and_close()
{
    prepare_add_form();
    close();
}

void add_user::on_checkBoxLogPass_stateChanged(int state)
{
    if (add_mode)
        return;
    if (state == Qt::Checked) {
        // A built-in row keeps its login locked even when ticked; its password can be changed.
        ui->editLogin->setEnabled(!builtin_row);
        ui->editPassword->setEnabled(true);
        ui->editPassword->setFocus();
    } else {
        // A login typed while ticked is dropped. Password text may remain in its field, but the
        // save ignores it while the box is unticked.
        ui->editLogin->setText(stored_login);
        ui->editLogin->setEnabled(false);
        ui->editPassword->setEnabled(false);
    }
}

QString add_user::stored_profession() const
{
    // The index is -1 when nothing is selected; the first word then stands in, so the array is not
    // read out of bounds.
    const int index = ui->comboBoxProfession->currentIndex();
    if (index < 0 || index >= profession_count)
        return QLatin1String(profession_words[0]);
    return QLatin1String(profession_words[index]);
}

QString add_user::stored_role() const
{
    // Both sides go through the same translation, so the comparison holds in whatever language the
    // form was filled.
    return ui->comboBoxRole->currentText() == tr("Главврач") ? QStringLiteral("head doctor") : QStringLiteral("doctor");
}

void add_user::on_buttonAddUser_clicked()
{
    // Every missing field flashes at once; nothing is trimmed.
    bool valid = true;
    valid &= require_text(ui->editSurname);
    valid &= require_text(ui->editName);
    valid &= require_text(ui->editInstitution);
    valid &= require_text(ui->editLogin);
    const bool new_credentials = add_mode || ui->checkBoxLogPass->isChecked();
    // Checked before the return on valid, so a missing password is noticed in the same click as
    // the other missing fields.
    if (new_credentials && !require_text(ui->editPassword))
        return;
    if (!valid)
        return;

    // The digest is computed from the password and the login together, which is why the check box
    // unlocks both and a new login needs the password typed again.
    const QString login = ui->editLogin->text();
    const QString password =
        new_credentials ? password_digest(ui->editPassword->text(), login) : stored_password;
    // Entry n belongs to doctors column n + 2: the digest is entry 6 for column 8, the role entry
    // 8 for column 10.
    QStringList data_doctor{ui->editName->text(),        ui->editSurname->text(),  ui->editSecondname->text(),
                            stored_profession(),          ui->editInstitution->text(), ui->editContacts->text(),
                            password,                    login,                    stored_role()};
    if (add_mode)
        emit send_data_to_add(&data_doctor);
    else
        emit send_data_to_edit(&data_doctor);
}
