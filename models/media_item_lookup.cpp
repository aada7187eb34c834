/*
 * Turns a model index into the media item behind it, first stepping through the flattening proxy
 * when asked to.
 */
#include "media_item_lookup.h"

#include "data_preview_item.h"
#include "non_hierarchical_proxy_model.h"

#include <QStandardItemModel>

namespace media_item_lookup {

DataPreviewItem *item_at(const QModelIndex &index, bool through_flat)
{
    QModelIndex source = index;
    if (through_flat) {
        const auto *flat = qobject_cast<const NonHierarchicalProxyModel *>(index.model());
        if (!flat)
            return nullptr;
        source = flat->mapToSource(index);
    }
    const auto *items = qobject_cast<const QStandardItemModel *>(source.model());
    if (!items || !source.isValid())
        return nullptr;
    // itemFromIndex gives a plain QStandardItem pointer, so the dynamic_cast turns an item of
    // another class into null.
    return dynamic_cast<DataPreviewItem *>(items->itemFromIndex(source));
}

} // namespace media_item_lookup
