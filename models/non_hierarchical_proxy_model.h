#pragma once

#include <QAbstractItemModel>
#include <QVector>

// Shows a two-level item model (top rows, each with its children) as one
// flat list: every top row followed by its children. Deeper levels are not
// listed. Follows insertions, removals, data changes and resets of the
// source; anything that reorders the source makes it start afresh.
class NonHierarchicalProxyModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit NonHierarchicalProxyModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Takes the source once; the proxy does not own it.
    virtual void setSourceModel(QAbstractItemModel *model);
    virtual QModelIndex mapToSource(const QModelIndex &proxy_index) const;
    virtual QModelIndex mapFromSource(const QModelIndex &source_index) const;

    QAbstractItemModel *sourceModel() const { return source_; }

private slots:
    void source_dataChanged(const QModelIndex &top_left, const QModelIndex &bottom_right, const QVector<int> &roles);
    void source_rowsAboutToBeInserted(const QModelIndex &p, int from, int to);
    void source_rowsInserted(const QModelIndex &p, int from, int to);
    void source_rowsAboutToBeRemoved(const QModelIndex &p, int from, int to);
    void source_rowsRemoved(const QModelIndex &p, int from, int to);
    void source_modelReset();

private:
    // One flat row: its top row in the source and, for a child, its row
    // under that top row (-1 for the top row itself).
    struct entry
    {
        int top;
        int child;
    };
    struct layout
    {
        QVector<entry> rows;     // by flat row
        QVector<int> top_starts; // flat row of each top row
    };

    layout build_layout() const;
    void apply(layout &&next);

    layout layout_;
    QAbstractItemModel *source_ = nullptr;
    bool removing_ = false;
};
