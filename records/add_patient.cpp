#include "add_patient.h"
#include "ui_add_patient.h"

#include "dialog_frame.h"

add_patient::add_patient(QWidget *parent) : QDialog(parent), ui(new Ui::add_patient)
{
    ui->setupUi(this);
    frame = make_dialog_frame(this, ui->widgetInterface, ui->widgetCaption, tr("Добавить нового пациента"));
}

add_patient::~add_patient()
{
    delete ui;
}

void add_patient::on_get_doctor_info(bool status, QString name, QString inst, database::TargetName target)
{
    Q_UNUSED(inst)
    if (!status || target != database::patient_doctor_info)
        return;
    ui->labelMasterName->setText(tr("Запись добавил: ") + name + QStringLiteral(", ID: ") + doctor_id +
                                 QStringLiteral(" SRC: ") + doctor_src + QLatin1Char(' '));
}
