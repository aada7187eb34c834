#pragma once

#include <QModelIndex>

class DataPreviewItem;

namespace media_item_lookup {

// The media item behind an index of an item model or, with `through_flat`,
// of a NonHierarchicalProxyModel over one; null when there is none.
DataPreviewItem *item_at(const QModelIndex &index, bool through_flat);

} // namespace media_item_lookup
