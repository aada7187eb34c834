#pragma once

#include "record_table_model.h"

// A patient's studies for the patients page: every column of `acts` in
// table order (id, src, incoming_diagnosis, outgoing_diagnosis, conclusion,
// recommendations, note, id_type, id_patient, src_patient, id_doctor,
// src_doctor, id_contents, src_contents, date); read-only. Columns without
// a header text of their own show their column name.
class StudiesTableModel : public RecordTableModel
{
    Q_OBJECT

public:
    enum column { id_column = 0, src_column = 1, date_column = 14, column_count = 15 };

    explicit StudiesTableModel(QObject *parent = nullptr);

    // The two diagnoses and the date cut short in a narrow column show whole
    // as the cell's tooltip.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The columns of `acts` in the order the model holds them, for the query
    // that fills it.
    static const char *const table_columns[column_count];
};
