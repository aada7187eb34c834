/*
 * File operations for captures, built on POSIX calls where the order of write, flush and rename
 * matters. Writing a file and both ways of marking one deleted finish in sync_folder, since each
 * changes a folder entry. The only state held here is the full_disk switch; everything else is
 * worked out from the path passed in.
 */
#include "capture_file.h"

#include "outbox_fault_points.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace capture_file {

namespace {

// Read by write_durably alone, so marks and removals go on while it is set.
std::atomic<bool> full_disk{false};

// A used-up quota (EDQUOT) is reported like a full disk.
QString reason_of(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QCoreApplication::translate("capture_file", "на диске нет места");
    return QCoreApplication::translate("capture_file", "файл не удалось записать: ") +
           QString::fromLocal8Bit(std::strerror(error));
}

// A new or renamed entry belongs to the folder, and flushing the file itself does not cover it.
bool sync_folder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

void simulate_full_disk(bool full)
{
    full_disk = full;
}

bool remove(const QString &path)
{
    if (outbox_fault_points::at(outbox_fault_points::step::file_remove) == outbox_fault_points::outcome::fail)
        return false;
    // A file that was already gone counts as removed, so a repeated call succeeds.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

QString deleted_path(const QString &path)
{
    return path + QStringLiteral(".deleted");
}

bool mark_deleted(const QString &path, bool recording)
{
    if (recording)
        return put_empty_mark(deleted_path(path));
    // Fails when the picture is not there, and then no mark appears.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(deleted_path(path)).constData()) != 0)
        return false;
    sync_folder(QFileInfo(path).absolutePath());
    return true;
}

bool put_empty_mark(const QString &path)
{
    // Without O_EXCL or O_TRUNC an existing mark is accepted as it is, so marking twice succeeds.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    sync_folder(QFileInfo(path).absolutePath());
    return true;
}

bool is_marked_deleted(const QString &path, bool recording)
{
    // With a.png and a.png.deleted both present, a picture is not marked but a recording is. An
    // empty path would otherwise look for a file named just ".deleted".
    return !path.isEmpty() && (recording || !QFileInfo::exists(path)) && QFileInfo::exists(deleted_path(path));
}

bool write_durably(const QByteArray &data, const QString &path, QString *fault)
{
    const auto fail = [fault](int error) {
        if (fault)
            *fault = reason_of(error);
        return false;
    };
    if (full_disk || outbox_fault_points::at(outbox_fault_points::step::file_write) == outbox_fault_points::outcome::fail)
        return fail(ENOSPC);
    // Beside the target, so the rename stays within one folder; the unique part keeps parallel
    // writes to one path apart.
    const QString temporary = path + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray temporary_name = QFile::encodeName(temporary);
    const int fd = ::open(temporary_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errno);
    const char *at = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A write may take only part: of 10000 bytes with 4096 taken, the next round starts at
        // byte 4096 with 5904 left.
        if (written <= 0) {
            // Saved before close and unlink, which may change errno; a write of 0 bytes sets none,
            // so it counts as a full disk.
            const int error = written < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary_name.constData());
            return fail(error);
        }
        at += written;
        left -= written;
    }
    // The bytes reach the device before the name does.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary_name.constData());
        return fail(error);
    }
    ::close(fd);
    // Replaces a file already at the path in one step; until then the old one stays whole.
    if (::rename(temporary_name.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary_name.constData());
        return fail(error);
    }
    sync_folder(QFileInfo(path).absolutePath());
    return true;
}

} // namespace capture_file
