#pragma once

// Pictures written to disk whole or not at all. A full disk or a failing
// device cuts a file off in the middle, and QImage::save leaves what it got
// to write behind under the final name; here the picture is encoded in
// memory first and then written through a save-then-commit file, so the
// final name only ever holds a complete picture.

class QImage;
class QString;

namespace picture_file {

// Writes the picture in the format ("JPEG", "PNG", "BMP"; empty: by the
// path's suffix) at the quality (-1 for the writer's default). False, with
// nothing left at the path or beside it, when it could not be written whole;
// `fault` (when given) then holds the reason in the doctor's words.
bool write_whole(const QImage &picture, const QString &path, const char *format, int quality, QString *fault = nullptr);

} // namespace picture_file
