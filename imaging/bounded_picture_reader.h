#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QByteArray;
class QImageReader;

// Pictures that come from outside the program (a removable drive, a file the
// user picks, an imported or atlas picture) are decoded only after their
// header has been read: one whose header claims more pixels than any camera
// or phone makes would take gigabytes to decode, and a file that is no
// picture at all is refused before any decoding.

// 100 megapixels: well above the largest photo of a camera or a phone.
constexpr qint64 outside_picture_pixel_limit = 100LL * 1000 * 1000;

// The largest picture file read whole into memory: an uncompressed picture
// at the pixel limit takes 400 MB.
constexpr qint64 outside_picture_file_byte_limit = 512LL * 1024 * 1024;

// The bytes of a picture file, read as read_regular_file reads them; the
// reason, when it is refused, says what a picture file may not be.
bool read_picture_file(const QString &file, qint64 byte_limit, QByteArray *bytes, QString *fault);

// Whether the reader's picture may be decoded, judged from its header
// alone; the reason (a Russian sentence naming the file) when it may not.
bool outside_picture_allowed(QImageReader &reader, const QString &name, QString *reason = nullptr);

// The same judgement as a phrase to follow a colon ("изображение слишком
// велико: ..."); empty when the picture may be decoded. A reader of
// pictures that are smaller by nature (icons) gives a bound of its own.
QString outside_picture_fault(QImageReader &reader, qint64 pixel_limit = outside_picture_pixel_limit);

// The picture in the file or the bytes, or a null picture (with the reason)
// when it is no regular file, no whole JPEG, PNG or BMP picture (see
// picture_integrity), or is larger than the limits. A file of more than
// `byte_limit` bytes is refused unread.
QImage read_outside_picture(const QString &file, QString *reason = nullptr,
                            qint64 byte_limit = outside_picture_file_byte_limit);
QImage read_outside_picture_data(const QByteArray &bytes, QString *reason = nullptr);

// The picture fitted into the box (aspect ratio kept), decoded at the reduced
// size where the format allows it (JPEG), under the same limit.
QImage read_outside_picture_fitted(const QString &file, const QSize &box, QString *reason = nullptr);
