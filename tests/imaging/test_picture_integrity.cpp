// The whole-picture check of imported and stored pictures: cut-off JPEG and
// PNG files are refused although Qt decodes them (grey where data is
// missing), whole ones of every shape pass.

#include "picture_integrity.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return data;
}

// A JPEG carrying a small whole JPEG (with its own end marker) in an APP1
// segment, as cameras put their thumbnails into EXIF.
QByteArray with_thumbnail(const QByteArray &jpeg)
{
    const QByteArray thumbnail = encoded(noise(16, 16), "JPEG");
    const int length = thumbnail.size() + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(thumbnail);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

class TestPictureIntegrity : public QObject
{
    Q_OBJECT

private slots:
    void whole_and_cut_pictures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("whole");
        const QImage picture = noise(320, 240);
        const QByteArray jpeg = encoded(picture, "JPEG");
        const QByteArray progressive = encoded(picture, "JPEG", true);
        const QByteArray png = encoded(picture, "PNG");
        const QByteArray thumbed = with_thumbnail(jpeg);
        QTest::newRow("jpeg") << jpeg << true;
        QTest::newRow("jpeg with trailing bytes") << jpeg + QByteArray(64, '\0') << true;
        QTest::newRow("progressive jpeg") << progressive << true;
        QTest::newRow("jpeg with thumbnail") << thumbed << true;
        QTest::newRow("png") << png << true;
        QTest::newRow("bmp") << encoded(picture, "BMP") << true;
        QTest::newRow("jpeg lower half missing") << jpeg.left(jpeg.size() / 2) << false;
        QTest::newRow("jpeg without its end marker") << jpeg.left(jpeg.size() - 2) << false;
        QTest::newRow("jpeg headers only") << jpeg.left(600) << false;
        QTest::newRow("progressive jpeg cut") << progressive.left(progressive.size() * 2 / 3) << false;
        QTest::newRow("thumbnail whole, picture cut") << thumbed.left(thumbed.size() - 100) << false;
        QTest::newRow("png cut") << png.left(png.size() / 2) << false;
        QTest::newRow("png without IEND") << png.left(png.size() - 12) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("not a picture") << QByteArray("plain text, no picture at all") << false;
    }

    void whole_and_cut_pictures()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, whole);
        QImage picture(4, 4, QImage::Format_RGB32);
        QString fault;
        QCOMPARE(picture_integrity::decode_whole(data, &picture, &fault), whole);
        QCOMPARE(picture.isNull(), !whole);
        QCOMPARE(fault.isEmpty(), whole);
        if (whole)
            QCOMPARE(picture.size(), QSize(320, 240));
    }

    void cut_jpeg_decodes_in_qt_but_is_refused()
    {
        // The seen case: Qt itself hands out the cut picture, grey below.
        const QByteArray jpeg = encoded(noise(320, 240), "JPEG");
        const QByteArray cut = jpeg.left(jpeg.size() / 2);
        QImage grey;
        QVERIFY(grey.loadFromData(cut));
        QVERIFY(!picture_integrity::structure_fault(cut).isEmpty());
    }

    void files()
    {
        QTemporaryDir dir;
        const QByteArray jpeg = encoded(noise(64, 48), "JPEG");
        const QString whole = dir.filePath(QStringLiteral("whole.jpg"));
        const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
        QFile f(whole);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
        f.close();
        QFile g(cut);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(jpeg.left(jpeg.size() - 40));
        g.close();
        QImage picture;
        QVERIFY(picture_integrity::read_whole_file(whole, &picture));
        QCOMPARE(picture.size(), QSize(64, 48));
        QString fault;
        QVERIFY(!picture_integrity::read_whole_file(cut, &picture, &fault));
        QVERIFY(fault.contains(QStringLiteral("обрезан")));
        QVERIFY(!picture_integrity::read_whole_file(dir.filePath(QStringLiteral("missing.jpg")), &picture, &fault));
        QVERIFY(!fault.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPictureIntegrity)
#include "test_picture_integrity.moc"
