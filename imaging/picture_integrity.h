#pragma once

// Whether a picture file is whole before it is taken in. Qt's decoders fill
// what a cut-off JPEG lacks with grey and answer success, so a picture that
// lost its end would be stored or shown as if it were complete; these checks
// walk the file's own structure to its end marker and then decode it.

#include "bounded_picture_reader.h"

class QByteArray;
class QImage;
class QString;

namespace picture_integrity {

// Empty when the data is a whole JPEG, PNG or BMP file; otherwise the reason
// in the doctor's words: every picture whose data stops short gets the same
// reason, whatever its format, and a file of any other format is refused.
// Only the structure is walked, nothing is decoded.
QString structure_fault(const QByteArray &data);

// Empty unless the data is a JPEG whose decoder runs out of scan data
// before its last pixel row; then the reason of a cut file. Such a file
// passes structure_fault (an end marker put back after a cut, data lost
// inside a scan), and Qt's decoder fills the missing rows with grey and
// answers success. The scans are decoded, at an eighth of the size, so the
// header must be within the bound of outside pictures first: a progressive
// JPEG's decoder holds the coefficients of the whole picture.
QString scan_data_fault(const QByteArray &data);

// The decoder's name of the data's format ("jpeg", "png", "bmp") judged
// from its first bytes, or null for any other.
const char *format_of(const QByteArray &data);

// Decodes the data into `picture` when it is whole, its header stays within
// the bound of outside pictures, a JPEG's scans hold every row and it
// decodes without error; otherwise
// leaves `picture` null and sets `fault` (when given) to the reason. The
// whole check of a picture held in memory, from any source. Pictures that
// are smaller by nature (icons) are held to a pixel bound of their own.
bool decode_whole(const QByteArray &data, QImage *picture, QString *fault = nullptr,
                  qint64 pixel_limit = outside_picture_pixel_limit);

// The same for a file; a file that cannot be read, is no regular file or
// is larger than any picture is a fault too.
bool read_whole_file(const QString &path, QImage *picture, QString *fault = nullptr);

} // namespace picture_integrity
