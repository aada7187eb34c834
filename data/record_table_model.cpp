/*
 * Keeps table rows in memory and serves them to Qt views, with changes arriving either directly in
 * the model's thread or as queued calls that end in the same methods. Each change is announced to
 * the views through Qt's begin/end calls or dataChanged, while the mutex is held only around the
 * write to rows_. Rows are brought to the header width before they are stored, so row length and
 * column count agree.
 */
#include "record_table_model.h"

#include <QSqlField>

#include <QMetaObject>

RecordTableModel::RecordTableModel(const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent), headers_(headers)
{
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_.size();
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers_.size();
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    // Goes back through the virtual data, so a subclass that changes the display text changes the
    // tooltip with it.
    if (role == Qt::ToolTipRole && index.isValid() && tooltip_columns_.contains(index.column()))
        return data(index, Qt::DisplayRole);
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return stored(index.row(), index.column());
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < headers_.size() ? QVariant(headers_.at(section)) : QVariant();
    // Row numbers shown to the user start at 1, so section 0 reads 1.
    return section < rows_.size() ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex &index) const
{
    // Records change through requests to the worker, never in the view.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant RecordTableModel::stored(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= headers_.size())
        return QVariant();
    const Row &values = rows_.at(row);
    return column < values.size() ? values.at(column) : QVariant();
}

int RecordTableModel::find_row(qlonglong id, int src) const
{
    for (int r = 0; r < rows_.size(); ++r) {
        const Row &values = rows_.at(r);
        // The first row with the key wins. The size check keeps at(1) valid in a model with fewer
        // than two columns.
        if (values.size() >= 2 && values.at(0).toLongLong() == id && values.at(1).toInt() == src)
            return r;
    }
    return -1;
}

RecordTableModel::Row RecordTableModel::row_snapshot(int row) const
{
    // The row is copied while the lock is held, so the caller can go on using it after the model
    // has changed or dropped that row.
    QMutexLocker lock(&mutex_);
    if (row < 0 || row >= rows_.size())
        return Row();
    return rows_.at(row);
}

QSqlRecord RecordTableModel::record(int row) const
{
    const Row values = row_snapshot(row);
    QSqlRecord result;
    if (values.isEmpty())
        return result;
    for (int column = 0; column < headers_.size(); ++column) {
        // Works on the snapshot, so the fields come from one state of the row even if it is
        // replaced meanwhile. value() gives an invalid variant past the end instead of asserting.
        QSqlField field(headers_.at(column), values.value(column).type());
        field.setValue(values.value(column));
        result.append(field);
    }
    return result;
}

// Pads a short row with invalid values and cuts a long one: with 3 headers, 2 values gain one
// empty cell and 5 values lose their last two.
RecordTableModel::Row RecordTableModel::fitted(const Row &row) const
{
    Row values = row;
    while (values.size() < headers_.size())
        values << QVariant();
    return values.mid(0, headers_.size());
}

void RecordTableModel::set_rows(const Rows &rows)
{
    // Makes a copy and passes it on as a temporary, which selects the overload that may modify and
    // swap its argument.
    set_rows(Rows(rows));
}

void RecordTableModel::set_rows(Rows &&rows)
{
    // Rows of the right width are taken as they are, without a copy.
    for (Row &row : rows) {
        if (row.size() != headers_.size())
            row = fitted(row);
    }
    // Widths are corrected before the reset starts and the lock is taken, so a waiting
    // row_snapshot is held up only for the swap. The mutex is released before endResetModel,
    // because views may read the model again from inside that call.
    beginResetModel();
    {
        QMutexLocker lock(&mutex_);
        // The old rows leave in the caller's container and are not freed under the lock.
        rows_.swap(rows);
    }
    endResetModel();
}

void RecordTableModel::append_row(const Row &row)
{
    // The new row's number is the old count, so it must be read before appending: with 3 rows, row
    // 3 is announced.
    const int at = rows_.size();
    beginInsertRows(QModelIndex(), at, at);
    {
        QMutexLocker lock(&mutex_);
        rows_ << fitted(row);
    }
    endInsertRows();
}

bool RecordTableModel::replace_row(qlonglong id, int src, const Row &row)
{
    const int at = find_row(id, src);
    if (at < 0)
        return false;
    {
        QMutexLocker lock(&mutex_);
        // The whole row is stored, key columns included, so if the new values carry another id or
        // src, later searches must use that key.
        rows_[at] = fitted(row);
    }
    // Without columns there is no valid last index to announce.
    if (!headers_.isEmpty())
        emit dataChanged(index(at, 0), index(at, headers_.size() - 1));
    return true;
}

bool RecordTableModel::remove_row(qlonglong id, int src)
{
    const int at = find_row(id, src);
    if (at < 0)
        return false;
    beginRemoveRows(QModelIndex(), at, at);
    {
        QMutexLocker lock(&mutex_);
        rows_.remove(at);
    }
    endRemoveRows();
    return true;
}

void RecordTableModel::post_set_rows(const Rows &rows)
{
    // The lambda holds its own copy of the rows, since it runs after this call has returned.
    // Passing this as the context object selects the thread it runs in.
    QMetaObject::invokeMethod(this, [this, rows] { set_rows(rows); }, Qt::QueuedConnection);
}

void RecordTableModel::post_append_row(const Row &row)
{
    QMetaObject::invokeMethod(this, [this, row] { append_row(row); }, Qt::QueuedConnection);
}

void RecordTableModel::post_replace_row(qlonglong id, int src, const Row &row)
{
    // The row is searched for when the queued call runs, not now, so earlier queued changes count.
    // The false for an absent record is dropped.
    QMetaObject::invokeMethod(this, [this, id, src, row] { replace_row(id, src, row); }, Qt::QueuedConnection);
}

void RecordTableModel::post_remove_row(qlonglong id, int src)
{
    QMetaObject::invokeMethod(this, [this, id, src] { remove_row(id, src); }, Qt::QueuedConnection);
}
