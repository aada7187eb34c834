#pragma once

#include "record_search_proxy_model.h"

// Search of the users table: lower-cased, the text looked for inside the cell.
class DoctorSortFilterProxyModel : public RecordSearchProxyModel
{
    Q_OBJECT

public:
    explicit DoctorSortFilterProxyModel(QObject *parent = nullptr);

protected:
    QString folded(const QString &text) const override;
};
