// Pictures written to disk on a full disk: nothing cut off is left under the
// final name or beside it, and the caller learns why. The full disk is a
// small tmpfs where the suite may mount one, else a file-size limit that
// makes the kernel refuse the write the same way.

#include "picture_file_write.h"
#include "picture_integrity.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// A folder on a 64 KiB file system, or empty when none can be mounted here.
class SmallDisk
{
public:
    SmallDisk()
    {
        if (!dir_.isValid())
            return;
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=64k"), QStringLiteral("tmpfs"), dir_.path()}) == 0)
            mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }
    QString path() const { return mounted_ ? dir_.path() : QString(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Every write of this process beyond `bytes` fails with EFBIG while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = nullptr;
};

} // namespace

class TestPictureFileWrite : public QObject
{
    Q_OBJECT

private slots:
    void whole_pictures_are_written()
    {
        QTemporaryDir dir;
        const QImage picture = noise(200, 100);
        for (const char *format : {"JPEG", "PNG", "BMP"}) {
            const QString path = dir.filePath(QStringLiteral("picture.") + QString::fromLatin1(format).toLower());
            QString fault;
            QVERIFY2(picture_file::write_whole(picture, path, format, 100, &fault), qPrintable(fault));
            QImage back;
            QVERIFY(picture_integrity::read_whole_file(path, &back));
            QCOMPARE(back.size(), picture.size());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }

    void full_disk_leaves_nothing()
    {
        // Large enough that it never fits in 64 KiB, whatever the encoder.
        const QImage picture = noise(400, 300);
        SmallDisk disk;
        QTemporaryDir fallback;
        const QString folder = disk.path().isEmpty() ? fallback.path() : disk.path();
        const QString path = folder + QStringLiteral("/snapshot_backup.jpg");
        QString fault;
        bool written = true;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (disk.path().isEmpty())
                limit = std::make_unique<FileSizeLimit>(32 * 1024);
            written = picture_file::write_whole(picture, path, "JPEG", 100, &fault);
        }
        QVERIFY(!written);
        QVERIFY(fault.contains(QStringLiteral("не полностью")) || fault.contains(QStringLiteral("не удалось")));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void unwritable_folder_is_a_fault()
    {
        QString fault;
        QVERIFY(!picture_file::write_whole(noise(10, 10), QStringLiteral("/nonexistent-folder/x.jpg"), "JPEG", -1, &fault));
        QVERIFY(!fault.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPictureFileWrite)
#include "test_picture_file_write.moc"
