// How an encoded picture is cut into the parts of its row.

#include "picture_parts.h"

#include <QtTest>

// Each test function runs once for every row of the function named like it with "_data" behind, so
// a new limit or format needs just another row there.
class TestPictureParts : public QObject
{
    Q_OBJECT

private slots:
    // MB means 1,000,000 bytes here. PNG goes from 1 part to 2 at 2,000,000 bytes, to 4 at
    // 4,000,000 and to 32 at 30,000,000. The other formats stay whole up to 14,999,999 bytes and
    // reach 4 parts at 30,000,000.
    void count_by_format_and_size_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("parts");
        QTest::newRow("png small") << "PNG" << qint64(1) << 1;
        QTest::newRow("png just below 2 MB") << "PNG" << qint64(1999999) << 1;
        QTest::newRow("png 2 MB") << "PNG" << qint64(2000000) << 2;
        QTest::newRow("png below 4 MB") << "PNG" << qint64(3999999) << 2;
        QTest::newRow("png 4 MB") << "PNG" << qint64(4000000) << 4;
        QTest::newRow("png 7 MB and 3 bytes") << "PNG" << qint64(7000003) << 8;
        QTest::newRow("png 15 MB") << "PNG" << qint64(15000000) << 16;
        QTest::newRow("png below 30 MB") << "PNG" << qint64(29999999) << 16;
        QTest::newRow("png 30 MB") << "PNG" << qint64(30000000) << 32;
        QTest::newRow("jpeg below 15 MB") << "JPEG" << qint64(14999999) << 1;
        QTest::newRow("jpeg 15 MB") << "JPEG" << qint64(15000000) << 2;
        QTest::newRow("jpeg 30 MB") << "JPEG" << qint64(30000000) << 4;
        QTest::newRow("bmp 20 MB") << "BMP" << qint64(20000000) << 2;
        QTest::newRow("bmp 7 MB goes whole") << "BMP" << qint64(7000003) << 1;
        // The same 7,000,003 bytes give 8 parts as "PNG", so a format name in other letter case
        // falls under the rule of the other formats.
        QTest::newRow("format names are exact") << "png" << qint64(7000003) << 1;
    }

    void count_by_format_and_size()
    {
        QFETCH(QString, format);
        QFETCH(qint64, size);
        QFETCH(int, parts);
        QCOMPARE(picture_parts::count_for(format, size), parts);
    }

    void split_sizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("one part") << 1999999 << 1 << QList<int>{1999999};
        QTest::newRow("two equal parts") << 2000000 << 2 << QList<int>{1000000, 1000000};
        // 7,000,003 / 8 is 875,000 with 3 left over; the last part takes them and has 875,003
        // bytes.
        QTest::newRow("remainder goes last") << 7000003 << 8
                                             << QList<int>{875000, 875000, 875000, 875000, 875000, 875000, 875000, 875003};
        QTest::newRow("jpeg of 30 MB") << 30000000 << 4 << QList<int>{7500000, 7500000, 7500000, 7500000};
        // 3 / 4 is 0, so the first three parts are empty and the last holds all the data. The
        // number of parts stays the one asked for.
        QTest::newRow("fewer bytes than parts") << 3 << 4 << QList<int>{0, 0, 0, 3};
    }

    void split_sizes()
    {
        QFETCH(int, size);
        QFETCH(int, count);
        QFETCH(QList<int>, sizes);
        QByteArray data(size, Qt::Uninitialized);
        // The marks grow along the data, and their distance of 4093 does not divide a part of
        // 875,000 bytes, so parts of equal size differ. Two parts in the wrong order would pass
        // the size check and fail the comparison of the joined bytes.
        for (int i = 0; i < size; i += 4093)
            data[i] = char(i / 4093);
        const QList<QByteArray> parts = picture_parts::split(data, count);
        QList<int> got;
        QByteArray joined;
        for (const QByteArray &part : parts) {
            got << part.size();
            joined += part;
        }
        QCOMPARE(got, sizes);
        QVERIFY(joined == data);
    }
};

QTEST_GUILESS_MAIN(TestPictureParts)
#include "test_picture_parts.moc"
