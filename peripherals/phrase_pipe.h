#pragma once

class QString;

// The named pipe through which phrases are written to the recogniser as if
// spoken. A writer that opens it while no one reads waits for good, so it
// may exist only while a recogniser reads it. Only a FIFO of this account's
// is ever removed: a link, a regular file or another account's pipe of the
// same name stays as it is.
namespace phrase_pipe {

// Removes the pipe; a writer already waiting in it is let go first (its
// write then fails instead of waiting on a pipe no one will open again).
// True when a pipe was removed.
bool remove(const QString &path);

// Removes the pipe only when no one reads it (left by a run that was
// killed), and says so in the log; a pipe another recogniser serves stays.
bool remove_unread(const QString &path);

} // namespace phrase_pipe
