/*
 * Checks the way from the text of a mount table to the signals of MountTableWatcher.
 * parse_mount_table splits the text into entries, is_removable_mount judges an entry with the help
 * of a sysfs folder, and the watcher compares each reading with the one before and reports the
 * difference. The tests replace both sources by files in a temporary folder: they rewrite the
 * table, then either call check_now() or let the timer run. The table must change after start(),
 * since what is found there at the start counts as already known.
 */
#include "mount_table.h"
#include "mount_table_watcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Five entries, none of them a removable volume. The parser test relies on the count, as its own
// entries start at index 5.
const QByteArray system_mounts =
    "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
    "/dev/sda2 / ext4 rw,relatime,errors=remount-ro 0 0\n"
    "/dev/sda1 /boot/efi vfat rw,relatime,fmask=0077 0 0\n"
    "tmpfs /run tmpfs rw,nosuid,nodev,size=1628420k,mode=755 0 0\n";

// The partition sdb1 also exists in the sysfs folder built below, on a disk marked removable.
const QByteArray stick = "/dev/sdb1 /media/doctor/STICK vfat rw,nosuid,nodev,relatime,uid=1000 0 0\n";
// The sysfs folder knows no sdc, so this volume is recognised by its place under /media alone.
const QByteArray card = "/dev/sdc1 /media/doctor/CARD exfat rw,nosuid,nodev,relatime,uid=1000 0 0\n";

// The old content is replaced as a whole, and the file is closed on return, so the caller's next
// check reads the complete new text. A failing QVERIFY here leaves only this helper; the calling
// test runs on, already marked as failed.
void write_file(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A sysfs folder with disks sda (fixed), sdb (removable, partition sdb1
// reached through class/block as in the kernel) and mmcblk0 (removable).
void make_sysfs(const QString &root)
{
    write_file(root + "/block/sda/removable", "0\n");
    write_file(root + "/block/sda/sda2/partition", "2\n");
    write_file(root + "/block/sdb/removable", "1\n");
    write_file(root + "/block/sdb/sdb1/partition", "1\n");
    write_file(root + "/block/mmcblk0/removable", "1\n");
    // The links lead from a partition name to its folder inside the disk's folder:
    // class/block/sdb1 points to block/sdb/sdb1, and the "removable" file lies one level above
    // that. The disk mmcblk0 gets no link and is present under block only.
    QDir().mkpath(root + "/class/block");
    QVERIFY(QFile::link(root + "/block/sda/sda2", root + "/class/block/sda2"));
    QVERIFY(QFile::link(root + "/block/sdb/sdb1", root + "/class/block/sdb1"));
}

} // namespace

class TestVolumeWatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void parses_the_mount_table();
    void judges_removable_volumes_data();
    void judges_removable_volumes();
    void sees_a_mount_and_an_unmount_on_its_timer();
    void volumes_present_at_start_are_not_announced();
    void two_volumes_at_once_give_two_signals();
    void another_device_on_the_same_path_is_a_removal_and_a_mount();
    void unreadable_table_keeps_the_known_volumes();
    void stopped_watcher_stays_quiet();
    void real_interval_and_table();

private:
    QTemporaryDir dir_;
    QString mounts_;
    QString sysfs_;
};

// Qt Test calls this before each test function and each data row. The table is reset every time,
// while the sysfs folder is built once, because creating a link fails if it already exists.
void TestVolumeWatcher::init()
{
    mounts_ = dir_.filePath(QStringLiteral("mounts"));
    sysfs_ = dir_.filePath(QStringLiteral("sys"));
    if (!QFileInfo::exists(sysfs_))
        make_sysfs(sysfs_);
    write_file(mounts_, system_mounts);
}

void TestVolumeWatcher::parses_the_mount_table()
{
    const QList<MountEntry> entries = parse_mount_table(
        system_mounts + "/dev/sdb1 /media/doctor/MY\\040STICK vfat rw 0 0\n"
                        "/dev/sdd1 /media/doctor/back\\134slash\\011tab vfat rw 0 0\n"
                        "broken-line\n"
                        "\n"
                        "/dev/sde1 /media/doctor/short\\04 vfat rw 0 0\n");
    // Five system entries and three of the added lines; the broken line and the empty one are
    // dropped without disturbing what follows.
    QCOMPARE(entries.size(), 8);
    QCOMPARE(entries[2].device, QStringLiteral("/dev/sda2"));
    QCOMPARE(entries[2].mount_path, QStringLiteral("/"));
    QCOMPARE(entries[2].fs_type, QStringLiteral("ext4"));
    QCOMPARE(entries[5].mount_path, QStringLiteral("/media/doctor/MY STICK"));
    // The table writes special characters as a backslash and three octal digits: 040 is 32, a
    // space, 134 is 92, the backslash, and 011 is 9, a tab.
    QCOMPARE(entries[6].mount_path, QStringLiteral("/media/doctor/back\\slash\ttab"));
    QCOMPARE(entries[7].mount_path, QStringLiteral("/media/doctor/short\\04"));   // not an escape: kept
}

