/*
 * Makes folders and files through system calls that fail when the name is taken, so looking and
 * making are one step and no name can slip in between; failures come back as an empty string or
 * false.
 */
#include "private_files.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace private_files {

QString make_private_folder(const QString &parent, const QString &prefix)
{
    QByteArray name = QFile::encodeName(parent + QLatin1Char('/') + prefix) + "XXXXXX";
    // A new name of random letters, made 0700 by the call that picks it.
    if (!::mkdtemp(name.data()))
        return QString();
    return QFile::decodeName(name);
}

bool is_private_folder(const QString &path)
{
    // lstat() describes a link itself, so a link to a folder fails the folder test below.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool make_new_folder(const QString &path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

bool write_new_file(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qint64 written = 0;
    // One write() may take only a part: after 4096 of 10000 bytes, the next starts at 4096.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // Some file systems report a failed write only at close().
    const bool closed = ::close(fd) == 0;
    return closed && written == bytes.size();
}

} // namespace private_files
