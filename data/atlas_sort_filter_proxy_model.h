#pragma once

#include "record_search_proxy_model.h"

// Search of the atlas list: lower-cased, the text looked for inside the cell.
class AtlasSortFilterProxyModel : public RecordSearchProxyModel
{
    Q_OBJECT

public:
    explicit AtlasSortFilterProxyModel(QObject *parent = nullptr);

protected:
    QString folded(const QString &text) const override;
};
