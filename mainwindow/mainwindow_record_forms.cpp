// Opening the atlas page's record editors through the editors' own
// preparation calls; a table row travels to them as a record of its columns.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "add_atlas_record.h"

#include <QAbstractItemModel>
#include <QSqlRecord>

QSqlRecord MainWindow::table_row_record(const QAbstractItemModel *model, int row)
{
    return PatientsPage::table_row_record(model, row);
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

void MainWindow::open_unknown_diagnosis_form(const QString &diagnosis)
{
    atlas_dialog->set_diagnosis_name(diagnosis, false);
    atlas_dialog->exec();
}
