#pragma once

#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QMutex>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A table of database rows held in memory for the views of the GUI thread.
// The database worker reads the rows in its own thread and hands them over
// through the post_* requests, which queue the change to the model's thread;
// the GUI thread never runs a query to show or change them. Column 0 holds
// the record's id and column 1 its src, the key by which a changed row is
// found again.
class RecordTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Row = QVariantList;
    using Rows = QVector<QVariantList>;

    RecordTableModel(const QStringList &headers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // The display and edit roles give the stored value; the tooltip role
    // gives the shown text of the columns named whole_text_tooltips.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The stored value of a cell; invalid outside the table. Model's thread.
    QVariant stored(int row, int column) const;
    // Row number of the record (id, src), -1 when the model does not hold it.
    int find_row(qlonglong id, int src) const;

    // A consistent copy of one stored row, empty when there is no such row.
    // Safe from any thread: the worker reads the key of the row a request
    // names while the view may be reading the model.
    Row row_snapshot(int row) const;
    // The same row as a record whose fields carry the column headers; the
    // editors read its values by column number. Empty when there is no row.
    QSqlRecord record(int row) const;

    // Changes made in the model's own thread.
    void set_rows(const Rows &rows);
    void set_rows(Rows &&rows);
    void append_row(const Row &row);
    // Replace or remove the row of the record (id, src); false when absent.
    bool replace_row(qlonglong id, int src, const Row &row);
    bool remove_row(qlonglong id, int src);

    // The same changes requested from another thread: queued to the model's
    // thread, delivered in the order asked and before any answer signal the
    // caller emits afterwards to a receiver in that thread. Dropped when the
    // model is gone by then.
    void post_set_rows(const Rows &rows);
    void post_append_row(const Row &row);
    void post_replace_row(qlonglong id, int src, const Row &row);
    void post_remove_row(qlonglong id, int src);

protected:
    // Texts of these columns, cut short in a narrow column, show whole as
    // the cell's tooltip: the text as the model shows it (its display role).
    void whole_text_tooltips(const QList<int> &columns) { tooltip_columns_ = columns; }

private:
    Row fitted(const Row &row) const;

    QStringList headers_;
    QList<int> tooltip_columns_;
    Rows rows_;
    // Guards rows_ against row_snapshot from the worker thread; the model's
    // own thread reads without it, since only that thread writes.
    mutable QMutex mutex_;
};
