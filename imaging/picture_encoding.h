#pragma once

// The one encoding of a picture as it is stored: "JPEG" at the best
// quality, anything else as PNG at the station's compression level (0 to 4;
// a hand-edited level outside counts as the nearest one). Empty when the
// writer fails.

#include <QByteArray>
#include <QString>

class QImage;

namespace picture_encoding {

QByteArray encode(const QImage &image, const QString &format, int compression_level);

} // namespace picture_encoding
