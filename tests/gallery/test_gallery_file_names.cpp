// The names the gallery writes pictures under: stored names reduced to a
// plain name inside the chosen folder, a counter instead of overwriting,
// and the suffix rules of the one-picture save.

#include "gallery_file_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestGalleryFileNames : public QObject
{
    Q_OBJECT

private slots:
    void plain_names_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("plain");
        QTest::newRow("ordinary") << "2024-05-02 14-03-07" << "2024-05-02 14-03-07";
        QTest::newRow("russian") << "снимок 1" << "снимок 1";
        // Separators and leading dots disappear but the letters stay, so the folders merge into
        // the name instead of being followed.
        QTest::newRow("parent folder") << "../../etc/passwd" << "etcpasswd";
        // The drive letter goes together with its colon, whereas "c:d" in the next case loses only
        // the colon.
        QTest::newRow("windows path") << "C:\\Windows\\x" << "Windowsx";
        QTest::newRow("forbidden characters") << "a<b>c:d\"e|f?g*h" << "abcdefgh";
        // A name with nothing left after the reduction falls back to "image", as does an empty
        // one.
        QTest::newRow("dots only") << ".." << "image";
        QTest::newRow("empty") << "" << "image";
        QTest::newRow("inner dots kept single") << "a..b" << "a.b";
    }

    void plain_names()
    {
        QFETCH(QString, stored);
        QFETCH(QString, plain);
        QCOMPARE(plain_file_name(stored), plain);
    }

    void unique_path_stays_inside_and_counts_on_clash()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString first = unique_file_path(folder.path(), QStringLiteral("../x"), QStringLiteral(".jpg"));
        QCOMPARE(first, QDir(folder.path()).filePath(QStringLiteral("x.jpg")));
        // The temporary QFile creates an empty file and closes it at the end of the statement. The
        // file's existence is what makes the next request clash.
        QFile(first).open(QIODevice::WriteOnly);
        const QString second = unique_file_path(folder.path(), QStringLiteral("x"), QStringLiteral(".jpg"));
        QCOMPARE(second, QDir(folder.path()).filePath(QStringLiteral("x (1).jpg")));
        QFile(second).open(QIODevice::WriteOnly);
        // With "x.jpg" and "x (1).jpg" both present, the counter has to go on to 2.
        QCOMPARE(unique_file_path(folder.path(), QStringLiteral("x"), QStringLiteral(".jpg")),
                 QDir(folder.path()).filePath(QStringLiteral("x (2).jpg")));
    }

    void one_picture_save_names_data()
    {
        QTest::addColumn<QString>("chosen");
        // The setting decides only when the chosen name has no accepted suffix. Otherwise the
        // suffix wins, as "Report.BMP" with setting 0 shows.
        QTest::addColumn<int>("format"); // 0 JPG, 1 BMP setting
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written_as");
        QTest::newRow("no suffix, JPG") << "/home/u/report" << 0 << "/home/u/report.jpg" << "JPEG";
        QTest::newRow("no suffix, BMP") << "/home/u/report" << 1 << "/home/u/report.bmp" << "BMP";
        QTest::newRow("upper-case BMP kept") << "/home/u/Report.BMP" << 0 << "/home/u/Report.BMP" << "BMP";
        QTest::newRow("upper-case JPG kept") << "/home/u/a.JPG" << 1 << "/home/u/a.JPG" << "JPEG";
        // ".jpeg" does not count as an accepted suffix, so ".jpg" is appended after it rather than
        // replacing it.
        QTest::newRow("jpeg gets a suffix") << "/home/u/a.jpeg" << 0 << "/home/u/a.jpeg.jpg" << "JPEG";
        QTest::newRow("png gets a suffix") << "/home/u/a.png" << 1 << "/home/u/a.png.bmp" << "BMP";
    }

    void one_picture_save_names()
    {
        QFETCH(QString, chosen);
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QString, written_as);
        QCOMPARE(one_picture_save_name(chosen, format), name);
        // The format is taken from the finished name, not from the setting, so the file's content
        // agrees with its suffix.
        QCOMPARE(one_picture_save_format(name), written_as);
    }
};

QTEST_MAIN(TestGalleryFileNames)
#include "test_gallery_file_names.moc"
