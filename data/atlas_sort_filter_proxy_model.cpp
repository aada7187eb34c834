#include "atlas_sort_filter_proxy_model.h"

// Index 0: id, src, index, diagnosis; then each of them alone.
AtlasSortFilterProxyModel::AtlasSortFilterProxyModel(QObject *parent)
    : RecordSearchProxyModel({0, 1, 2, 3}, {-1, 0, 1, 2, 3}, parent)
{
}

QString AtlasSortFilterProxyModel::folded(const QString &text) const
{
    return text.toLower();
}
