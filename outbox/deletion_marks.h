#pragma once

// A doctor's deletion the journal could not take before the program closed
// (it refused the mark, a full disk, or could not be read): an empty file in
// the outbox's folder, named by the capture, holds it. It outlasts a journal
// damaged meanwhile, and stands where the capture has no file of the
// outbox's to mark (stored and gone from the journal). The next start hands
// it back to the uploader, which takes it as the doctor's deletion again.
//
// The folder is read back as anything from outside is: only a mark whose
// name holds a capture's id and a kind of capture counts.

#include <QList>
#include <QString>

namespace deletion_marks {

struct mark
{
    QString capture_id;
    int kind = 0;
};

// False when the mark could not be made.
bool put(const QString &folder, const QString &capture_id, int kind);
// The marks the folder holds.
QList<mark> in(const QString &folder);
// The capture's mark goes; false when it is still there.
bool remove(const QString &folder, const QString &capture_id);

} // namespace deletion_marks
