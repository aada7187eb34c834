// The whole-picture check of imported and stored pictures: cut-off JPEG,
// PNG and BMP files are refused although Qt decodes them (grey where data
// is missing, or rows it never filled), formats the program never takes in
// are refused, whole ones of every shape pass. Only regular files are read.

#include "hostile_pictures.h"
#include "picture_integrity.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

#include <future>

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
        QTest::newRow("bmp of 8 bits with its colours")
            << encoded(picture.convertToFormat(QImage::Format_Indexed8), "BMP") << true;
        QTest::newRow("bmp of 1 bit") << encoded(picture.convertToFormat(QImage::Format_Mono), "BMP") << true;
        QTest::newRow("bmp of 32 bits") << encoded(picture.convertToFormat(QImage::Format_ARGB32), "BMP") << true;
        QTest::newRow("jpeg lower half missing") << jpeg.left(jpeg.size() / 2) << false;
        QTest::newRow("jpeg without its end marker") << jpeg.left(jpeg.size() - 2) << false;
        QTest::newRow("jpeg headers only") << jpeg.left(600) << false;
        QTest::newRow("progressive jpeg cut") << progressive.left(progressive.size() * 2 / 3) << false;
        // Whole by their markers: the decoder runs out of scan data.
        const QByteArray end("\xff\xd9", 2);
        QTest::newRow("jpeg cut, end marker put back") << jpeg.left(jpeg.size() / 2) + end << false;
        QTest::newRow("jpeg with its last rows' data missing") << jpeg.left(jpeg.size() - 40) + end << false;
        QTest::newRow("progressive jpeg cut in a scan, end marker put back")
            << progressive.left(progressive.size() * 2 / 3) + end << false;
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

    void damaged_pictures_are_refused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("structure_tells");
        for (const hostile::damaged_picture &picture : hostile::damaged_pictures())
            QTest::newRow(picture.label) << picture.bytes << picture.reason << picture.structure_tells;
    }

    void damaged_pictures_are_refused()
    {
        // Refused from memory and from a file, with the same reason: every
        // picture with data missing reads as a cut JPEG does.
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        QFETCH(bool, structure_tells);
        QImage picture(4, 4, QImage::Format_RGB32);
        QString fault;
        QVERIFY(!picture_integrity::decode_whole(data, &picture, &fault));
        QVERIFY(picture.isNull());
        QVERIFY2(fault.contains(reason), qPrintable(fault));
        QCOMPARE(!picture_integrity::structure_fault(data).isEmpty(), structure_tells);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.jpg"));
        QVERIFY(hostile::write(path, data));
        QString from_file;
        QVERIFY(!picture_integrity::read_whole_file(path, &picture, &from_file));
        QCOMPARE(from_file, fault);
    }

    void whole_bmps_of_the_hostile_shapes_pass()
    {
        // The same headers with all their rows are pictures like any other.
        QImage picture;
        QString fault;
        QVERIFY2(picture_integrity::decode_whole(hostile::bmp_claiming(300, 200), &picture, &fault), qPrintable(fault));
        QCOMPARE(picture.size(), QSize(300, 200));
        // Stored top down (what Qt's decoder makes of it is its own).
        QCOMPARE(picture_integrity::structure_fault(hostile::bmp_claiming(300, -200)), QString());
        // Run-length coded: a run of 64, then the end of the picture.
        const QByteArray rle = hostile::bmp_claiming(64, 2, 0, 8, 1) + QByteArray(1024, '\0') +
                               QByteArray("\x40\x01\x00\x00\x40\x02\x00\x01", 8);
        QCOMPARE(picture_integrity::structure_fault(rle), QString());
    }

    void only_regular_files_are_opened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link named .jpg to /dev/zero") << "zero";
        QTest::newRow("FIFO named .jpg") << "fifo";
        QTest::newRow("folder named .jpg") << "folder";
    }

    void only_regular_files_are_opened()
    {
        // Refused at once: /dev/zero would be read until memory runs out, a
        // FIFO's open would wait for a writer that never comes.
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        if (kind == "zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("photo.jpg")));
        std::packaged_task<QString()> task([path] {
            QImage picture;
            QString fault;
            picture_integrity::read_whole_file(path, &picture, &fault);
            return fault;
        });
        std::future<QString> answer = task.get_future();
        std::thread reading(std::move(task));
        const bool answered = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!answered && kind == "fifo") {
            // Lets the stuck reader go before failing.
            QFile writer(path);
            writer.open(QIODevice::WriteOnly);
        }
        if (!answered) {
            reading.detach();
            QFAIL("the read did not come back");
        }
        reading.join();
        const QString fault = answer.get();
        QVERIFY2(fault.contains(QStringLiteral("не файл изображения")), qPrintable(fault));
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
