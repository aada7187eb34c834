#pragma once

#include "record_table_model.h"

// The users of the users page: columns id, src, name, surname, second_name,
// profession, institution, contact, password, login, role, id_master,
// src_master. It tints the rows the logged-in user may open; its texts
// show whole as their cells' tooltips.
class DoctorSqlTableModel : public RecordTableModel
{
    Q_OBJECT

public:
    enum column { id_column = 0, src_column = 1, profession_column = 5, login_column = 9, role_column = 10, id_master_column = 11, src_master_column = 12,
                  column_count = 13 };

    explicit DoctorSqlTableModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static QColor manageable_tint();
};
