#include "lifeline.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

void close_end(int *fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

} // namespace

bool Lifeline::prepare(QProcessEnvironment *environment, const QString &variable)
{
    release();
    environment->remove(variable);
    int ends[2] = {-1, -1};
    // Both ends close on exec, so no other program started meanwhile keeps
    // the write end; only the read end is then opened up for the start.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ::fcntl(ends[0], F_SETFD, 0);
    read_end_ = ends[0];
    write_end_ = ends[1];
    environment->insert(variable, QString::number(read_end_));
    return true;
}

void Lifeline::started() { close_end(&read_end_); }

void Lifeline::release()
{
    close_end(&read_end_);
    close_end(&write_end_);
}
