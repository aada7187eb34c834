#include "phrase_pipe.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A FIFO of this account's under that very name, not reached through a link.
bool own_fifo(const QByteArray &path, struct stat *info)
{
    return ::lstat(path.constData(), info) == 0 && S_ISFIFO(info->st_mode) && info->st_uid == ::geteuid();
}

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether someone holds the pipe open for reading: a writer's open that
// does not wait fails with ENXIO when no one does.
bool has_reader(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno != ENXIO;
}

} // namespace

namespace phrase_pipe {

bool remove(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    if (!own_fifo(name, &named))
        return false;
    // Opened for reading before the name goes: a writer waiting in its open
    // for a reader is let go, and its write fails once this end closes.
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    const bool same = reader >= 0 && ::fstat(reader, &opened) == 0 && same_file(named, opened);
    // Looked at once more just before it goes: swapped since, it stays.
    struct stat again {};
    const bool removed = same && own_fifo(name, &again) && same_file(named, again) && ::unlink(name.constData()) == 0;
    if (reader >= 0)
        ::close(reader);
    return removed;
}

bool remove_unread(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    if (!own_fifo(name, &named) || has_reader(name))
        return false;
    if (!remove(path))
        return false;
    qWarning("A phrase pipe no recogniser reads, left by an earlier run, is removed: %s", name.constData());
    return true;
}

} // namespace phrase_pipe
