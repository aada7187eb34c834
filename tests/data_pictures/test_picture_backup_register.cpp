// The register of the pictures waiting on disk: every write checked (a
// register that cannot be written says so), a "…_backup" file without an
// entry taken in with its capture time from its name, a backup the doctor
// deleted gone with its entry (and nothing else touched), a refused one set
// aside beside the backups without overwriting an older one; a study's copy
// of a backup follows it once it is stored.

#include "data_preview_item.h"
#include "globals.h"
#include "picture_backup.h"
#include "picture_backup_register.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QtTest>

namespace {

QString touch(const QString &name)
{
    const QString path = QDir(images_path).absoluteFilePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("picture");
    return path;
}

picture_backup backup_at(const QString &path, const QString &name)
{
    picture_backup backup;
    backup.file_path = path;
    backup.name = name;
    backup.date_time = QDateTime::currentDateTime();
    return backup;
}

} // namespace

class TestPictureBackupRegister : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(ensure_data_folders());
        QDir(images_path).removeRecursively();
        QVERIFY(QDir().mkpath(images_path));
        QFile::remove(picture_backup_register::file_path());
        QDir(picture_backup_register::file_path()).removeRecursively();
    }

    void files_without_an_entry_are_taken_in()
    {
        const QString kept = touch(QStringLiteral("2026-03-04 05-06-07_089_backup.jpg"));
        const QString second = touch(QStringLiteral("2026-03-04 05-06-07_089_backup (1).bmp"));
        const QString other_name = touch(QStringLiteral("from a file_backup.jpg"));
        touch(QStringLiteral("2026-03-04 05-06-07_089.jpg")); // a copy, no backup
        touch(QStringLiteral("notes_backup.txt"));
        const QString registered_already = touch(QStringLiteral("2026-01-01 00-00-00_000_backup.jpg"));
        QVERIFY(picture_backup_register::add(backup_at(registered_already, QStringLiteral("named by the window")), nullptr));

        QCOMPARE(picture_backup_register::take_in_unregistered(images_path), 3);
        QCOMPARE(picture_backup_register::take_in_unregistered(images_path), 0);
        QHash<QString, picture_backup> by_path;
        for (const picture_backup &backup : picture_backup_register::waiting())
            by_path.insert(backup.file_path, backup);
        QCOMPARE(by_path.size(), 4);
        QCOMPARE(by_path.value(kept).name, QStringLiteral("2026-03-04 05-06-07_089"));
        QCOMPARE(by_path.value(kept).date_time, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
        QCOMPARE(by_path.value(second).name, QStringLiteral("2026-03-04 05-06-07_089"));
        QCOMPARE(by_path.value(other_name).name, QStringLiteral("from a file"));
        QCOMPARE(by_path.value(other_name).date_time, QFileInfo(other_name).lastModified());
        QCOMPARE(by_path.value(registered_already).name, QStringLiteral("named by the window"));
    }

    void a_register_that_cannot_be_written_says_so()
    {
        // Where the register file should be there is a folder.
        QVERIFY(QDir().mkpath(picture_backup_register::file_path()));
        QString fault;
        QVERIFY(!picture_backup_register::add(backup_at(touch(QStringLiteral("a_backup.jpg")), QStringLiteral("a")),
                                              &fault));
        QVERIFY2(fault.contains(QStringLiteral("picture_backups.ini")), qPrintable(fault));
    }

    void a_deleted_backup_goes_with_its_entry()
    {
        const QString path = touch(QStringLiteral("b_backup.jpg"));
        QVERIFY(picture_backup_register::add(backup_at(path, QStringLiteral("b")), nullptr));
        // The doctor's own file, no backup: never touched.
        const QString own = touch(QStringLiteral("own.jpg"));
        QVERIFY(!picture_backup_register::discard(own));
        QVERIFY(QFileInfo::exists(own));
        QVERIFY(picture_backup_register::discard(path));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!picture_backup_register::contains(path));
        QVERIFY(picture_backup_register::waiting().isEmpty());
        // And it is not taken in again.
        QCOMPARE(picture_backup_register::take_in_unregistered(images_path), 0);
    }

    void a_refused_backup_is_set_aside()
    {
        const QString first = touch(QStringLiteral("c_backup.jpg"));
        QVERIFY(picture_backup_register::add(backup_at(first, QStringLiteral("c")), nullptr));
        const QString moved = picture_backup_register::set_aside_refused(first);
        QCOMPARE(moved, QDir(picture_backup_register::refused_folder()).filePath(QStringLiteral("c_backup.jpg")));
        QVERIFY(QFileInfo::exists(moved));
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(picture_backup_register::waiting().isEmpty());
        // A second of the same name keeps the first.
        const QString again = touch(QStringLiteral("c_backup.jpg"));
        QVERIFY(picture_backup_register::add(backup_at(again, QStringLiteral("c")), nullptr));
        const QString moved_again = picture_backup_register::set_aside_refused(again);
        QVERIFY(!moved_again.isEmpty());
        QVERIFY(moved_again != moved);
        QVERIFY(QFileInfo::exists(moved));
        QVERIFY(QFileInfo::exists(moved_again));
        // Set aside, it is no longer offered nor taken in.
        QCOMPARE(picture_backup_register::take_in_unregistered(images_path), 0);
    }

    // A study window's copy of a backup entry follows the backup once it is
    // stored: its save reads the stored row, not the removed file. An
    // imported file and a backup not stored yet stay as they are.
    void copies_of_a_stored_backup_follow_it()
    {
        QStandardItemModel study;
        auto *copy = new DataPreviewItem(QStringLiteral("x"), QDateTime::currentDateTime(), media_picture, true);
        copy->file_path = images_path + QStringLiteral("/x_backup.jpg");
        auto *serie = new DataPreviewItem(QStringLiteral("serie_y"), QDateTime::currentDateTime(), media_serie, true);
        auto *in_serie = new DataPreviewItem(QStringLiteral("y"), QDateTime::currentDateTime(), media_picture, true);
        in_serie->file_path = images_path + QStringLiteral("/y_backup.jpg");
        serie->appendRow(in_serie);
        auto *waiting = new DataPreviewItem(QStringLiteral("z"), QDateTime::currentDateTime(), media_picture, true);
        waiting->file_path = images_path + QStringLiteral("/z_backup.jpg");
        auto *imported = new DataPreviewItem(QStringLiteral("Loaded from file"), QDateTime::currentDateTime(),
                                             media_picture, true);
        imported->file_path = QStringLiteral("/home/doctor/own.jpg");
        study.appendRow(copy);
        study.appendRow(serie);
        study.appendRow(waiting);
        study.appendRow(imported);

        picture_backup_register::note_stored(copy->file_path, 41, 2);
        picture_backup_register::note_stored(in_serie->file_path, 42, 2);
        QCOMPARE(picture_backup_register::follow_stored(study.invisibleRootItem()), 2);
        QVERIFY(copy->stored_in_db);
        QCOMPARE(copy->id, 41);
        QCOMPARE(copy->src, 2);
        QVERIFY(copy->file_path.isEmpty());
        QVERIFY(copy->is_new); // still the study's own copy to be made
        QVERIFY(in_serie->stored_in_db);
        QCOMPARE(in_serie->id, 42);
        QVERIFY(!waiting->stored_in_db);
        QVERIFY(!waiting->file_path.isEmpty());
        QVERIFY(!imported->stored_in_db);
        QCOMPARE(imported->file_path, QStringLiteral("/home/doctor/own.jpg"));
    }
};

QTEST_GUILESS_MAIN(TestPictureBackupRegister)
#include "test_picture_backup_register.moc"
