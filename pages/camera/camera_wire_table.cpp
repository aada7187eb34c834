/*
 * Keeps the handles of the rows it makes, failed ones included, so a table with failed rows counts
 * as connected until undone.
 */
#include "camera_wire_table.h"

#include "connection_check.h"

#include <QObject>

void CameraWireTable::connect()
{
    if (!make_rows || is_connected())
        return;
    live = make_rows();
    for (const QMetaObject::Connection &row : live)
        check_connected(row, Q_FUNC_INFO);
}

void CameraWireTable::disconnect()
{
    for (const QMetaObject::Connection &row : live)
        QObject::disconnect(row);
    live.clear();
}
