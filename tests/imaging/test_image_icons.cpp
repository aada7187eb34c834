// Thumbnails drawn without a painter, and icons whose pixmap is made only
// where they are shown, must look exactly like the straightforward drawing:
// the picture converted to ARGB32 and painted centred on a white RGB32
// canvas, held by an icon of one pixmap.

#include "image_icon.h"
#include "thumbnails.h"

#include <QBuffer>
#include <QDataStream>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// A picture with detail in every pixel, so any shift or blend shows.
QImage pattern(QSize size, QImage::Format format)
{
    // Red changes by 7 from one column to the next and green by 5 from row to row, so a shift of
    // one pixel is visible. Alpha is 255 throughout, so converting to a format without alpha loses
    // no transparency.
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgba((x * 7 + y) % 256, (y * 5) % 256, (x * y) % 256, 255));
    return picture.convertToFormat(format);
}

// Alpha climbs by 3 per column and wraps, so from 86 columns on it covers the range from fully
// transparent at (0, 0) to fully opaque at (85, 0), with blended values between.
QImage translucent(QSize size)
{
    QImage picture = pattern(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            picture.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 3 + y) % 256));
        }
    return picture;
}

// Returns the picture in whatever format the JPEG reader chooses, without converting it, so the
// thumbnail code meets what it would get from a real file.
QImage jpeg_decoded(QSize size, bool grey)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pattern(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32).save(&buffer, "JPEG", 90);
    return QImage::fromData(bytes, "JPEG");
}

QImage reference_canvas(const QImage &picture, int width, int height)
{
    // The fitted size is cut to whole pixels: 90 x 400 on a 150 x 150 canvas becomes 150 * 90 /
    // 400 = 33 wide and 150 high. FastTransformation picks existing pixels without smoothing, and
    // the tested code must pick the same ones.
    const QImage fitted = picture.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(QColor("#ffffff"));
    QPainter painter(&canvas);
    // Integer division puts an odd spare pixel on the right or at the bottom: 150 - 33 = 117
    // leaves 58 columns on the left and 59 on the right.
    painter.drawImage((width - fitted.width()) / 2, (height - fitted.height()) / 2, fitted);
    return canvas;
}

