/*
 * Turns an encoded picture's size into a part count, then cuts the bytes into that many
 * consecutive slices.
 */
#include "picture_parts.h"

namespace picture_parts {

int count_for(const QString &format, qint64 size)
{
    // Thresholds run from largest to smallest, so the first hit decides: 10000000 bytes give 8
    // parts as PNG, but 1 otherwise.
    if (format == QLatin1String("PNG")) {
        if (size >= 30000000)
            return 32;
        if (size >= 15000000)
            return 16;
        if (size >= 7000000)
            return 8;
        if (size >= 4000000)
            return 4;
        if (size >= 2000000)
            return 2;
        return 1;
    }
    if (size >= 30000000)
        return 4;
    if (size >= 15000000)
        return 2;
    return 1;
}

QList<QByteArray> split(const QByteArray &data, int count)
{
    QList<QByteArray> parts;
    if (count < 1)
        count = 1;
    const int part_size = data.size() / count;
    for (int i = 0; i < count; ++i) {
        const int from = i * part_size;
        // The last part absorbs the division's remainder: 10 bytes in 4 parts give 2, 2, 2 and 4.
        const int length = i == count - 1 ? data.size() - from : part_size;
        parts.append(data.mid(from, length));
    }
    return parts;
}

} // namespace picture_parts
