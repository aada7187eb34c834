#include "atlas_table_model.h"

AtlasTableModel::AtlasTableModel(QObject *parent)
    : RecordTableModel({QObject::tr("ID"), QObject::tr("SRC"), QObject::tr("Индекс"), QObject::tr("Диагноз"),
                        QObject::tr("Номер Атласа"), QObject::tr("Название Атласа")},
                       parent)
{
}

QVariant AtlasTableModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole && (index.column() == 3 || index.column() == 5))
        return RecordTableModel::data(index, Qt::DisplayRole);
    return RecordTableModel::data(index, role);
}
