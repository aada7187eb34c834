#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// How an encoded picture is cut into the parts p_1 .. p_32 of its row.
namespace picture_parts {

const int max_parts = 32;

// The number of parts for `size` bytes encoded by the format the save was
// asked for ("PNG" is split finer than "JPEG" or "BMP").
int count_for(const QString &format, qint64 size);

// The parts: count - 1 of size / count bytes, the last one with the rest.
// Slices share nothing with `data` once it is released.
QList<QByteArray> split(const QByteArray &data, int count);

} // namespace picture_parts
