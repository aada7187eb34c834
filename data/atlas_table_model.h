#pragma once

#include "record_table_model.h"

// The atlas list of the atlas page: columns id, src, index, diagnosis_name,
// atlas_number, atlas_name; read-only.
class AtlasTableModel : public RecordTableModel
{
    Q_OBJECT

public:
    enum column { column_count = 6 };

    // A diagnosis or atlas name cut short in its column shows whole as the
    // cell's tooltip.
    explicit AtlasTableModel(QObject *parent = nullptr);
};
