/*
 * Flattens two levels of a source model into one list by keeping a layout: for each flat row its
 * place in the source, and for each top row the flat row where its group starts. Index mapping in
 * both directions reads that layout and not the source's row counts, so it must be brought up to
 * date with every structural change of the source. The source's signals drive this: each handler
 * translates source rows into flat rows, announces them to the views and rebuilds the layout. Data
 * and flags are fetched from the source on demand and are not stored.
 */
#include "non_hierarchical_proxy_model.h"

#include "connection_check.h"

NonHierarchicalProxyModel::NonHierarchicalProxyModel(QObject *parent) : QAbstractItemModel(parent) {}

QModelIndex NonHierarchicalProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    // The list has no children, so a valid parent gives no index; hasIndex rejects rows and
    // columns out of range.
    if (parent.isValid() || !hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex NonHierarchicalProxyModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int NonHierarchicalProxyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : layout_.rows.size();
}

int NonHierarchicalProxyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant NonHierarchicalProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !source_)
        return QVariant();
    return source_->data(mapToSource(index), role);
}

Qt::ItemFlags NonHierarchicalProxyModel::flags(const QModelIndex &index) const
{
    return source_ ? source_->flags(mapToSource(index)) : Qt::NoItemFlags;
}

// Everything happens inside one reset, so views drop their old indexes before the layout changes.
// A null model is accepted and leaves an empty list.
void NonHierarchicalProxyModel::setSourceModel(QAbstractItemModel *model)
{
    beginResetModel();
    // Without this, signals of the former source would still change a layout that now describes
    // another model.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = model;
    if (source_) {
        // The &= operator does not short-circuit, so the remaining connections are still made
        // after one fails.
        bool ok = true;
        ok &= bool(connect(source_, &QAbstractItemModel::dataChanged, this,
                           &NonHierarchicalProxyModel::source_dataChanged));
        ok &= bool(connect(source_, &QAbstractItemModel::rowsAboutToBeInserted, this,
                           &NonHierarchicalProxyModel::source_rowsAboutToBeInserted));
        ok &= bool(connect(source_, &QAbstractItemModel::rowsInserted, this,
                           &NonHierarchicalProxyModel::source_rowsInserted));
        ok &= bool(connect(source_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                           &NonHierarchicalProxyModel::source_rowsAboutToBeRemoved));
        ok &= bool(connect(source_, &QAbstractItemModel::rowsRemoved, this,
                           &NonHierarchicalProxyModel::source_rowsRemoved));
        ok &= bool(connect(source_, &QAbstractItemModel::modelReset, this,
                           &NonHierarchicalProxyModel::source_modelReset));
        // Reordering is rare for a media model; starting afresh keeps it right.
        ok &= bool(connect(source_, &QAbstractItemModel::layoutChanged, this,
                           &NonHierarchicalProxyModel::source_modelReset));
        ok &= bool(connect(source_, &QAbstractItemModel::rowsMoved, this,
                           &NonHierarchicalProxyModel::source_modelReset));
        check_connected(ok, Q_FUNC_INFO);
    }
    layout_ = build_layout();
    endResetModel();
}

// Suppose top row 0 has two children and top row 1 has none: rows holds {0,-1}, {0,0}, {0,1},
// {1,-1} and top_starts holds 0, 3. Flat row 2 then maps to child 1 of top row 0. An index of
// another model, or a row past the layout, gives an invalid index.
QModelIndex NonHierarchicalProxyModel::mapToSource(const QModelIndex &proxy_index) const
{
    if (!source_ || !proxy_index.isValid() || proxy_index.model() != this || proxy_index.column() != 0 ||
        proxy_index.row() >= layout_.rows.size())
        return QModelIndex();
    const entry &e = layout_.rows.at(proxy_index.row());
    const QModelIndex top = source_->index(e.top, 0);
    return e.child < 0 ? top : source_->index(e.child, 0, top);
}

QModelIndex NonHierarchicalProxyModel::mapFromSource(const QModelIndex &source_index) const
{
    if (!source_ || !source_index.isValid() || source_index.model() != source_ || source_index.column() != 0)
        return QModelIndex();
    const QModelIndex parent = source_index.parent();
    int flat = -1;
    if (!parent.isValid()) {
        if (source_index.row() < layout_.top_starts.size())
            flat = layout_.top_starts.at(source_index.row());
    } else if (!parent.parent().isValid() && parent.row() < layout_.top_starts.size()) {
        // The top row itself takes the first place of its group, hence the + 1: child 1 of a top
        // row that starts at 0 is flat row 0 + 1 + 1 = 2.
        flat = layout_.top_starts.at(parent.row()) + 1 + source_index.row();
    }
    if (flat < 0 || flat >= layout_.rows.size())
        return QModelIndex();
    return createIndex(flat, 0);
}

