#include "doctor_sort_filter_proxy_model.h"

// Index 0: id, src, surname, name, second name, institution; then id, src,
// surname, name, second name, institution, profession, role.
DoctorSortFilterProxyModel::DoctorSortFilterProxyModel(QObject *parent)
    : RecordSearchProxyModel({0, 1, 3, 2, 4, 6}, {-1, 0, 1, 3, 2, 4, 6, 5, 10}, parent)
{
}

QString DoctorSortFilterProxyModel::folded(const QString &text) const
{
    return text.toLower();
}