void TestVolumeWatcher::judges_removable_volumes_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("removable");
    QTest::newRow("automounted stick") << "/dev/sdb1" << "/media/doctor/STICK" << true;
    // The sysfs folder has no sdx, so the path under /run/media is enough.
    QTest::newRow("automounted under /run/media") << "/dev/sdx1" << "/run/media/doctor/CARD" << true;
    QTest::newRow("root disk") << "/dev/sda2" << "/" << false;
    // Here the path says nothing, and the removable mark of the disk sdb decides.
    QTest::newRow("removable partition elsewhere") << "/dev/sdb1" << "/mnt/stick" << true;
    QTest::newRow("removable whole disk") << "/dev/mmcblk0" << "/mnt/card" << true;
    QTest::newRow("unknown device") << "/dev/loop3" << "/snap/core/1" << false;
    QTest::newRow("mapper device") << "/dev/mapper/root" << "/srv" << false;
    QTest::newRow("pseudo file system") << "proc" << "/proc" << false;
    // Only folders below /media count, not /media itself.
    QTest::newRow("the media folder itself") << "tmpfs" << "/media" << false;
    // The comparison must include the slash after "/media", or this path would match as well.
    QTest::newRow("look-alike folder") << "/dev/sda2" << "/mediastore" << false;
}

void TestVolumeWatcher::judges_removable_volumes()
{
    QFETCH(QString, device);
    QFETCH(QString, path);
    QFETCH(bool, removable);
    // The file system type is vfat for each row, even for proc, so the result rests on device and
    // path.
    QCOMPARE(is_removable_mount({device, path, QStringLiteral("vfat")}, sysfs_), removable);
}

void TestVolumeWatcher::sees_a_mount_and_an_unmount_on_its_timer()
{
    MountTableWatcher watcher(mounts_, sysfs_);
    watcher.set_interval(20);
    QCOMPARE(watcher.interval(), 20);
    QSignalSpy mounted(&watcher, &VolumeWatcher::volume_mounted);
    QSignalSpy removed(&watcher, &VolumeWatcher::volume_removed);
    watcher.start();
    QVERIFY(watcher.is_active());

    write_file(mounts_, system_mounts + stick);
    // wait() runs the event loop, which the timer needs, and returns as soon as the signal
    // arrives; the 5000 ms are only an upper limit for slow machines.
    QVERIFY(mounted.wait(5000));
    QCOMPARE(mounted.size(), 1);
    QCOMPARE(mounted.first().first().toString(), QStringLiteral("/media/doctor/STICK"));
    QCOMPARE(watcher.removable_mounts(), QSet<QString>{QStringLiteral("/media/doctor/STICK")});

    write_file(mounts_, system_mounts);
    QVERIFY(removed.wait(5000));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().first().toString(), QStringLiteral("/media/doctor/STICK"));
    // The unmount must not bring another mount signal.
    QCOMPARE(mounted.size(), 1);
    QVERIFY(watcher.removable_mounts().isEmpty());
}

void TestVolumeWatcher::volumes_present_at_start_are_not_announced()
{
    write_file(mounts_, system_mounts + stick);
    MountTableWatcher watcher(mounts_, sysfs_);
    QSignalSpy mounted(&watcher, &VolumeWatcher::volume_mounted);
    QSignalSpy removed(&watcher, &VolumeWatcher::volume_removed);
    watcher.start();
    watcher.check_now();
    QCOMPARE(watcher.removable_mounts(), QSet<QString>{QStringLiteral("/media/doctor/STICK")});
    QCOMPARE(mounted.size(), 0);

    // A fixed disk mounted later is no removable volume.
    write_file(mounts_, system_mounts + stick + "/dev/sda3 /home ext4 rw 0 0\n");
    watcher.check_now();
    QCOMPARE(mounted.size(), 0);
    QCOMPARE(removed.size(), 0);
}

