#pragma once

#include <QtGlobal>

class QByteArray;
class QString;

enum class regular_file_fault { none, missing, not_regular, too_large, unreadable };

// Reads a file the user or a drive handed in, only when it is a regular
// file: a name may stand for a device (a link to /dev/zero never ends), a
// FIFO (its open waits for a writer) or a folder, and none of them is
// opened for reading. The file is judged by what was opened, not by its
// name, so a file swapped after a look at its name changes nothing; at most
// `limit` bytes are read, and a larger file is refused unread.
// False with the reason in the doctor's words (a phrase to follow a colon)
// when the file is missing, not regular, too large or unreadable.
// The words are the same whatever the file holds; `kind` says which, for a
// reader that tells it in words of its own.
bool read_regular_file(const QString &path, qint64 limit, QByteArray *bytes, QString *fault = nullptr,
                       regular_file_fault *kind = nullptr);

// The reason of a refusal for the log, whatever the file holds: `fault` as
// read_regular_file gave it words an image's refusal.
QString regular_file_log_reason(regular_file_fault kind, const QString &fault);

// The same in the doctor's words, for a file of any kind (a phrase to follow
// a colon); `limit` is the bound the file was read with.
QString regular_file_refusal(regular_file_fault kind, const QString &fault, qint64 limit);
