// Opening the record editors of the library pages (patient card, study,
// atlas entry) through the editors' own preparation calls; a table row
// travels to them as a record of its columns.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "add_act.h"
#include "add_atlas_record.h"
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
    Q_UNUSED(patient)
    patient_dialog->exec();
}

void MainWindow::open_act_form(const QSqlRecord &patient, const QSqlRecord *study)
{
    Q_UNUSED(patient)
    Q_UNUSED(study)
}

void MainWindow::open_atlas_form(const QSqlRecord *entry, bool study_chosen)
{
    Q_UNUSED(entry)
    Q_UNUSED(study_chosen)
}

void MainWindow::save_strip_picture(DataPreviewItem *item)
{
    save_img_to_disk_selected(item);
}

void MainWindow::open_unknown_diagnosis_form(const QString &diagnosis)
{
    Q_UNUSED(diagnosis)
}
