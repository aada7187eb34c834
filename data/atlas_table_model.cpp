/*
 * Supplies the atlas list's six translated headers, in column order.
 */
#include "atlas_table_model.h"

AtlasTableModel::AtlasTableModel(QObject *parent)
    : RecordTableModel({QObject::tr("ID"), QObject::tr("SRC"), QObject::tr("Индекс"), QObject::tr("Диагноз"),
                        QObject::tr("Номер Атласа"), QObject::tr("Название Атласа")},
                       parent)
{
    // Counted from 0: 3 is the diagnosis, 5 the atlas name.
    whole_text_tooltips({3, 5});
}

