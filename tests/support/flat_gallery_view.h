#pragma once

#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "non_hierarchical_proxy_model.h"

#include <QListView>
#include <QStandardItemModel>

// The gallery as a flat strip shows it: the media model, the flattening
// proxy, the sorting and filtering proxy (videos shown, oldest first), the
// delegate and a shown list view. Shared by the tests and the benchmark so
// both measure and check the same chain.
struct FlatGalleryView
{
    QStandardItemModel model;
    NonHierarchicalProxyModel flat{nullptr};
    HierarchicalListSortFilterProxyModel proxy;
    HierarchicalListItemDelegate delegate{nullptr};
    QListView view;

    explicit FlatGalleryView(const QSize &size)
    {
        flat.setSourceModel(&model);
        proxy.source_is_flat = true;
        proxy.show_videos = true;
        proxy.setSourceModel(&flat);
        proxy.sort(0, Qt::AscendingOrder);
        delegate.source_is_flat = true;
        view.setItemDelegate(&delegate);
        view.setModel(&proxy);
        view.resize(size);
        view.show();
    }
};
