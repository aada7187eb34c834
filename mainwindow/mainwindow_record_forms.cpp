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

void MainWindow::open_atlas_form(const QSqlRecord *entry, bool study_chosen)
{
    // A study current on the patients page offers its pictures to the entry.
    if (study_chosen) {
        const QAbstractItemModel *studies = ui->tableActs->model();
        const int row = ui->tableActs->currentIndex().row();
        if (studies)
            atlas_dialog->set_act_id_media_filter(studies->index(row, 0).data().toInt(),
                                                  studies->index(row, 1).data().toInt());
    }
    if (entry) {
        // The editor reads the entry and shows itself with the answer.
        atlas_dialog->prepare_edit_form(*entry, study_chosen);
        return;
    }
    atlas_dialog->prepare_add_form(study_chosen);
    atlas_dialog->exec();
}

void MainWindow::save_strip_picture(DataPreviewItem *item)
{
    save_img_to_disk_selected(item);
}

void MainWindow::open_unknown_diagnosis_form(const QString &diagnosis)
{
    atlas_dialog->set_diagnosis_name(diagnosis, false);
    atlas_dialog->exec();
}
