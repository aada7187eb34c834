#include "single_instance_guard.h"

#include "globals.h"
#include "message_presenter.h"

#include <QDebug>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#else
#include <QLockFile>
#endif

SingleInstanceGuard::SingleInstanceGuard() : SingleInstanceGuard(default_lock_file_path()) {}

SingleInstanceGuard::SingleInstanceGuard(const QString &lockFilePath) : path_(lockFilePath) {}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

QString SingleInstanceGuard::default_lock_file_path()
{
    return data_folder_path + QStringLiteral("/.orvanta-instance.lock");
}

#ifdef Q_OS_UNIX

SingleInstanceGuard::Claim SingleInstanceGuard::claim()
{
    if (fd_ >= 0)
        return claimed;
    // Close-on-exec: a program the workstation starts detached (the mail
    // relay, the recogniser) outlives it and must not inherit the lock.
    const QByteArray native = QFile::encodeName(path_);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning() << "Instance lock" << path_ << "cannot be opened:" << std::strerror(errno);
        return unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return already_running;
        qWarning() << "Instance lock" << path_ << "cannot be taken:" << std::strerror(error);
        return unavailable;
    }
    fd_ = fd;
    return claimed;
}

bool SingleInstanceGuard::held() const
{
    return fd_ >= 0;
}

void SingleInstanceGuard::release()
{
    if (fd_ < 0)
        return;
    // The file stays: removing it would let a copy lock a new file while
    // another still waits on the old one.
    ::close(fd_);
    fd_ = -1;
}

#else

SingleInstanceGuard::Claim SingleInstanceGuard::claim()
{
    if (lock_ && lock_->isLocked())
        return claimed;
    lock_ = std::make_unique<QLockFile>(path_);
    // A running copy's lock never ages out; only a dead owner makes it stale.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return claimed;
    const QLockFile::LockError error = lock_->error();
    lock_.reset();
    return error == QLockFile::LockFailedError ? already_running : unavailable;
}

bool SingleInstanceGuard::held() const
{
    return lock_ && lock_->isLocked();
}

void SingleInstanceGuard::release()
{
    lock_.reset();
}

#endif

QString SingleInstanceGuard::refusal_title()
{
    return QStringLiteral("Приложение уже запущено");
}

QString SingleInstanceGuard::refusal_text()
{
    return QStringLiteral("Вы можете запустить только один экземпляр приложения");
}

int SingleInstanceGuard::refuse_second_instance()
{
    show_warning(nullptr, refusal_title(), refusal_text());
    return 1;
}
