/*
 * Decides row by row whether a source table's row stays visible for the current search. The
 * setters store the column choice and the folded text, then invalidate the filter, which makes Qt
 * call filterAcceptsRow again. That method reads the cells from the source model, folds their text
 * and asks the virtual matches, so subclasses can change the comparison without touching the
 * column logic.
 */
#include "record_search_proxy_model.h"

RecordSearchProxyModel::RecordSearchProxyModel(QVector<int> all_columns, QVector<int> columns, QObject *parent)
    : QSortFilterProxyModel(parent), all_columns(std::move(all_columns)), columns(std::move(columns))
{
}

void RecordSearchProxyModel::setFilterIndex(int index)
{
    filter_index = index;
    invalidateFilter();
}

void RecordSearchProxyModel::setFilterText(const QString &text)
{
    // Stored already folded, because matches compares case-sensitively and cells are folded the
    // same way. The hook runs before invalidateFilter, so whatever a subclass derives from the
    // text is current when rows are tested.
    filter_text = folded(text);
    search_text_changed();
    invalidateFilter();
}

bool RecordSearchProxyModel::matches(const QString &cell) const
{
    return cell.contains(filter_text);
}

bool RecordSearchProxyModel::accept_without_match(bool) const
{
    return false;
}

bool RecordSearchProxyModel::filterAcceptsRow(int source_row, const QModelIndex &source_parent) const
{
    if (filter_text.isEmpty())
        return true;
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return true;

    if (filter_index != 0) {
        // An index past the table names no cell; like a missing cell it
        // leaves the row to the base filter, which has no pattern.
        if (filter_index < 0 || filter_index >= columns.size())
            return QSortFilterProxyModel::filterAcceptsRow(source_row, source_parent);
        // The index is at least 1 here, so the -1 in columns[0] is not used as a column number.
        const QVariant value = source->index(source_row, columns.at(filter_index), source_parent).data();
        if (!value.isValid())
            return QSortFilterProxyModel::filterAcceptsRow(source_row, source_parent);
        return matches(folded(value.toString()));
    }

    bool skip_seen = false;
    for (int column : all_columns) {
        const QVariant value = source->index(source_row, column, source_parent).data();
        if (!value.isValid()) {
            skip_seen = true;
            continue;
        }
        if (matches(folded(value.toString())))
            return true;
    }
    // Reached only when no cell matched; this base class answers false, so skipped cells keep a
    // row only if a subclass says so.
    if (accept_without_match(skip_seen))
        return QSortFilterProxyModel::filterAcceptsRow(source_row, source_parent);
    return false;
}
