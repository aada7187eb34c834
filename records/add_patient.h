#pragma once

#include "database.h"

#include <QDialog>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace Ui {
class add_patient;
}
class FramelessWindowManager;

// The patient editor: registers a new patient or corrects a patient's card.
// It hands the patient list to the main window, which passes it on to the
// data layer, and asks the data layer who created the card it shows. It
// stays open with what was typed until the data layer confirms the save, so
// a refused save loses nothing.
class add_patient : public QDialog
{
    Q_OBJECT

public:
    explicit add_patient(QWidget *parent = nullptr);
    ~add_patient() override;

    // An empty form for a new patient.
    void prepare_add_form();
    // The form filled from one row of the patients table (12 columns in
    // table order); asks for the name of the card's creator.
    void prepare_edit_form(const QSqlRecord &patient_row);

signals:
    // The twelve texts of the patient list, in the column order of patients.
    void send_data_to_add_patient(QStringList data_patient);
    void send_data_to_edit_patient(QStringList data_patient);
    // Asks for the name of the user who created the card (patient_doctor_info).
    void getting_doctor_info(int id, int src, database::TargetName target);

public:
    // Answer of the data layer, reached through a functor connect only: as a
    // plain member it is not offered to the form's by-name connection. The
    // answer is shared with the study window and the users dialog; only
    // patient_doctor_info is this editor's.
    void on_get_doctor_info(bool status, QString name, QString inst, database::TargetName target);
    // The data layer stored the patient last emitted: the editor closes
    // (after an add, empty and ready for the next one). Ignored while no
    // save is awaited.
    void on_patient_saved();

    // Escape: what was typed goes only when the doctor agrees.
    void reject() override;

protected:
    // The caption's close button asks as Escape does.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_buttonAddPatient_clicked();

private:
    // The texts of the card's fields, to tell whether anything was typed.
    QStringList typed_fields() const;
    bool may_leave();

    Ui::add_patient *ui;
    FramelessWindowManager *frame = nullptr;
    bool add_mode = true;
    // A list was emitted and its save is not yet confirmed.
    bool save_awaited = false;
    // Key of the user who created the card shown, as the patients row holds it.
    QString doctor_id;
    QString doctor_src;
    // The fields as the card was opened.
    QStringList opened_fields;
};
