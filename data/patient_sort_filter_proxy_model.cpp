#include "patient_sort_filter_proxy_model.h"

#include "patients_table_model.h"

#include <QDate>

// Index 0: id, surname, name, middle name, birth date, address.
PatientSortFilterProxyModel::PatientSortFilterProxyModel(QObject *parent)
    : RecordSearchProxyModel({0, 3, 2, 4, 6, 7}, {-1, 0, 3, 2, 4, 6, 7}, parent)
{
}

QString PatientSortFilterProxyModel::folded(const QString &text) const
{
    return text.toUpper();
}

void PatientSortFilterProxyModel::search_text_changed()
{
    wildcard_ = filter_text.contains(QLatin1Char('*')) || filter_text.contains(QLatin1Char('?'));
    pattern_ = QRegExp(filter_text, Qt::CaseSensitive, QRegExp::Wildcard);
}

bool PatientSortFilterProxyModel::matches(const QString &cell) const
{
    if (wildcard_)
        return pattern_.exactMatch(cell);
    return cell.contains(filter_text);
}

bool PatientSortFilterProxyModel::accept_without_match(bool skip_seen) const
{
    // A row with an empty cell among the searched ones is left to the base
    // filter, which has no pattern and accepts.
    return skip_seen;
}

bool PatientSortFilterProxyModel::lessThan(const QModelIndex &source_left, const QModelIndex &source_right) const
{
    if (source_left.column() == PatientsTableModel::birth_column) {
        const QDate left = source_left.data(Qt::EditRole).toDate();
        const QDate right = source_right.data(Qt::EditRole).toDate();
        return left < right;
    }
    return QSortFilterProxyModel::lessThan(source_left, source_right);
}
