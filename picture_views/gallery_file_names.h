#pragma once

#include <QString>

// File names the gallery writes pictures under. A picture's stored name
// comes from the database (another station, an old version or a hand-made
// row may have put anything there), so it is never used as a path as it is.

// The stored name reduced to a plain file name: drive prefixes, path
// separators, ".." and the characters <>:"/\|?* (and control characters)
// are removed; what is left empty becomes "image".
QString plain_file_name(const QString &stored_name);

// A path for a new file inside `folder`: the plain name of `stored_name`
// followed by `suffix` (".jpg"), or, when such a file exists already, the
// same with " (1)", " (2)" … before the suffix, so nothing is overwritten.
// Empty when the result would not lie inside the folder.
QString unique_file_path(const QString &folder, const QString &stored_name, const QString &suffix);

// The suffix of the chosen picture format: ".bmp" for format 1, else ".jpg".
QString picture_suffix(int image_format);

// The file name of the one-picture save: a name that ends neither in ".jpg"
// nor ".bmp" (in any case) gets the format's suffix appended.
QString one_picture_save_name(const QString &chosen, int image_format);
// "JPEG" for a name ending in ".jpg" (any case), else "BMP".
QString one_picture_save_format(const QString &name);

class QImage;

// Writes the picture whole as a new file in `folder` under
// unique_file_path's name, in the format its suffix names. Empty when it was
// written (or the picture is null: nothing to write), else what went wrong in
// the doctor's words; nothing cut off is left behind. Touches no Qt object
// but the picture: it may run on a worker thread.
QString write_picture_copy(const QImage &picture, const QString &folder, const QString &stored_name,
                           const QString &suffix);
