/*
 * Sets up the record table for studies: the column names double as default headers, a few are
 * replaced by translated titles, and long texts get tooltips. Cell values and changes are left to
 * the base class.
 */
#include "studies_table_model.h"

#include <QDate>

// Positions matter: the header numbers below, the tooltip columns 2 and 3 and date_column all
// count into this list, so moving a name means changing them too.
const char *const StudiesTableModel::table_columns[column_count] = {
    "id",          "src",        "incoming_diagnosis", "outgoing_diagnosis", "conclusion",
    "recommendations", "note",   "id_type",            "id_patient",         "src_patient",
    "id_doctor",   "src_doctor", "id_contents",        "src_contents",       "date"};

namespace {

QStringList study_headers()
{
    QStringList headers;
    for (const char *name : StudiesTableModel::table_columns)
        headers << QString::fromLatin1(name);
    // Translated once, while the model is being constructed; the base class keeps the resulting
    // texts.
    headers[0] = QObject::tr("ID");
    headers[1] = QObject::tr("SRC");
    headers[2] = QObject::tr("Входящий диагноз");
    headers[3] = QObject::tr("Исходящий диагноз");
    headers[10] = QObject::tr("ID врача");
    headers[11] = QObject::tr("SRC врача");
    headers[14] = QObject::tr("Дата");
    return headers;
}

} // namespace

StudiesTableModel::StudiesTableModel(QObject *parent) : RecordTableModel(study_headers(), parent)
{
    // The date column is not listed because data formats its tooltip itself.
    whole_text_tooltips({2, 3});
}

QVariant StudiesTableModel::data(const QModelIndex &index, int role) const
{
    // The date as the table shows it, whatever the stored form.
    if (role != Qt::ToolTipRole || !index.isValid() || index.column() != date_column)
        return RecordTableModel::data(index, role);
    const QVariant date = RecordTableModel::data(index, Qt::DisplayRole);
    // A null date gives no tooltip; 5 March 2024 gives "05.03.2024".
    return date.isNull() ? QVariant() : QVariant(date.toDate().toString(QStringLiteral("dd.MM.yyyy")));
}
