#pragma once

#include "record_search_proxy_model.h"

#include <QRegExp>

// Search of the patients table: upper-cased; a text with "*" or "?" is a
// wildcard pattern for the whole cell, any other text is looked for inside
// the cell; the birth date column sorts by the stored date.
class PatientSortFilterProxyModel : public RecordSearchProxyModel
{
    Q_OBJECT

public:
    explicit PatientSortFilterProxyModel(QObject *parent = nullptr);

protected:
    QString folded(const QString &text) const override;
    bool matches(const QString &cell) const override;
    bool accept_without_match(bool skip_seen) const override;
    void search_text_changed() override;
    bool lessThan(const QModelIndex &source_left, const QModelIndex &source_right) const override;

private:
    bool wildcard_ = false;
    QRegExp pattern_;
};
