#pragma once

// Empty files in the outbox's folder, named by a capture, that hold what
// the journal could not take (it refused the write, a full disk, or could
// not be read). They need no room for data, outlast a journal damaged
// meanwhile, and stand where the capture has no file of the outbox's to
// mark. The next start hands them back to the uploader:
// - a deletion: the doctor's deletion, taken again (stored and gone from
//   the journal, or the close could not note it);
// - a store: the capture was stored without the disk and its entry could
//   not go; the entry goes, never offered again (its row may have been
//   deleted since, by a page that was gone before it could tell the
//   outbox).
//
// The folder is read back as anything from outside is: only a mark whose
// name holds a capture's id and a kind of capture counts.

#include <QList>
#include <QString>

namespace outbox_marks {

enum class meaning
{
    deletion,
    store,
};

struct mark
{
    QString capture_id;
    int kind = 0;
};

// False when the mark could not be made.
bool put(const QString &folder, meaning what, const QString &capture_id, int kind);
// The marks of that meaning the folder holds.
QList<mark> in(const QString &folder, meaning what);
// The capture's mark of that meaning goes; false when it is still there.
bool remove(const QString &folder, meaning what, const QString &capture_id);

} // namespace outbox_marks
