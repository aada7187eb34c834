// The patients page's table rows, as the atlas page's editor still asks for them.

#include "mainwindow.h"
#include "ui_mainwindow.h"


#include <QAbstractItemModel>
#include <QSqlRecord>

QSqlRecord MainWindow::table_row_record(const QAbstractItemModel *model, int row)
{
    return PatientsPage::table_row_record(model, row);
}