void TestVolumeWatcher::two_volumes_at_once_give_two_signals()
{
    // A card reader brings two volumes in one go and takes them away again.
    MountTableWatcher watcher(mounts_, sysfs_);
    QSignalSpy mounted(&watcher, &VolumeWatcher::volume_mounted);
    QSignalSpy removed(&watcher, &VolumeWatcher::volume_removed);
    watcher.start();
    write_file(mounts_, system_mounts + stick + card);
    watcher.check_now();
    QCOMPARE(mounted.size(), 2);
    // CARD is reported first although the table lists it after STICK, so the order of the signals
    // does not follow the table.
    QCOMPARE(mounted[0].first().toString(), QStringLiteral("/media/doctor/CARD"));
    QCOMPARE(mounted[1].first().toString(), QStringLiteral("/media/doctor/STICK"));
    // A second look at an unchanged table must stay silent.
    watcher.check_now();
    QCOMPARE(mounted.size(), 2);

    write_file(mounts_, system_mounts + stick);
    watcher.check_now();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0].first().toString(), QStringLiteral("/media/doctor/CARD"));
    write_file(mounts_, system_mounts);
    watcher.check_now();
    QCOMPARE(removed.size(), 2);
    QCOMPARE(mounted.size(), 2);
}

// The path stays the same while the device changes from sdb1 to sdd1. Comparing paths alone would
// miss the exchange, so the watcher has to remember the device as well.
void TestVolumeWatcher::another_device_on_the_same_path_is_a_removal_and_a_mount()
{
    write_file(mounts_, system_mounts + stick);
    MountTableWatcher watcher(mounts_, sysfs_);
    QSignalSpy mounted(&watcher, &VolumeWatcher::volume_mounted);
    QSignalSpy removed(&watcher, &VolumeWatcher::volume_removed);
    watcher.start();
    write_file(mounts_, system_mounts + "/dev/sdd1 /media/doctor/STICK vfat rw 0 0\n");
    watcher.check_now();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(mounted.size(), 1);
    QCOMPARE(mounted[0].first().toString(), QStringLiteral("/media/doctor/STICK"));
}

void TestVolumeWatcher::unreadable_table_keeps_the_known_volumes()
{
    write_file(mounts_, system_mounts + stick);
    MountTableWatcher watcher(mounts_, sysfs_);
    QSignalSpy mounted(&watcher, &VolumeWatcher::volume_mounted);
    QSignalSpy removed(&watcher, &VolumeWatcher::volume_removed);
    watcher.start();
    // A failed reading must not be taken for an empty table. Otherwise the stick would be reported
    // as removed now and as mounted again once the file is back.
    QVERIFY(QFile::remove(mounts_));
    watcher.check_now();
    QCOMPARE(removed.size(), 0);
    QCOMPARE(watcher.removable_mounts().size(), 1);
    write_file(mounts_, system_mounts + stick);
    watcher.check_now();
    QCOMPARE(mounted.size(), 0);
    QCOMPARE(removed.size(), 0);

    // A watcher started while the table cannot be read starts from nothing
    // and announces what it finds later.
    const QString missing = dir_.filePath(QStringLiteral("no-such-mounts"));
    MountTableWatcher late(missing, sysfs_);
    QSignalSpy late_mounted(&late, &VolumeWatcher::volume_mounted);
    late.start();
    write_file(missing, system_mounts + card);
    late.check_now();
    QCOMPARE(late_mounted.size(), 1);
}

void TestVolumeWatcher::stopped_watcher_stays_quiet()
{
    MountTableWatcher watcher(mounts_, sysfs_);
    watcher.set_interval(10);
    QSignalSpy mounted(&watcher, &VolumeWatcher::volume_mounted);
    watcher.start();
    watcher.stop();
    QVERIFY(!watcher.is_active());
    write_file(mounts_, system_mounts + stick);
    // Ten times the interval, so a timer still running would have noticed the stick.
    QTest::qWait(100);
    QCOMPARE(mounted.size(), 0);
    // An interval of 0 would make a Qt timer fire on every pass of the event loop, so the watcher
    // raises it to at least 1 ms.
    watcher.set_interval(0);
    QVERIFY(watcher.interval() >= 1);
}

void TestVolumeWatcher::real_interval_and_table()
{
    QCOMPARE(MountTableWatcher::default_interval_ms, 1000);
    // Without arguments the watcher uses the system's own table and sysfs. Whatever is mounted on
    // this machine is known from start(), so a check right after it finds no difference.
    MountTableWatcher watcher;
    QCOMPARE(watcher.interval(), 1000);
    QSignalSpy mounted(&watcher, &VolumeWatcher::volume_mounted);
    QSignalSpy removed(&watcher, &VolumeWatcher::volume_removed);
    watcher.start();
    QVERIFY(watcher.is_active());
    watcher.check_now();
    QCOMPARE(mounted.size() + removed.size(), 0);
}

// The core application made here supplies the event loop for the timer and the waiting spies; no
// display is needed.
QTEST_GUILESS_MAIN(TestVolumeWatcher)
#include "test_volume_watcher.moc"
