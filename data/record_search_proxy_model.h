#pragma once

#include <QSortFilterProxyModel>
#include <QRegExp>
#include <QVector>

// The search of a page over one of the record tables: a filter index picks
// one column of a fixed table (index 0 searches a fixed set of columns) and
// the search text, kept in one letter case, is looked for in the shown text
// of those cells. Subclasses give the columns, the letter case and the match.
class RecordSearchProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    int filterIndex() const { return filter_index; }
    QString filterText() const { return filter_text; }

    void setFilterIndex(int index);
    void setFilterText(const QString &text);

protected:
    // all_columns: the cells of index 0; columns[i] for i >= 1 the cell of
    // index i (columns[0] is -1, the search in all columns).
    RecordSearchProxyModel(QVector<int> all_columns, QVector<int> columns, QObject *parent);

    bool filterAcceptsRow(int source_row, const QModelIndex &source_parent) const override;

    // The search text as kept (upper- or lower-cased).
    virtual QString folded(const QString &text) const = 0;
    // Whether a cell's text, folded like the search text, matches.
    virtual bool matches(const QString &cell) const;
    // Index 0 found no match: with skip_seen, at least one cell had no value.
    virtual bool accept_without_match(bool skip_seen) const;
    // Called after the search text changed, before the filter runs again.
    virtual void search_text_changed() {}

    const QVector<int> all_columns;
    const QVector<int> columns;
    int filter_index = 0;
    QString filter_text;
};
