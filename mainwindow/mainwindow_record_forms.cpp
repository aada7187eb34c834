// Opening the record editors of the patients page (patient card, study)
// through the editors' own preparation calls; a table row
// Opening the atlas page's record editors through the editors' own
// preparation calls; a table row travels to them as a record of its columns.

#include "mainwindow.h"
#include "ui_mainwindow.h"


#include <QAbstractItemModel>
#include <QSqlRecord>

QSqlRecord MainWindow::table_row_record(const QAbstractItemModel *model, int row)
{
    return PatientsPage::table_row_record(model, row);
}

