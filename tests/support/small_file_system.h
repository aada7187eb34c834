#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStorageInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace small_file_system_detail {

inline QString error_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The program's own mount namespace, made before main() starts any thread:
// unshare() moves only the calling thread, and every thread the program
// starts later inherits the namespace of the thread that starts it. Private
// propagation keeps what is mounted here out of the machine's mounts even
// where / is a shared mount, and a mount left behind by a crash goes with
// the process. Needs root; without it nothing is mounted at all.
struct PrivateMounts
{
    QString failure;

    PrivateMounts()
    {
        if (unshare(CLONE_NEWNS) != 0)
            failure = QStringLiteral("no mount namespace of its own (needs root): ") + error_text(errno);
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            failure = QStringLiteral("the mounts could not be made private: ") + error_text(errno);
    }
};

inline const PrivateMounts private_mounts;

} // namespace small_file_system_detail

// A tiny file system of its own mounted on a folder (a tmpfs of a few
// megabytes), so a test can fill a disk to its last bytes. It is mounted in
// the test program's private mount namespace only, so neither the machine
// nor another test sees it. Mounting needs root: is_mounted() says whether
// it could, and why_not_mounted() why not; the folder is unmounted again,
// bringing back what it held, when the object goes.
class SmallFileSystem
{
public:
    SmallFileSystem(const QString &at, int megabytes)
        : point(at)
    {
        QDir().mkpath(at);
        reason = small_file_system_detail::private_mounts.failure;
        if (!reason.isEmpty())
            return;
        const QByteArray options = QByteArrayLiteral("size=") + QByteArray::number(megabytes) + 'm';
        mounted = mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData())
                  == 0;
        if (!mounted) {
            const int error = errno;
            reason = QStringLiteral("no tmpfs could be mounted on %1: %2")
                         .arg(at, small_file_system_detail::error_text(error));
        }
    }
    ~SmallFileSystem()
    {
        // A file the code under test still holds open keeps the mount busy:
        // it is then detached, and goes when the last file is closed.
        if (mounted && umount2(QFile::encodeName(point).constData(), 0) != 0)
            umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool is_mounted() const { return mounted; }
    QString why_not_mounted() const { return reason; }

    // Writes a filler file until about left bytes are free.
    bool fill(qint64 left)
    {
        QFile filler(QDir(point).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::Append))
            return false;
        const QByteArray block(64 * 1024, 'x');
        QStorageInfo storage(point);
        for (storage.refresh(); storage.bytesAvailable() > left + block.size(); storage.refresh()) {
            if (filler.write(block) != block.size() || !filler.flush())
                return false;
        }
        return true;
    }

private:
    QString point;
    QString reason;
    bool mounted = false;
};

// A picture of noise, different for each seed: an encoder cannot shrink it,
// so a video of such frames grows quickly.
inline QImage noise_picture(int width, int height, int seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 value = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            value = value * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (value >> 8);
        }
    }
    return picture;
}
