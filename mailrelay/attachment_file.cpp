/*
 * Turns a path into an open, read-only QFile after judging both the name and what the descriptor
 * refers to. The steps run in the order name check, open, file type, resolved location, and a
 * failure at one of them yields a null pointer. Without folders the two location checks are
 * skipped and the regular-file test still applies.
 */
#include "attachment_file.h"

#include "attachment_folders.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the descriptor really leads, every link resolved: the kernel's own
// record of the opened file.
QString real_path_of(int descriptor)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    // readlink adds no terminating zero and cuts a long target without an error, so a result that
    // fills the buffer counts as possibly cut and is refused.
    const ssize_t n = ::readlink(link.constData(), target.data(), static_cast<size_t>(target.size()));
    if (n <= 0 || n >= target.size())
        return QString();
    target.truncate(static_cast<int>(n));
    return QFile::decodeName(target);
}

} // namespace

std::unique_ptr<QFile> attachment_file::open(const QString& path, const AttachmentFolders* folders, QString* why)
{
    auto refuse = [&](const QString& reason) {
        if (why)
            *why = reason;
        return std::unique_ptr<QFile>();
    };
    // A name outside the folders is refused before anything is opened: an
    // open alone may act on a device.
    if (folders && !folders->permits(path, why))
        return nullptr;
    const QByteArray name = QFile::encodeName(QDir::current().absoluteFilePath(path));
    int descriptor;
    do {
        descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        // errno is saved first because the calls that build the message may overwrite it.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return refuse(QStringLiteral("файл не найден"));
        return refuse(QStringLiteral("нельзя открыть: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    auto file = std::make_unique<QFile>();
    // AutoCloseHandle gives the descriptor to the QFile, so the later refusals close it simply by
    // dropping `file`.
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return refuse(QStringLiteral("нельзя открыть: %1").arg(file->errorString()));
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return refuse(QStringLiteral("не обычный файл"));
    if (folders) {
        const QString real = real_path_of(descriptor);
        if (real.isEmpty())
            return refuse(QStringLiteral("нельзя узнать, где лежит файл"));
        if (!folders->holds(real, why))
            return nullptr;
    }
    return file;
}
