/*
 * Filters and orders media rows for a view and builds their tooltips. The filter and the sort both
 * resolve a source index to its media item through the shared lookup, then decide on the item's
 * own fields rather than on model roles. The public switches are read afresh for each row tested,
 * so changing one shows nothing until the filter is run again.
 */
#include "hierarchical_list_sort_filter_proxy_model.h"

#include "data_preview_item.h"
#include "media_item_lookup.h"

#include <QIcon>

HierarchicalListSortFilterProxyModel::HierarchicalListSortFilterProxyModel() : QSortFilterProxyModel(nullptr) {}

QVariant HierarchicalListSortFilterProxyModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::ToolTipRole)
        return QSortFilterProxyModel::data(index, role);
    // The name the tile or the row cuts short, whole, above whatever the
    // entry says of itself (why a file cannot be read).
    const QString name = QSortFilterProxyModel::data(index, Qt::DisplayRole).toString();
    const QString own = QSortFilterProxyModel::data(index, Qt::ToolTipRole).toString();
    if (name.isEmpty() || own.section(QLatin1Char('\n'), 0, 0) == name)
        return own.isEmpty() ? QVariant() : QVariant(own);
    // With the name "a.jpg", an own tooltip "a.jpg\nunreadable" went back unchanged above, while
    // "unreadable" becomes "a.jpg\nunreadable" here.
    return own.isEmpty() ? name : name + QLatin1Char('\n') + own;
}

// The base class would pass this on to the source; the empty body keeps a view from loading source
// rows through the proxy.
void HierarchicalListSortFilterProxyModel::fetchMore(const QModelIndex &) {}

bool HierarchicalListSortFilterProxyModel::canFetchMore(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    return sourceModel() && sourceModel()->canFetchMore(mapToSource(parent));
}

// removeOne reports whether the pair was listed, so one call expands and the next collapses, and
// no pair is added twice here.
void HierarchicalListSortFilterProxyModel::toggleExpandedSerie(int serie_id, int serie_src)
{
    const QPair<int, int> serie(serie_id, serie_src);
    if (!expanded_series.removeOne(serie))
        expanded_series.append(serie);
}

DataPreviewItem *HierarchicalListSortFilterProxyModel::source_item(const QModelIndex &source_index) const
{
    return media_item_lookup::item_at(source_index, source_is_flat);
}

bool HierarchicalListSortFilterProxyModel::filterAcceptsRow(int source_row, const QModelIndex &source_parent) const
{
    if (!sourceModel())
        return false;
    const DataPreviewItem *item = source_item(sourceModel()->index(source_row, 0, source_parent));
    if (!item)
        return false;
    if (qvariant_cast<QIcon>(item->data(Qt::DecorationRole)).isNull() || item->is_removed ||
        (only_new_items && !item->is_new))
        return false;
    // Videos are settled here, before the study and series tests, so show_videos alone decides for
    // those that passed the checks above.
    if (item->item_type == media_video)
        return show_videos;
    if (filter_by_act && (item->act_id != filter_act_id || item->act_src != filter_act_src))
        return false;
    // A serie_id of -1 means no series: such a row skips the base class filter too.
    if (item->serie_id == -1)
        return true;
    if (only_expanded_series && item->item_type == media_picture)
        return expanded_series.contains(qMakePair(item->serie_id, item->src));
    return QSortFilterProxyModel::filterAcceptsRow(source_row, source_parent);
}

// Rows without an item compare as false both ways, so the sort treats them as ties.
bool HierarchicalListSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!left.isValid() || !right.isValid())
        return false;
    const DataPreviewItem *a = source_item(left);
    const DataPreviewItem *b = source_item(right);
    return a && b && a->date_time < b->date_time;
}
