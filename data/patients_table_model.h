#pragma once

#include "record_table_model.h"

// The patients of the patients page: columns id, src, name, surname,
// middle_name, sex, birth, address, phone, email, id_doctor, src_doctor.
// The birth date is stored as a date and shown as "dd.MM.yyyy".
class PatientsTableModel : public RecordTableModel
{
    Q_OBJECT

public:
    enum column { id_column = 0, src_column = 1, sex_column = 5, birth_column = 6, address_column = 7, column_count = 12 };

    explicit PatientsTableModel(QObject *parent = nullptr);

    // The birth date as "dd.MM.yyyy", the sex in words; the texts a column
    // may cut short also as the cell's tooltip.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
