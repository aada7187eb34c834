/*
 * Turns database bytes into pictures and icons under different pixel limits. Both entry points go
 * through decode, which turns away empty data, leaves the checking to picture_integrity and fills
 * the output only on success.
 */
#include "stored_picture.h"

#include "picture_integrity.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QString>

namespace stored_picture {
namespace {

// Returns false in every case, so a caller can clear the output, report the reason and fail in one
// statement.
bool refuse(QImage *picture, QString *fault, const QString &why)
{
    if (picture)
        *picture = QImage();
    if (fault)
        *fault = why;
    return false;
}

bool decode(const QByteArray &bytes, QImage *picture, QString *fault, qint64 pixel_limit)
{
    if (bytes.isEmpty())
        return refuse(picture, fault, QCoreApplication::translate("stored_picture", "в записи нет данных изображения"));
    QImage decoded;
    QString why;
    if (!picture_integrity::decode_whole(bytes, &decoded, &why, pixel_limit))
        return refuse(picture, fault, why);
    if (picture)
        *picture = std::move(decoded);
    return true;
}

} // namespace

bool decode_picture(const QByteArray &bytes, QImage *picture, QString *fault)
{
    return decode(bytes, picture, fault, outside_picture_pixel_limit);
}

bool decode_icon(const QByteArray &bytes, QImage *icon, QString *fault)
{
    QImage decoded;
    // No fault is passed on, as decode has already set the reason.
    if (!decode(bytes, &decoded, fault, icon_pixel_limit))
        return refuse(icon, nullptr, QString());
    // Only shrinks: 600 x 300 becomes 150 x 75, while a smaller icon keeps its size.
    if (decoded.width() > icon_side || decoded.height() > icon_side)
        decoded = decoded.scaled(icon_side, icon_side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (icon)
        *icon = std::move(decoded);
    return true;
}

} // namespace stored_picture
