// Opening the record editors of the patients page (patient card, study)
// through the editors' own preparation calls; a table row
// travels to them as a record of its columns.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "add_act.h"
#include "add_patient.h"

#include <QAbstractItemModel>
#include <QSqlField>
#include <QSqlRecord>

QSqlRecord MainWindow::table_row_record(const QAbstractItemModel *model, int row)
{
    QSqlRecord record;
    if (!model || row < 0 || row >= model->rowCount())
        return record;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QVariant value = model->index(row, column).data(Qt::EditRole);
        QSqlField field(model->headerData(column, Qt::Horizontal).toString() + QLatin1Char('_') +
                            QString::number(column),
                        value.type());
        field.setValue(value);
        record.append(field);
    }
    return record;
}

void MainWindow::open_patient_form(const QSqlRecord *patient)
{
    if (patient)
        patient_dialog->prepare_edit_form(*patient);
    else
        patient_dialog->prepare_add_form();
    patient_dialog->exec();
}

void MainWindow::open_act_form(const QSqlRecord &patient, const QSqlRecord *study)
{
    // One study window: a study still open is closed first, with the
    // question its closing asks; kept open, nothing else is opened.
    if (study) {
        // The study window shows itself once the study has been read.
        act_dialog->prepare_edit_form(patient, *study, current_serie);
        return;
    }
    if (act_dialog->prepare_add_form(patient, current_serie))
        act_dialog->exec();
}

void MainWindow::save_strip_picture(DataPreviewItem *item)
{
    save_img_to_disk_selected(item);
}
