// The bounded read of a file that must be a regular one: the reason it
// gives for a refusal fits any file the program reads (a device list, a
// template, a register), and only the reader of pictures speaks of a picture.

#include "bounded_picture_reader.h"
#include "regular_file_read.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Each row creates one path that must be refused and gives it to both readers, so a change in the
// wording of either shows up beside the other.
class TestRegularFileRead : public QObject
{
    Q_OBJECT

private slots:
    void refusal_is_said_in_the_readers_words_data()
    {
        QTest::addColumn<QString>("made");
        // The fault kind travels as an int because the enum is not declared to Qt's meta-type
        // system here, which a test column needs.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("generic");
        QTest::addColumn<QString>("picture");
        const QString not_regular = QStringLiteral("это не обычный файл, а устройство, канал или папка");
        const QString not_picture = QStringLiteral("это не файл изображения, а устройство, канал или папка");
        QTest::newRow("FIFO") << "fifo" << int(regular_file_fault::not_regular) << not_regular << not_picture;
        QTest::newRow("link to /dev/zero")
            << "device" << int(regular_file_fault::not_regular) << not_regular << not_picture;
        QTest::newRow("folder") << "folder" << int(regular_file_fault::not_regular) << not_regular << not_picture;
        QTest::newRow("larger than the bound")
            << "large" << int(regular_file_fault::too_large) << QStringLiteral("файл слишком велик")
            << QStringLiteral("файл слишком велик для изображения");
    }

    void refusal_is_said_in_the_readers_words()
    {
        QFETCH(QString, made);
        QFETCH(int, kind);
        QFETCH(QString, generic);
        QFETCH(QString, picture);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Both readers get this same path, so any difference between their reasons comes from the
        // reader and not from the file.
        const QString path = folder.filePath(QStringLiteral("ad.txt"));
        if (made == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (made == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        if (made == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        // 100 bytes stand against a limit of 10. The file closes at the end of this block, so all
        // of them are on disk before the readers look.
        if (made == QLatin1String("large")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(100, 'x')), qint64(100));
        }
        const qint64 limit = 10;

        // Starting with old content shows that a refused read empties the buffer and does not
        // leave stale bytes to the caller.
        QByteArray bytes("old");
        QString fault;
        // Starts as none, which no row expects, so the comparison passes only if the reader sets
        // the kind.
        regular_file_fault found = regular_file_fault::none;
        QVERIFY(!read_regular_file(path, limit, &bytes, &fault, &found));
        QCOMPARE(int(found), kind);
        QCOMPARE(fault, generic);
        QVERIFY(bytes.isEmpty());

        QString picture_fault;
        // The kind of fault is not asked for here: what counts is the text, which for a file too
        // large must mention the picture.
        QVERIFY(!read_picture_file(path, limit, &bytes, &picture_fault));
        QCOMPARE(picture_fault, picture);
    }
};

QTEST_MAIN(TestRegularFileRead)
#include "test_regular_file_read.moc"
