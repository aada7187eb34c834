// The whole-picture check of imported and stored pictures: cut-off JPEG,
// PNG and BMP files are refused although Qt decodes them (grey where data
// is missing, or rows it never filled), formats the program never takes in
// are refused, whole ones of every shape pass. Only regular files are read.

#include "encoded_picture.h"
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

// The fixed seed gives the same pixels on each run, so cuts at set byte positions keep landing in
// the same place. Noise hardly compresses, which leaves the encoded files made up mostly of
// picture data.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 keeps four bytes per pixel, so a row can be written as quint32 values; the
        // top byte is unused by the format and set to 0xff.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// A JPEG carrying a small whole JPEG (with its own end marker) in an APP1
// segment, as cameras put their thumbnails into EXIF.
QByteArray with_thumbnail(const QByteArray &jpeg)
{
    const QByteArray thumbnail = encoded(noise(16, 16), "JPEG");
    // A JPEG segment's length counts its own two bytes but not the marker before them. A thumbnail
    // of 1000 bytes gives 1002, stored high byte first as 03 ea. The field holds 65535 at most, so
    // the thumbnail has to stay small.
    const int length = thumbnail.size() + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(thumbnail);
    // The segment goes right behind the two-byte start marker, and the rest of the picture follows
    // unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

// Qt Test runs a slot once for each row its _data twin adds, so a new case is usually a new row.
// Refusals are checked by their Russian reason text as well as by the false result, so rewording a
// message in picture_integrity can break these tests.
class TestPictureIntegrity : public QObject
{
    Q_OBJECT

private slots:
    // The whole rows guard against refusing good files, the others against accepting cut ones. The
    // rows marked whole must all come from the 320 x 240 picture, since the test compares that
    // size.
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
        // The last two bytes are the end marker ff d9, so here all the picture data is present and
        // the marker alone is missing.
        QTest::newRow("jpeg without its end marker") << jpeg.left(jpeg.size() - 2) << false;
        QTest::newRow("jpeg headers only") << jpeg.left(600) << false;
        QTest::newRow("progressive jpeg cut") << progressive.left(progressive.size() * 2 / 3) << false;
        // Whole by their markers: the decoder runs out of scan data.
        const QByteArray end("\xff\xd9", 2);
        QTest::newRow("jpeg cut, end marker put back") << jpeg.left(jpeg.size() / 2) + end << false;
        QTest::newRow("jpeg with its last rows' data missing") << jpeg.left(jpeg.size() - 40) + end << false;
        QTest::newRow("progressive jpeg cut in a scan, end marker put back")
            << progressive.left(progressive.size() * 2 / 3) + end << false;
        // The thumbnail's own end marker is still in these bytes, so a check that merely looked
        // for ff d9 somewhere would take the picture for whole.
        QTest::newRow("thumbnail whole, picture cut") << thumbed.left(thumbed.size() - 100) << false;
        QTest::newRow("png cut") << png.left(png.size() / 2) << false;
        // IEND carries no data: 4 bytes of length, 4 of type and 4 of checksum make the 12 cut off
        // here.
        QTest::newRow("png without IEND") << png.left(png.size() - 12) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("not a picture") << QByteArray("plain text, no picture at all") << false;
    }

    // The picture starts out as a valid 4 x 4 image, so finding it null after a refusal proves
    // that decode_whole cleared it. The fault must be empty for a whole picture and filled for a
    // refused one.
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
        // Tells whether structure_fault alone finds the damage from the bytes; where it is false,
        // the refusal has to come from the rest of decode_whole.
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
        // Both directions are checked: structure_fault must speak up where the row says so, and
        // must stay silent where the damage lies beyond its reach.
        QCOMPARE(!picture_integrity::structure_fault(data).isEmpty(), structure_tells);
        QTemporaryDir dir;
        // One file name serves all rows, so the reason expected from the file has to come from its
        // bytes.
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
        const QByteArray rle = hostile::bmp_run_length(64, 2, QByteArray("\x40\x01\x00\x00\x40\x02\x00\x01", 8));
        QVERIFY2(picture_integrity::decode_whole(rle, &picture, &fault), qPrintable(fault));
        QCOMPARE(picture.size(), QSize(64, 2));
        // BMP rows are stored from the bottom up. The first run, colour 1, therefore fills row 1
        // and the second, colour 2, fills row 0, which is why the top left pixel is expected to be
        // 2.
        QCOMPARE(picture.pixel(0, 0), qRgb(2, 2, 2));
        QCOMPARE(picture.pixel(63, 1), qRgb(1, 1, 1));
    }

    // In the codes, a count and a value make a run; 00 00 ends a row, 00 01 ends the picture, 00
    // 02 jumps by the two bytes after it, and 00 with 3 or more announces that many literal
    // pixels, padded to an even number of bytes.
    void run_length_codes_data()
    {
        // Pictures 64 pixels wide and 2 rows high; the reason they are
        // refused with, or none.
        QTest::addColumn<int>("depth");
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<QString>("reason");
        // An empty reason marks codes that must decode; the test derives the expected result from
        // it.
        const QString whole;
        const QString damaged = QStringLiteral("повреждены");
        const QString cut = hostile::cut_reason();
        // The size is passed along because the codes contain zero bytes, and a QByteArray made
        // from the bare pointer would stop at the first one.
        const auto codes = [](const char *bytes, int size) { return QByteArray(bytes, size); };
        QTest::newRow("rows ended, then the picture") << 8 << codes("\x40\x01\x00\x00\x40\x02\x00\x00\x00\x01", 10)
                                                     << whole;
        // Three literals take 3 bytes and one of padding, then 3d adds 61 pixels: 3 + 61 = 64, a
        // full row.
        QTest::newRow("literal pixels, padded") << 8 << codes("\x00\x03\x01\x02\x03\x00\x3d\x01\x00\x00\x40\x02\x00\x01", 14)
                                               << whole;
        // Two pixels share a byte: 12 30 holds pixels 1, 2, 3 and an unused half byte. Two bytes
        // are even already, so no padding follows. The run 3d 45 then alternates colours 4 and 5
        // for 61 pixels.
        QTest::newRow("4 bits: literal pixels") << 4 << codes("\x00\x03\x12\x30\x3d\x45\x00\x00\x40\x67\x00\x01", 12)
                                               << whole;
        // Five pixels need 3 bytes, so a fourth pads them; 3b adds 59 and the row comes to 64.
        QTest::newRow("4 bits: literal pixels, padded")
            << 4 << codes("\x00\x05\x12\x34\x50\x00\x3b\x45\x00\x00\x40\x67\x00\x01", 14) << whole;
        // The run of 20 hex covers 32 of the 64 pixels before the row ends, which leaves the other
        // half unset.
        QTest::newRow("a row ended early") << 8 << codes("\x20\x01\x00\x00\x40\x02\x00\x01", 8) << damaged;
        QTest::newRow("the picture ended before its last row") << 8 << codes("\x40\x01\x00\x01", 4) << damaged;
        // The jump moves 16 pixels right and 0 rows on, then 30 hex adds 48. The row does end at
        // 16 + 48 = 64, but its first 16 pixels were never given a colour, so counting up to the
        // row's end is not enough.
        QTest::newRow("a jump over pixels") << 8 << codes("\x40\x01\x00\x00\x00\x02\x10\x00\x30\x02\x00\x01", 12)
                                            << damaged;
        // 41 hex is 65, one pixel more than the row holds.
        QTest::newRow("a run past the row's end") << 8 << codes("\x41\x01\x00\x00\x40\x02\x00\x01", 8) << damaged;
        QTest::newRow("literal pixels past the row's end")
            << 8 << codes("\x3f\x01\x00\x02\x05\x06\x00\x00\x40\x02\x00\x01", 12) << damaged;
        QTest::newRow("a row past the last") << 8 << codes("\x40\x01\x00\x00\x40\x02\x00\x00\x40\x03\x00\x01", 12)
                                             << damaged;
        // Both rows are complete here, yet the missing 00 01 still counts as a cut file and not as
        // a damaged one.
        QTest::newRow("no end of the picture") << 8 << codes("\x40\x01\x00\x00\x40\x02\x00\x00", 8) << cut;
        // 64 literal pixels are announced and two bytes follow, so the data runs out inside the
        // literals.
        QTest::newRow("literal pixels cut") << 8 << codes("\x40\x01\x00\x00\x00\x40\x02\x02", 8) << cut;
    }

    void run_length_codes()
    {
        // Qt's decoder fills only the pixels the codes reach: a picture
        // whose codes skip some would carry the program's memory.
        QFETCH(int, depth);
        QFETCH(QByteArray, codes);
        QFETCH(QString, reason);
        const QByteArray bmp = hostile::bmp_run_length(64, 2, codes, quint16(depth));
        QImage picture;
        QString fault;
        QCOMPARE(picture_integrity::decode_whole(bmp, &picture, &fault), reason.isEmpty());
        QVERIFY2(reason.isEmpty() ? fault.isEmpty() : fault.contains(reason), qPrintable(fault));
        if (reason.isEmpty())
            QCOMPARE(picture.size(), QSize(64, 2));
    }

    void pixels_start_after_the_colours_and_masks_data()
    {
        // Offsets of the pixels in a 30 x 20 picture: the decoder reads the
        // masks and colours first and the pixels only after them, so an
        // offset before their end is refused however many bytes follow it.
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("compression");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("whole");
        // 14 bytes of file header, 40 of picture header and 256 colours of 4 bytes each: the
        // pixels may start at 1078 at the earliest. The next row's 1074 falls on the last colour.
        QTest::newRow("8 bits, after the colours") << 8 << 0 << qint64(14 + 40 + 1024) << true;
        QTest::newRow("8 bits, on the last colour") << 8 << 0 << qint64(14 + 40 + 1020) << false;
        QTest::newRow("8 bits, right after the header") << 8 << 0 << qint64(14 + 40) << false;
        QTest::newRow("1 bit, on the second colour") << 1 << 0 << qint64(14 + 40 + 4) << false;
        // Compression 3 puts three masks of 4 bytes after the header, so 66 is the first offset
        // allowed; 62 in the next row still lies on the third mask.
        QTest::newRow("32 bit fields, after the masks") << 32 << 3 << qint64(14 + 40 + 12) << true;
        QTest::newRow("32 bit fields, on the masks") << 32 << 3 << qint64(14 + 40 + 8) << false;
        QTest::newRow("16 bit fields, right after the header") << 16 << 3 << qint64(14 + 40) << false;
        QTest::newRow("24 bits, after a gap") << 24 << 0 << qint64(14 + 40 + 16) << true;
    }

    void pixels_start_after_the_colours_and_masks()
    {
        QFETCH(int, depth);
        QFETCH(int, compression);
        QFETCH(qint64, offset);
        QFETCH(bool, whole);
        // Every row after the offset, wherever it points.
        const qint64 row = (30 * depth + 31) / 32 * 4;
        // A picture built with all its rows; taking the rows off its size leaves the bytes that
        // stand before the pixels.
        const QByteArray all = hostile::bmp_claiming(30, 20, -1, quint16(depth), quint32(compression));
        const int table = all.size() - int(row * 20);
        // The byte count is chosen so that the file reaches the offset plus 20 full rows. At 24
        // bits a row takes 92 bytes: with 54 bytes before the pixels and an offset of 70, that is
        // 70 + 1840 - 54 = 1856, the 16 bytes of the gap and the rows.
        const QByteArray bmp = hostile::bmp_claiming(30, 20, int(offset + row * 20 - table), quint16(depth),
                                                     quint32(compression), offset);
        QImage picture;
        QString fault;
        QCOMPARE(picture_integrity::decode_whole(bmp, &picture, &fault), whole);
        QVERIFY2(whole || fault.contains(QStringLiteral("повреждены")), qPrintable(fault));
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
        // The read runs on a thread of its own so that a blocked one cannot hang the whole test
        // run. The path is captured by value because a detached thread may outlive this function.
        std::packaged_task<QString()> task([path] {
            QImage picture;
            QString fault;
            picture_integrity::read_whole_file(path, &picture, &fault);
            return fault;
        });
        std::future<QString> answer = task.get_future();
        std::thread reading(std::move(task));
        const bool answered = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // A reader blocked in opening a FIFO wakes up once someone opens the other end for
        // writing.
        if (!answered && kind == "fifo") {
            // Lets the stuck reader go before failing.
            QFile writer(path);
            writer.open(QIODevice::WriteOnly);
        }
        if (!answered) {
            // Joining would wait for the stuck read, and destroying a thread still joinable ends
            // the program, so it is let go before QFAIL returns.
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
        // Closing flushes QFile's buffer; without it the reader below could find a shorter file.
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

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestPictureIntegrity)
#include "test_picture_integrity.moc"
