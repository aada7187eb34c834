#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStorageInfo>
#include <QString>

// A tiny file system of its own mounted on a folder (a tmpfs of a few
// megabytes), so a test can fill a disk to its last bytes. Mounting needs
// root: is_mounted() says whether it could; the folder is unmounted again,
// bringing back what it held, when the object goes.
class SmallFileSystem
{
public:
    SmallFileSystem(const QString &at, int megabytes)
        : point(at)
    {
        QDir().mkpath(at);
        mounted = QProcess::execute(QStringLiteral("mount"),
                                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                     QStringLiteral("size=%1m").arg(megabytes), QStringLiteral("tmpfs"), at})
                  == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {point});
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool is_mounted() const { return mounted; }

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