// Converting to RGB32 takes the pixmap's own format out of the comparison, so only colours and
// size count.
QImage shown(const QIcon &icon, QSize size, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestImageIcons : public QObject
{
    Q_OBJECT

private slots:
    void thumbnail_matches_painted_canvas_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("icon");
        // The width already fits, so nothing is scaled and the 38 spare rows split into 19 above
        // and 19 below.
        QTest::newRow("gallery icon 150x112") << pattern({150, 112}, QImage::Format_RGB32) << QSize(150, 150);
        QTest::newRow("exact size") << pattern({150, 150}, QImage::Format_RGB32) << QSize(150, 150);
        QTest::newRow("tall, scaled down") << pattern({90, 400}, QImage::Format_RGB32) << QSize(150, 150);
        QTest::newRow("small, scaled up") << pattern({13, 9}, QImage::Format_RGB32) << QSize(150, 150);
        QTest::newRow("odd canvas") << pattern({100, 100}, QImage::Format_RGB32) << QSize(151, 99);
        QTest::newRow("rgb888") << pattern({150, 100}, QImage::Format_RGB888) << QSize(150, 150);
        QTest::newRow("grey") << pattern({120, 150}, QImage::Format_Grayscale8) << QSize(150, 150);
        QTest::newRow("indexed") << pattern({150, 80}, QImage::Format_Indexed8) << QSize(150, 150);
        QTest::newRow("opaque argb32") << pattern({150, 100}, QImage::Format_ARGB32) << QSize(150, 150);
        // Where alpha is below 255 the white canvas shows through, so the blend must match the
        // painter's rounding to the last step.
        QTest::newRow("translucent argb32") << translucent({150, 100}) << QSize(150, 150);
        QTest::newRow("translucent premultiplied")
            << translucent({140, 150}).convertToFormat(QImage::Format_ARGB32_Premultiplied) << QSize(150, 150);
        QTest::newRow("decoded jpeg") << jpeg_decoded({150, 112}, false) << QSize(150, 150);
        QTest::newRow("decoded grey jpeg") << jpeg_decoded({112, 150}, true) << QSize(150, 150);
    }

    void thumbnail_matches_painted_canvas()
    {
        QFETCH(QImage, picture);
        QFETCH(QSize, icon);
        QVERIFY(!picture.isNull());
        QImage source = picture;
        QIcon result;
        image_to_icon(&source, &result, icon.width(), icon.height());
        const QImage expected = reference_canvas(picture, icon.width(), icon.height());
        QCOMPARE(shown(result, icon), expected);
        // image_to_icon takes a pointer that is not const, so this makes sure the caller's picture
        // is left as it was.
        QCOMPARE(source, picture);

        // Asked for other sizes and modes, in a view or a stream, it behaves
        // as an icon of one pixmap of that canvas.
        const QIcon plain(QPixmap::fromImage(expected));
        // An icon of one pixmap shrinks it in proportion but never enlarges it: a 150 x 150 canvas
        // gives 40 x 40 when asked for 64 x 40, and stays 150 x 150 when asked for 300 x 300.
        // Callers may rely on both.
        for (const QSize size : {icon, QSize(120, 120), QSize(64, 40), QSize(300, 300)}) {
            QCOMPARE(result.actualSize(size), plain.actualSize(size));
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected})
                QCOMPARE(shown(result, size, mode), shown(plain, size, mode));
        }
        QCOMPARE(result.availableSizes(), plain.availableSizes());
        QVERIFY(!result.isNull());

        QImage painted(200, 180, QImage::Format_RGB32);
        // The blue ground makes drawing outside the target rectangle, or a gap inside it, show up
        // in the comparison.
        painted.fill(Qt::blue);
        QImage painted_plain = painted;
        {
            // The inner block ends the painter before the picture is read and compared.
            QPainter painter(&painted);
            result.paint(&painter, QRect(10, 20, 120, 120));
        }
        {
            QPainter painter(&painted_plain);
            plain.paint(&painter, QRect(10, 20, 120, 120));
        }
        QCOMPARE(painted, painted_plain);

        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << result;
        }
        QDataStream in(bytes);
        QIcon read;
        in >> read;
        // An icon must also survive being written to a stream and read back, with the full canvas
        // intact at its own size.
        QCOMPARE(shown(read, icon), expected);
    }

    void icon_drawn_in_a_worker_is_shown_in_the_gui_thread()
    {
        // The gallery draws its icons in worker threads; the pixmap is made
        // where the icon is shown.
        // A worker may also paint an icon into a picture (a video preview
        // being stored) and must get the same pixels.
        const QImage picture = jpeg_decoded({150, 112}, false);
        QIcon icon;
        QImage painted_in_worker(150, 150, QImage::Format_RGB32);
        QImage shrunk_in_worker(120, 120, QImage::Format_RGB32);
        // The thread writes to icon and both pictures by reference and without a lock, so nothing
        // may read them until wait has returned true.
        QScopedPointer<QThread> worker(QThread::create([&] {
            QImage copy = picture;
            image_to_icon(&copy, &icon, 150, 150);
            // At 150 x 150 the canvas is drawn as it is; at 120 x 120 it has to be shrunk inside
            // the worker, where a QPixmap must not be relied on.
            for (QImage *target : {&painted_in_worker, &shrunk_in_worker}) {
                // A new QImage holds undefined pixels, so it is filled before anything is painted
                // on it.
                target->fill(Qt::white);
                QPainter painter(target);
                icon.paint(&painter, target->rect());
            }
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        const QImage expected = reference_canvas(picture, 150, 150);
        QCOMPARE(shown(icon, QSize(150, 150)), expected);
        QCOMPARE(painted_in_worker, expected);
        QImage shrunk_plain(120, 120, QImage::Format_RGB32);
        shrunk_plain.fill(Qt::white);
        {
            QPainter painter(&shrunk_plain);
            // The same shrinking done through a pixmap in the GUI thread is the measure for the
            // worker's result.
            QIcon(QPixmap::fromImage(expected)).paint(&painter, shrunk_plain.rect());
        }
        QCOMPARE(shrunk_in_worker, shrunk_plain);
    }

    void empty_canvas_gives_a_null_icon()
    {
        QImage picture = pattern({20, 20}, QImage::Format_RGB32);
        // Starts as a real icon, so a null result proves that the call replaced it.
        QIcon result = QIcon(QPixmap(4, 4));
        image_to_icon(&picture, &result, 0, 0);
        QVERIFY(result.isNull());
        QVERIFY(icon_from_image(QImage()).isNull());
        QVERIFY(centred_icon(QImage(), QSize(150, 150)).isNull());
        // centred_icon places a picture without scaling it, so one wider than the canvas is
        // refused even though its height fits.
        QVERIFY(centred_icon(pattern({200, 20}, QImage::Format_RGB32), QSize(150, 150)).isNull());
    }

    void fitted_read_keeps_the_aspect_ratio_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("read");
        QTest::newRow("wide jpeg") << "JPG" << QSize(2000, 1000) << QSize(150, 75);
        QTest::newRow("tall bmp") << "BMP" << QSize(300, 600) << QSize(75, 150);
        // 8 * 150 / 3000 is 0.4, which would cut to a height of 0 and an empty picture; the height
        // is held at 1.
        QTest::newRow("thin stripe") << "JPG" << QSize(3000, 8) << QSize(150, 1);
        // Small pictures are enlarged as well, and 30 * 150 / 40 = 112.5 is cut to 112.
        QTest::newRow("small grows to fit") << "JPG" << QSize(40, 30) << QSize(150, 112);
    }

    void fitted_read_keeps_the_aspect_ratio()
    {
        QFETCH(QString, format);
        QFETCH(QSize, stored);
        QFETCH(QSize, read);
        QTemporaryDir folder;
        const QString file = folder.filePath("picture." + format.toLower());
        QVERIFY(pattern(stored, QImage::Format_RGB32).save(file, qPrintable(format)));
        const QImage fitted = read_fitted_picture(file, 150, 150);
        // Only the size is compared, since the pixels depend on the decoder and on how it scales.
        QCOMPARE(fitted.size(), read);
    }

    void fitted_read_of_a_file_that_is_no_picture_is_null()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("broken.jpg");
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        // Closing flushes the bytes to disk, so the read below meets a file with content that is
        // no picture, not an empty one. The second check covers a file that does not exist.
        broken.close();
        QVERIFY(read_fitted_picture(file, 150, 150).isNull());
        QVERIFY(read_fitted_picture(folder.filePath("missing.jpg"), 150, 150).isNull());
    }
};

QTEST_MAIN(TestImageIcons)
#include "test_image_icons.moc"
