#include "starter_watch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

StarterWatch::StarterWatch(int fd, QObject *parent) : QObject(parent)
{
    if (fd < 0 || ::fcntl(fd, F_GETFD) < 0)
        return;
    fd_ = fd;
    // Nothing the relay might start must keep the starter's pipe.
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StarterWatch::on_readable);
}

StarterWatch::~StarterWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int StarterWatch::descriptor_from_environment(const char *variable)
{
    const QByteArray value = qgetenv(variable);
    if (value.isEmpty())
        return -1;
    bool ok = false;
    const int fd = value.toInt(&ok);
    return ok && fd > STDERR_FILENO ? fd : -1;
}

void StarterWatch::on_readable()
{
    char bytes[64];
    for (;;) {
        const ssize_t got = ::read(fd_, bytes, sizeof bytes);
        if (got > 0)
            continue; // the starter writes nothing; whatever came is ignored
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        break; // end of the pipe or an error: the starter is gone
    }
    notifier_->setEnabled(false);
    emit starter_gone();
}
