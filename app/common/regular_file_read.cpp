/*
 * Reads a whole file into memory after checking that it is a regular file within a size limit,
 * with one version for Unix and one built on Qt's file classes for other systems. Both clear the
 * outputs first and report through the same small helper, so a failure sets the kind and the words
 * together. The two functions at the end turn that kind into text: plain English for the log,
 * translated words with the limit for the user.
 */
#include "regular_file_read.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("RegularFile", source);
}

bool refuse(QString *fault, const QString &why)
{
    if (fault)
        *fault = why;
    return false;
}

// The reason in words and by kind.
struct refusal
{
    QString *fault;
    regular_file_fault *kind;

    // The result is false in every case, so a failing branch can record its reason and leave in
    // one return statement. Either pointer may be null.
    bool operator()(regular_file_fault what, const QString &why) const
    {
        if (kind)
            *kind = what;
        return refuse(fault, why);
    }
};

QString not_regular()
{
    return text("это не обычный файл, а устройство, канал или папка");
}

QString too_large()
{
    return text("файл слишком велик");
}

} // namespace

#ifdef Q_OS_UNIX

bool read_regular_file(const QString &path, qint64 limit, QByteArray *bytes, QString *fault, regular_file_fault *kind)
{
    if (bytes)
        bytes->clear();
    // Reset at the start, so a caller reusing the variable doesn't see the kind of an earlier
    // failure.
    if (kind)
        *kind = regular_file_fault::none;
    const refusal refused{fault, kind};
    // Opened without waiting: a FIFO opens at once instead of hanging until
    // a writer comes, and is then refused by what fstat says it is.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // Missing is kept apart from other open errors because callers treat it as normal: IniFile
        // lets the file be created and the key reader makes a new key. A file without read
        // permission must not pass for missing.
        if (error == ENOENT)
            return refused(regular_file_fault::missing, text("файл не найден"));
        return refused(regular_file_fault::unreadable,
                       text("файл не удалось открыть: ") + QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the answer holds for the very file that is
    // read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refused(regular_file_fault::not_regular, not_regular());
    }
    if (qint64(info.st_size) > limit) {
        ::close(fd);
        return refused(regular_file_fault::too_large, too_large());
    }
    QByteArray read;
    read.resize(int(info.st_size));
    qint64 filled = 0;
    // A file that grows while it is read keeps its size as opened; one that
    // shrinks gives what it still holds.
    while (filled < read.size()) {
        // One read may return fewer bytes than asked for, so each pass continues after the bytes
        // already filled. With 100 bytes expected and 60 received, the next call asks for 40 at
        // offset 60.
        const ssize_t got = ::read(fd, read.data() + filled, size_t(read.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved before the close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            return refused(regular_file_fault::unreadable, text("файл не удалось прочитать: ") + QString::fromLocal8Bit(std::strerror(error)));
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    // Drops the unfilled tail when the file ended early, so the caller never gets bytes that
    // weren't read.
    read.truncate(int(filled));
    // Without a buffer the call serves as a check: the file is still read through, so read errors
    // show up as well.
    if (bytes)
        *bytes = std::move(read);
    return true;
}

#else

bool read_regular_file(const QString &path, qint64 limit, QByteArray *bytes, QString *fault, regular_file_fault *kind)
{
    if (bytes)
        bytes->clear();
    if (kind)
        *kind = regular_file_fault::none;
    const refusal refused{fault, kind};
    const QFileInfo info(path);
    if (!info.exists())
        return refused(regular_file_fault::missing, text("файл не найден"));
    if (!info.isFile())
        return refused(regular_file_fault::not_regular, not_regular());
    if (info.size() > limit)
        return refused(regular_file_fault::too_large, too_large());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(regular_file_fault::unreadable, text("файл не удалось открыть: ") + file.errorString());
    // The limit bounds this read too, so a file that grew after the size check can't bring in
    // more.
    const QByteArray read = file.read(limit);
    if (bytes)
        *bytes = read;
    return true;
}

#endif

QString regular_file_log_reason(regular_file_fault kind, const QString &fault)
{
    switch (kind) {
    case regular_file_fault::missing:
        return QStringLiteral("it is missing");
    case regular_file_fault::not_regular:
        return QStringLiteral("it is a device, a FIFO or a folder, not a file");
    case regular_file_fault::too_large:
        return QStringLiteral("it is larger than any such file");
    // An unreadable file has no fixed wording, since its cause differs; the reason recorded at the
    // failure is passed on.
    default:
        return fault;
    }
}

QString regular_file_refusal(regular_file_fault kind, const QString &fault, qint64 limit)
{
    switch (kind) {
    case regular_file_fault::not_regular:
        return text("это не файл, а устройство, канал или папка");
    case regular_file_fault::too_large:
        // Whole-number division rounds down: a limit of 1048576 is shown as 1 МБ and 65536 as 64
        // КБ. A limit under 1024 would come out as 0 and is raised to 1.
        return limit >= 1024 * 1024 ? text("файл больше %1 МБ").arg(limit / (1024 * 1024))
                                    : text("файл больше %1 КБ").arg(qMax<qint64>(1, limit / 1024));
    default:
        return fault;
    }
}
