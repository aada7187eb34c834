#pragma once

// Whether a picture file is whole before it is taken in. Qt's decoders fill
// what a cut-off JPEG lacks with grey and answer success, so a picture that
// lost its end would be stored or shown as if it were complete; these checks
// walk the file's own structure to its end marker and then decode it.

class QByteArray;
class QImage;
class QString;

namespace picture_integrity {

// Empty when the data is a whole JPEG or PNG file (or another format, which
// is left to its decoder); otherwise the reason in the doctor's words.
QString structure_fault(const QByteArray &data);

// Decodes the data into `picture` when it is whole and decodes without
// error; otherwise leaves `picture` null and sets `fault` (when given) to the
// reason.
bool decode_whole(const QByteArray &data, QImage *picture, QString *fault = nullptr);

// The same for a file; a file that cannot be read is a fault too.
bool read_whole_file(const QString &path, QImage *picture, QString *fault = nullptr);

} // namespace picture_integrity