// Reads the source as it is at the moment of the call, so it must run after the source has
// finished a change, not while one is only announced.
NonHierarchicalProxyModel::layout NonHierarchicalProxyModel::build_layout() const
{
    layout next;
    if (!source_)
        return next;
    const int tops = source_->rowCount();
    next.top_starts.reserve(tops);
    next.rows.reserve(tops);
    for (int j = 0; j < tops; ++j) {
        // The start is taken before the top row is appended, so it is the flat row of the top row
        // and not of its first child.
        next.top_starts.append(next.rows.size());
        next.rows.append({j, -1});
        const int children = source_->rowCount(source_->index(j, 0));
        for (int k = 0; k < children; ++k)
            next.rows.append({j, k});
    }
    return next;
}

void NonHierarchicalProxyModel::apply(layout &&next)
{
    layout_ = std::move(next);
}

void NonHierarchicalProxyModel::source_dataChanged(const QModelIndex &top_left, const QModelIndex &bottom_right,
                                                    const QVector<int> &roles)
{
    // The mapping takes only column 0, so a change in another column is moved there first. For a
    // span of top rows the flat range also covers the children lying between them.
    const QModelIndex first = mapFromSource(top_left.sibling(top_left.row(), 0));
    const QModelIndex last = mapFromSource(bottom_right.sibling(bottom_right.row(), 0));
    if (first.isValid() && last.isValid() && first.row() <= last.row())
        emit dataChanged(first, last, roles);
}

// New rows may arrive with children of their own (a whole filled series), so
// the flat rows they occupy are only known once they are in the source: the
// insertion is announced when it has happened, with the old rows renumbered
// to where they now are in the source.
void NonHierarchicalProxyModel::source_rowsAboutToBeInserted(const QModelIndex &, int, int) {}

// At this point the source already holds the new rows while layout_ still describes the old state.
// The flat start comes from the old layout, the number of rows from comparing it with a new one.
// With top_starts 0, 3 and four flat rows, a top row with three children inserted at 1 gives start
// 3 and count 4, so flat rows 3 to 6 are announced.
void NonHierarchicalProxyModel::source_rowsInserted(const QModelIndex &p, int from, int to)
{
    const int added = to - from + 1;
    if (p.isValid() && p.parent().isValid())
        return; // grandchildren are not listed
    // This copy keeps the old number of rows but points them at their new source positions; in the
    // example {1,-1} becomes {2,-1}.
    layout shifted = layout_;
    int start = 0;
    if (!p.isValid()) {
        start = from < layout_.top_starts.size() ? layout_.top_starts.at(from) : layout_.rows.size();
        for (entry &e : shifted.rows) {
            if (e.top >= from)
                e.top += added;
        }
    } else {
        const int top = p.row();
        if (top >= layout_.top_starts.size())
            return;
        start = layout_.top_starts.at(top) + 1 + from;
        for (entry &e : shifted.rows) {
            if (e.top == top && e.child >= from)
                e.child += added;
        }
    }
    layout next = build_layout();
    const int count = next.rows.size() - layout_.rows.size();
    // beginInsertRows makes views and other proxies look at the old rows again. They must already
    // map to the shifted source rows, or they would show their neighbours' data.
    apply(std::move(shifted));
    if (count <= 0) {
        apply(std::move(next));
        return;
    }
    beginInsertRows(QModelIndex(), start, start + count - 1);
    apply(std::move(next));
    endInsertRows();
}

// Runs while the source still has the rows, so the old layout is valid for working out the flat
// range and for whoever reads rows during the announcement.
void NonHierarchicalProxyModel::source_rowsAboutToBeRemoved(const QModelIndex &p, int from, int to)
{
    removing_ = false;
    if (p.isValid() && p.parent().isValid())
        return;
    int start = 0;
    int end = 0;
    if (!p.isValid()) {
        if (from >= layout_.top_starts.size())
            return;
        start = layout_.top_starts.at(from);
        // A top row goes together with its children, so the range ends just before the next top
        // row that stays: with top_starts 0, 3, removing top row 0 takes flat rows 0 to 2.
        end = (to + 1 < layout_.top_starts.size() ? layout_.top_starts.at(to + 1) : layout_.rows.size()) - 1;
    } else {
        if (p.row() >= layout_.top_starts.size())
            return;
        start = layout_.top_starts.at(p.row()) + 1 + from;
        end = layout_.top_starts.at(p.row()) + 1 + to;
    }
    if (end < start || end >= layout_.rows.size())
        return;
    // Tells source_rowsRemoved that a removal was begun. It stays false for grandchildren, where
    // endRemoveRows would have no matching begin.
    removing_ = true;
    beginRemoveRows(QModelIndex(), start, end);
}

void NonHierarchicalProxyModel::source_rowsRemoved(const QModelIndex &, int, int)
{
    if (!removing_)
        return;
    removing_ = false;
    // The source has dropped the rows by now; the layout must be shorter before endRemoveRows lets
    // the views read again.
    apply(build_layout());
    endRemoveRows();
}

void NonHierarchicalProxyModel::source_modelReset()
{
    beginResetModel();
    apply(build_layout());
    endResetModel();
}
