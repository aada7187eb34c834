// Every pixel of an outside picture that is taken in comes from its file:
// each picture is decoded in two processes whose allocators fill new memory
// with different bytes, and both must make the same of it. Whole pictures of
// every shape are taken in; the hostile ones are refused, or would show
// which of their pixels the decoder never filled.

#include "encoded_picture.h"
#include "hostile_pictures.h"
#include "picture_memory_fill.h"

#include <QBuffer>
#include <QHash>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct outside_picture
{
    // Names the test row and is the key in both answer tables, so it must be unique: a second
    // picture with the same label would overwrite the first one's answer.
    QByteArray label;
    QByteArray bytes;
    bool whole;
};

// Called once to write the files and again to name the rows, so it must give the same labels each
// time.
QVector<outside_picture> outside_pictures()
{
    // An odd width makes stored rows need padding: at 1 bit a pixel, 301 pixels take 38 bytes,
    // which a BMP pads to 40.
    const QImage noise = hostile::noise(301, 203);
    // The run-length bytes are passed with their count because they contain zeros, where a
    // QByteArray built from a bare string would stop.
    QVector<outside_picture> pictures = {
        {"jpeg", encoded(noise, "JPEG"), true},
        {"progressive jpeg", encoded(noise, "JPEG", true), true},
        {"png", encoded(noise, "PNG"), true},
        {"png of 8 bits with its colours", encoded(noise.convertToFormat(QImage::Format_Indexed8), "PNG"), true},
        {"bmp", encoded(noise, "BMP"), true},
        {"bmp of 8 bits with its colours", encoded(noise.convertToFormat(QImage::Format_Indexed8), "BMP"), true},
        {"bmp of 1 bit", encoded(noise.convertToFormat(QImage::Format_Mono), "BMP"), true},
        {"bmp of 32 bits", encoded(noise.convertToFormat(QImage::Format_ARGB32), "BMP"), true},
        {"bmp of 4 bits", hostile::bmp_claiming(301, 203, -1, 4), true},
        {"bmp of 16 bits", hostile::bmp_claiming(301, 203, -1, 16), true},
        {"bmp of 32 bit fields", hostile::bmp_claiming(301, 203, -1, 32, 3), true},
        {"bmp run-length coded", hostile::bmp_run_length(64, 2, QByteArray("\x40\x01\x00\x00\x40\x02\x00\x01", 8)),
         true},
    };
    for (const hostile::damaged_picture &damaged : hostile::damaged_pictures())
        pictures.append({damaged.label, damaged.bytes, false});
    return pictures;
}

} // namespace

class TestOutsidePicturePixels : public QObject
{
    Q_OBJECT

    // What the probe printed for each picture, under each fill.
    QHash<QByteArray, QByteArray> first_fill;
    // Filled once in initTestCase, which Qt Test runs before the other slots; the rows then only
    // look answers up.
    QHash<QByteArray, QByteArray> second_fill;
    QByteArray fresh_first;
    QByteArray fresh_second;

    // Runs the probe over all files in a process of its own, since the fill is set through the
    // environment it starts with. False means it did not start, overran four minutes, crashed,
    // returned an error or printed too few lines.
    static bool decode_all(uchar fill, const QStringList &files, QByteArrayList *lines)
    {
        QProcess probe;
        probe.setProcessEnvironment(picture_fill::filling(QProcessEnvironment::systemEnvironment(), fill));
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(qEnvironmentVariable("ORVANTA_BIN_DIR") + QStringLiteral("/picture_decode_probe"), files);
        if (!probe.waitForFinished(240000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            return false;
        *lines = probe.readAllStandardOutput().split('\n');
        // One line comes before the answers, so two files need at least three entries; this keeps
        // first.at(k + 1) in range.
        return lines->size() > files.size();
    }

private slots:
    void initTestCase()
    {
        // A skip here skips the whole test, with the text as its reason.
        if (!picture_fill::unavailable().isEmpty())
            QSKIP(qPrintable(picture_fill::unavailable()));
        // The files are deleted when this function returns; by then both runs have ended and their
        // answers are kept.
        QTemporaryDir folder;
        QStringList files;
        const QVector<outside_picture> pictures = outside_pictures();
        for (int k = 0; k < pictures.size(); ++k) {
            files << folder.filePath(QStringLiteral("%1.picture").arg(k));
            QVERIFY(hostile::write(files.last(), pictures.at(k).bytes));
        }
        QByteArrayList first;
        QByteArrayList second;
        // Both runs get the same files in the same order, so a pixel left unfilled by the decoder
        // can differ only through the fill.
        QVERIFY(decode_all(0x00, files, &first));
        QVERIFY(decode_all(0xa5, files, &second));
        fresh_first = first.at(0);
        fresh_second = second.at(0);
        for (int k = 0; k < pictures.size(); ++k) {
            first_fill.insert(pictures.at(k).label, first.at(k + 1));
            second_fill.insert(pictures.at(k).label, second.at(k + 1));
        }
    }

    void the_fill_reaches_new_pictures()
    {
        // Otherwise every comparison below would pass blind.
        QVERIFY2(fresh_first != fresh_second, fresh_first.constData());
    }

    void pixels_come_from_the_file_data()
    {
        QTest::addColumn<bool>("whole");
        for (const outside_picture &picture : outside_pictures())
            QTest::newRow(picture.label.constData()) << picture.whole;
    }

    void pixels_come_from_the_file()
    {
        QFETCH(bool, whole);
        const QByteArray label = QTest::currentDataTag();
        const QByteArray answer = first_fill.value(label);
        // Agreement comes first, for damaged pictures too; then acceptance must match the row, so
        // a damaged picture taken in fails just as a whole one refused does.
        QCOMPARE(second_fill.value(label), answer);
        QVERIFY2(picture_fill::accepted(answer) == whole, answer.constData());
        if (whole)
            QVERIFY2(!answer.contains("refused"), answer.constData());
    }
};

// No window system is needed: pictures are decoded by the probe, and QImage works without one.
QTEST_GUILESS_MAIN(TestOutsidePicturePixels)
#include "test_outside_picture_pixels.moc"
