#pragma once

#include <QtGlobal>

class QByteArray;
class QImage;
class QString;

// Pictures and icons read back from the database come from outside the
// station too: their rows arrive from other stations and restored backups,
// or from anyone who holds the database account every station's settings
// hold. They are taken in by the same whole, bounded check as a picture
// from a drive: a picture whose rows are missing would show (and be stored
// again as) whatever the memory held, and a small file claiming a huge
// picture would take gigabytes before a pixel of it is seen.
namespace stored_picture {

// Icons are written fitted into 150 x 150 pixels. One a row claims larger
// is taken up to this bound and fitted into that box, so a list of 2,000
// rows keeps icons of their usual size.
constexpr int icon_side = 150;
constexpr qint64 icon_pixel_limit = 1000LL * 1000;

// The picture a row's parts make (the parts joined in order), or false with
// the reason in the doctor's words (a phrase to follow a colon), leaving
// `picture` null. No bytes at all is a fault too.
bool decode_picture(const QByteArray &bytes, QImage *picture, QString *fault = nullptr);

// The same for a row's icon, under the icon's bound, fitted into the icon's
// box.
bool decode_icon(const QByteArray &bytes, QImage *icon, QString *fault = nullptr);

} // namespace stored_picture
