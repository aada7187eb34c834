#pragma once

#include <QList>
#include <QPair>
#include <QSortFilterProxyModel>

class DataPreviewItem;

// Filters and sorts the rows of a media model for one view: hides rows
// without an icon, removed rows, videos (unless asked for), rows of other
// studies and the pictures of collapsed series; sorts by date and time.
// The owner sets the switches directly and re-filters with invalidate().
// Every entry's tooltip begins with its whole name.
class HierarchicalListSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    HierarchicalListSortFilterProxyModel();

    int filter_act_id = -1;
    int filter_act_src = -1;
    QList<QPair<int, int>> expanded_series; // (serie id, src)
    bool show_videos = false;
    bool only_expanded_series = false;
    bool filter_by_act = false;
    bool only_new_items = false;
    bool source_is_flat = false; // the source is a NonHierarchicalProxyModel

    // The tooltip role gives the whole name, which the views cut short,
    // followed by the entry's own tooltip.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool canFetchMore(const QModelIndex &parent) const override;

    void toggleExpandedSerie(int serie_id, int serie_src);

    // The item behind a row of the source model (through the flattening
    // proxy when the source is flat); null when there is none.
    DataPreviewItem *source_item(const QModelIndex &source_index) const;

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex &source_parent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
