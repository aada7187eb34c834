// Backups earlier versions left in the images folder are taken into the
// outbox once, at the first start with it: what their list names and what
// has their name pattern then, each once (also when a kill or a folder that
// cannot be deleted from leaves the old file behind), BMP data as PNG; later
// "…_backup" files are the doctor's own and stay. The list is read like any
// file from outside: a FIFO or a device it names (or it is) holds up no
// start.

#include "capture_journal.h"
#include "legacy_backups.h"
#include "noise_picture.h"
#include "outbox_fault_points.h"
#include "picture_integrity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

bool write_picture(const QString &path, const char *format, quint32 seed)
{
    return noise(48, 32, seed).save(path, format);
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A journal that cannot be read must not pass for an empty one.
QList<CaptureJournal::entry> entries_of(CaptureJournal &journal)
{
    QList<CaptureJournal::entry> all;
    if (!journal.entries(&all))
        qFatal("the journal could not be read: %s", qUtf8Printable(journal.fault()));
    return all;
}

} // namespace

class TestOutboxLegacy : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<CaptureJournal> journal;
    QString outbox_folder;
    QString images;
    QString register_file;

    int take_in() { return legacy_backups::take_in(*journal, outbox_folder, images, register_file); }

    void write_register(const QList<QPair<QString, QString>> &entries)
    {
        QSettings ini(register_file, QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        int n = 0;
        for (const auto &entry : entries) {
            ini.beginGroup(QStringLiteral("backup%1").arg(++n));
            ini.setValue(QStringLiteral("file_path"), entry.first);
            ini.setValue(QStringLiteral("name"), entry.second);
            ini.setValue(QStringLiteral("date_time"), QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
            ini.setValue(QStringLiteral("serie_id"), 4);
            ini.setValue(QStringLiteral("doctor_id"), 2);
            ini.setValue(QStringLiteral("doctor_src"), 0);
            ini.setValue(QStringLiteral("description"), QStringLiteral("камера"));
            ini.endGroup();
        }
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
    }

private slots:
    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        outbox_folder = root->filePath(QStringLiteral("outbox"));
        images = root->filePath(QStringLiteral("images"));
        register_file = legacy_backups::register_path(root->path());
        QVERIFY(QDir().mkpath(outbox_folder));
        QVERIFY(QDir().mkpath(images));
        journal = std::make_unique<CaptureJournal>(outbox_folder);
        QVERIFY(journal->is_open());
    }

    void cleanup()
    {
        outbox_fault_points::set_hook({});
        journal.reset();
        root.reset();
    }

    // The first intake takes what the list names and the old pattern's
    // files, with what the list says, BMP as PNG; the list goes. A doctor's
    // "…_backup.jpg" saved later stays where it is at every later start.
    void first_intake_takes_backups_and_later_ones_are_the_doctors()
    {
        const QString listed = QDir(images).filePath(QStringLiteral("2026-12-01 09-30-00_123_backup.jpg"));
        const QString listed_bmp = QDir(images).filePath(QStringLiteral("2026-12-01 09-31-00_456_backup.bmp"));
        const QString unlisted = QDir(images).filePath(QStringLiteral("2026-12-01 09-32-00_789_backup (2).bmp"));
        QVERIFY(write_picture(listed, "JPEG", 1));
        QVERIFY(write_picture(listed_bmp, "BMP", 2));
        QVERIFY(write_picture(unlisted, "BMP", 3));
        write_register({{listed, QStringLiteral("2026-12-01 09-30-00_123")},
                        {listed_bmp, QStringLiteral("2026-12-01 09-31-00_456")}});

        QCOMPARE(take_in(), 3);
        QVERIFY(!QFile::exists(listed));
        QVERIFY(!QFile::exists(listed_bmp));
        QVERIFY(!QFile::exists(unlisted));
        QVERIFY(!QFile::exists(register_file));
        const QList<CaptureJournal::entry> entries = entries_of(*journal);
        QCOMPARE(entries.size(), 3);
        for (const CaptureJournal::entry &entry : entries) {
            QCOMPARE(entry.state, int(CaptureJournal::waiting));
            const QByteArray data = read_all(entry.row.file_path);
            QVERIFY2(picture_integrity::structure_fault(data).isEmpty(), qPrintable(entry.row.file_path));
            const QByteArray format = picture_integrity::format_of(data);
            if (entry.row.name.contains(QStringLiteral("09-30-00"))) {
                QCOMPARE(format, QByteArray("jpeg"));
                QCOMPARE(entry.row.format, QStringLiteral("JPEG"));
            } else {
                // BMP data: stored as PNG, parted as BMP.
                QCOMPARE(format, QByteArray("png"));
                QCOMPARE(entry.row.format, QStringLiteral("BMP"));
                QVERIFY(entry.row.file_path.endsWith(QStringLiteral(".png")));
            }
            if (entry.row.name.contains(QStringLiteral("09-31-00"))) {
                QCOMPARE(entry.row.serie_id, 4);
                QCOMPARE(entry.row.doctor_id, 2);
                QCOMPARE(entry.row.description, QStringLiteral("камера"));
            }
        }

        // The doctor's disk copies, named as the doctor likes.
        const QString doctors = QDir(images).filePath(QStringLiteral("patient ivanova_backup.jpg"));
        const QString doctors_bmp = QDir(images).filePath(QStringLiteral("x_backup.bmp"));
        QVERIFY(write_picture(doctors, "JPEG", 4));
        QVERIFY(write_picture(doctors_bmp, "BMP", 5));
        for (int start = 0; start < 2; ++start) {
            journal.reset();
            journal = std::make_unique<CaptureJournal>(outbox_folder);
            QCOMPARE(take_in(), 0);
            QVERIFY(QFile::exists(doctors));
            QVERIFY(QFile::exists(doctors_bmp));
            QCOMPARE(entries_of(*journal).size(), 3);
        }
    }

    // A station without backups marks the intake done at its first start:
    // the doctor's "x_backup.jpg" saved afterwards is never taken.
    void station_without_backups_leaves_a_later_backup_name_alone()
    {
        QCOMPARE(take_in(), 0);
        const QString doctors = QDir(images).filePath(QStringLiteral("x_backup.jpg"));
        QVERIFY(write_picture(doctors, "JPEG", 6));
        QCOMPARE(take_in(), 0);
        QVERIFY(QFile::exists(doctors));
        QVERIFY(entries_of(*journal).isEmpty());
    }

    // The old file outlives its intake (a folder it cannot delete from, or
    // a kill between the journal's commit and the removal, before the
    // mark): taken again, it is the same capture, never a second one.
    void backup_whose_old_file_survives_is_taken_in_once()
    {
        const QString old_file = QDir(images).filePath(QStringLiteral("2026-12-01 10-00-00_001_backup.jpg"));
        QVERIFY(write_picture(old_file, "JPEG", 7));
        outbox_fault_points::set_hook([](outbox_fault_points::step s) {
            return s == outbox_fault_points::step::file_remove ? outbox_fault_points::outcome::fail
                                                                : outbox_fault_points::outcome::go_on;
        });
        QCOMPARE(take_in(), 1);
        QVERIFY(QFile::exists(old_file));
        const QList<CaptureJournal::entry> first = entries_of(*journal);
        QCOMPARE(first.size(), 1);
        // The next start: the mark holds.
        QCOMPARE(take_in(), 0);
        QCOMPARE(entries_of(*journal).size(), 1);

        // A kill before the mark: the intake runs again and finds its capture.
        QVERIFY(QFile::remove(legacy_backups::done_mark_path(outbox_folder)));
        outbox_fault_points::set_hook({});
        QCOMPARE(take_in(), 0);
        QCOMPARE(entries_of(*journal).size(), 1);
        QVERIFY(!QFile::exists(old_file));

        // Stored and settled before the kill: taken again under the same
        // id, which the idempotent store finds.
        QVERIFY(write_picture(old_file, "JPEG", 7));
        QVERIFY(journal->remove(first.first().row.capture_id));
        QVERIFY(QFile::remove(legacy_backups::done_mark_path(outbox_folder)));
        QCOMPARE(take_in(), 1);
        const QList<CaptureJournal::entry> again = entries_of(*journal);
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().row.capture_id, first.first().row.capture_id);
    }

    // The list, or what it names, is a FIFO or a device: nothing waits for a
    // writer, nothing reads past a bound; the start goes on.
    void list_naming_a_fifo_or_a_device_holds_up_no_start_data()
    {
        QTest::addColumn<bool>("list_itself");
        QTest::addColumn<QString>("special");
        QTest::newRow("list names a FIFO") << false << QStringLiteral("fifo");
        QTest::newRow("list names /dev/zero") << false << QStringLiteral("/dev/zero");
        QTest::newRow("list is a FIFO") << true << QStringLiteral("fifo");
        QTest::newRow("list is /dev/zero") << true << QStringLiteral("/dev/zero");
    }

    void list_naming_a_fifo_or_a_device_holds_up_no_start()
    {
        QFETCH(bool, list_itself);
        QFETCH(QString, special);
        QString path = special;
        if (special == QLatin1String("fifo")) {
            path = root->filePath(QStringLiteral("fifo_backup.jpg"));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        const QString good = QDir(images).filePath(QStringLiteral("2026-12-01 11-00-00_002_backup.jpg"));
        QVERIFY(write_picture(good, "JPEG", 8));
        if (list_itself)
            QVERIFY(QFile::link(path, register_file));
        else
            write_register({{path, QStringLiteral("special")}, {good, QStringLiteral("good")}});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(take_in(), 1);
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFile::exists(good));
        QCOMPARE(entries_of(*journal).size(), 1);
        QVERIFY(QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestOutboxLegacy)
#include "test_outbox_legacy.moc"
