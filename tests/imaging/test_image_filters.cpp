/*
 * Checks the wavelength filter, the CLAHE contrast step and the display function that chains the
 * two. The whole-picture functions are held against slower references built here:
 * wavelength_filter_rgb called pixel by pixel, and a plain OpenCV sequence for CLAHE. A slot
 * ending in _data fills the rows for the slot named without that ending, which then runs once per
 * row and reads its values with QFETCH, so column names and types must agree in both. The tests
 * share no state.
 */
#include "contrast_enhancement.h"
#include "image_matrix.h"
#include "wavelength_filter.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QRandomGenerator>
#include <QtTest>
#include <opencv2/imgproc.hpp>

namespace {

// Every channel value appears, rows are padded (odd width), and the content
// is not uniform, so a table or byte-order slip shows.
QImage noisy_picture(QImage::Format format, int width = 37, int height = 23)
{
    // Alpha is random too, so formats that keep it and formats that drop it are both put to work.
    // In RGB888 a row of 37 pixels takes 111 bytes and is padded to 112, which code stepping by
    // width * 3 would get wrong.
    QImage picture(width, height, QImage::Format_ARGB32);
    // The fixed seed gives the same pixels in each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgba(int(random.bounded(256)), int(random.bounded(256)),
                                         int(random.bounded(256)), int(random.bounded(256))));
    return picture.convertToFormat(format);
}

// A smooth, low-contrast picture with colour, as a colposcope frame is.
QImage soft_picture(int width = 96, int height = 64)
{
    // At the default size red runs from 150 to 189, green from 70 to 99 and blue from 60 to 79.
    // The narrow ranges leave CLAHE room to spread the lightness.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(150 + x * 40 / width, 70 + y * 30 / height, 60 + (x + y) % 20));
    return picture;
}

// Filtering defined pixel by pixel on the 24-bit copy.
QImage filtered_pixel_by_pixel(const QImage &source, int wavelength)
{
    // Going through RGB888 drops alpha before the weighting, and the final RGB32 is the format
    // that apply_wavelength_filter has to deliver.
    QImage work = source.convertToFormat(QImage::Format_RGB888);
    for (int x = 0; x < work.width(); ++x)
        for (int y = 0; y < work.height(); ++y)
            work.setPixel(x, y, wavelength_filter_rgb(work.pixel(x, y), wavelength));
    return work.convertToFormat(QImage::Format_RGB32);
}

// Gives 8-bit Lab, where OpenCV stretches lightness to 0..255 and shifts a and b by 128, so the
// limits in the tests count these steps. The local rgb outlives the conversion, so it does not
// matter whether qimage_to_mat copies the pixels or points into them.
cv::Mat lab_of(QImage picture)
{
    QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    cv::Mat lab;
    cv::cvtColor(qimage_to_mat(rgb, CV_8UC3), lab, cv::COLOR_RGB2Lab);
    return lab;
}

int max_channel_difference(const cv::Mat &a, const cv::Mat &b, int channel)
{
    cv::Mat pa, pb, diff;
    cv::extractChannel(a, pa, channel);
    cv::extractChannel(b, pb, channel);
    // A plain subtraction of 8-bit matrices stops at 0 and would hide the pixels where b is larger
    // than a.
    cv::absdiff(pa, pb, diff);
    double max = 0;
    cv::minMaxLoc(diff, nullptr, &max);
    return int(max);
}

} // namespace

class TestImageFilters : public QObject
{
    Q_OBJECT

private slots:
    void wavelength_filter_equals_per_pixel_weighting_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("wavelength");
        // The five formats and fourteen wavelengths below make 70 rows. The wavelengths include
        // both sides of the visible range (379 and 380, 780 and 781) and of the step between 410
        // and 411, where a wrong comparison would pick another weight. The format travels as an
        // int and is cast back in the test.
        const QList<QPair<const char *, QImage::Format>> formats{
            {"rgb32", QImage::Format_RGB32},
            {"argb32", QImage::Format_ARGB32},
            {"argb32pm", QImage::Format_ARGB32_Premultiplied},
            {"rgb888", QImage::Format_RGB888},
            {"grey8", QImage::Format_Grayscale8},
        };
        for (const auto &format : formats)
            for (int wavelength : {379, 380, 410, 411, 455, 490, 511, 555, 590, 640, 700, 760, 780, 781})
                QTest::addRow("%s %d nm", format.first, wavelength) << int(format.second) << wavelength;
    }

    void wavelength_filter_equals_per_pixel_weighting()
    {
        QFETCH(int, format);
        QFETCH(int, wavelength);
        const QImage source = noisy_picture(QImage::Format(format));
        QImage filtered = source;
        apply_wavelength_filter(&filtered, wavelength);
        QCOMPARE(filtered.format(), QImage::Format_RGB32);
        // filtered began as a copy sharing its pixels with source. The reference is computed from
        // source afterwards, so the filter must detach its picture before writing, or it would
        // spoil the reference as well.
        QCOMPARE(filtered, filtered_pixel_by_pixel(source, wavelength));
    }

    // The three channels have different values, so swapped weights show. Products are cut off, not
    // rounded. From 511 on the expected reds fit a weight that grows by 1/70 per nm: 200 * 1/70 =
    // 2.86 gives 2 at 511, and 200 * 45/70 = 128.57 gives 128 at 555.
    void wavelength_filter_weights_data()
    {
        // Pixel (200, 150, 100) seen at each wavelength.
        QTest::addColumn<int>("wavelength");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::newRow("below visible") << 379 << 0 << 0 << 0;
        QTest::newRow("violet edge") << 380 << 38 << 0 << 99;
        QTest::newRow("violet") << 400 << 92 << 0 << 59;
        QTest::newRow("410 belongs to violet") << 410 << 120 << 0 << 39;
        // One nm after the row above, red falls from 120 to 1 and blue jumps from 39 to 100, so a
        // bound that is off by one cannot pass.
        QTest::newRow("411 blue-violet") << 411 << 1 << 0 << 100;
        QTest::newRow("blue filter") << 455 << 0 << 45 << 100;
        QTest::newRow("cyan") << 500 << 0 << 150 << 50;
        QTest::newRow("green filter") << 511 << 2 << 150 << 0;
        QTest::newRow("yellow-green") << 555 << 128 << 150 << 0;
        QTest::newRow("red slider start") << 590 << 200 << 125 << 0;
        QTest::newRow("700 belongs to red") << 700 << 200 << 0 << 0;
        QTest::newRow("red slider end") << 760 << 102 << 0 << 0;
        QTest::newRow("visible end") << 780 << 70 << 0 << 0;
        QTest::newRow("above visible") << 781 << 0 << 0 << 0;
    }

    void wavelength_filter_weights()
    {
        QFETCH(int, wavelength);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(qRgb(200, 150, 100));
        apply_wavelength_filter(&picture, wavelength);
        // Reads the last pixel of the last row, which a loop ending too early would leave at its
        // old colour.
        QCOMPARE(picture.pixel(2, 1), qRgb(red, green, blue));

        // A table is indexed by the old channel value and holds the weighted one, so entry 200 of
        // red must equal the red seen in the picture.
        const wavelength_tables tables = make_wavelength_tables(wavelength);
        QCOMPARE(int(tables.red[200]), red);
        QCOMPARE(int(tables.green[150]), green);
        QCOMPARE(int(tables.blue[100]), blue);
    }

    void wavelength_rgb_weights_data()
    {
        QTest::addColumn<int>("wavelength");
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<QRgb>("expected");
        const QRgb grey = qRgba(200, 200, 200, 17); // alpha of the input never survives
        QTest::newRow("379 below the range") << 379 << grey << qRgba(0, 0, 0, 255);
        QTest::newRow("380 first bound") << 380 << grey << qRgba(38, 0, 198, 255);   // 0.19, 0.99
        QTest::newRow("410 still first row") << 410 << grey << qRgba(120, 0, 78, 255); // 0.6, 0.39
        QTest::newRow("411 second row") << 411 << grey << qRgba(1, 0, 200, 255);     // 0.00633, 1
        QTest::newRow("440 second row end") << 440 << grey << qRgba(38, 0, 200, 255);
        QTest::newRow("555 green") << 555 << grey << qRgba(128, 200, 0, 255);        // 0.642857
        QTest::newRow("640 orange end") << 640 << grey << qRgba(200, 0, 0, 255);
        QTest::newRow("700 red row") << 700 << grey << qRgba(200, 0, 0, 255);
        QTest::newRow("780 last bound") << 780 << grey << qRgba(70, 0, 0, 255);      // 0.35
        QTest::newRow("781 above the range") << 781 << grey << qRgba(0, 0, 0, 255);
        // White at half weight gives 255 * 0.5 = 127.5, cut to 127; rounding up would give 128.
        QTest::newRow("500 cyan") << 500 << qRgb(255, 255, 255) << qRgba(0, 255, 127, 255);
    }

    void wavelength_rgb_weights()
    {
        QFETCH(int, wavelength);
        QFETCH(QRgb, pixel);
        QFETCH(QRgb, expected);
        const QRgb result = wavelength_filter_rgb(pixel, wavelength);
        // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb ignores, so
        // the expected alpha of 255 is checked as well.
        QCOMPARE(QColor::fromRgba(result), QColor::fromRgba(expected));
    }

    // A null picture must still be null afterwards. The calls with nullptr have no result to
    // check; they pass by returning.
    void filters_leave_null_pictures_alone()
    {
        QImage null_picture;
        apply_wavelength_filter(&null_picture, 590);
        apply_clahe(&null_picture);
        QVERIFY(null_picture.isNull());
        apply_wavelength_filter(nullptr, 590);
        apply_clahe(nullptr);
    }

    void clahe_fast_and_general_paths_agree_data()
    {
        // RGB32 has no row because the test derives its RGB32 picture from each of these formats.
        QTest::addColumn<int>("format");
        QTest::newRow("rgb888") << int(QImage::Format_RGB888);
        QTest::newRow("argb32") << int(QImage::Format_ARGB32);
        QTest::newRow("grey8") << int(QImage::Format_Grayscale8);
    }

    // RGB32 pictures are enhanced in their own buffer; every other format
    // through a 24-bit copy. Both must give the same picture.
    void clahe_fast_and_general_paths_agree()
    {
        QFETCH(int, format);
        // Neither 131 nor 77 divides by 8, so CLAHE has to extend the picture at its edges before
        // cutting it into equal tiles.
        const QImage source = noisy_picture(QImage::Format(format), 131, 77);
        QImage through_copy = source;
        apply_clahe(&through_copy);
        // The detour through RGB888 drops alpha in the same way as the 24-bit copy, so both runs
        // start from equal colours and can be compared exactly.
        QImage in_place = source.convertToFormat(QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
        apply_clahe(&in_place);
        QCOMPARE(through_copy.format(), QImage::Format_RGB32);
        QCOMPARE(in_place.format(), QImage::Format_RGB32);
        QCOMPARE(in_place, through_copy);

        // The plain sequence: Lab of the real colours, CLAHE of the
        // lightness into a separate plane, back to RGB.
        QImage rgb = source.convertToFormat(QImage::Format_RGB888);
        cv::Mat lab;
        cv::cvtColor(qimage_to_mat(rgb, CV_8UC3), lab, cv::COLOR_RGB2Lab);
        std::vector<cv::Mat> planes;
        cv::split(lab, planes);
        cv::Mat lightness;
        // Clip limit 3.0 and the grid of 8 x 8 tiles must match what apply_clahe uses; changing
        // them there breaks the exact comparison below.
        cv::createCLAHE(3.0, cv::Size(8, 8))->apply(planes[0], lightness);
        planes[0] = lightness;
        cv::merge(planes, lab);
        cv::Mat expected_pixels;
        cv::cvtColor(lab, expected_pixels, cv::COLOR_Lab2RGB);
        const QImage expected = mat_to_qimage(expected_pixels, QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(in_place, expected);
    }

    // The enhancement works on the lightness of the real colours: their
    // colour components (a, b of Lab) stay put while the lightness spreads.
    void clahe_changes_only_lightness()
    {
        const QImage source = soft_picture();
        QImage enhanced = source;
        apply_clahe(&enhanced);
        const cv::Mat before = lab_of(source);
        const cv::Mat after = lab_of(enhanced);
        // The helper returns the largest difference, so one strongly changed pixel is enough here,
        // while the two checks below bind every pixel. Their allowance of 2 covers the rounding on
        // the way to RGB and back.
        QVERIFY2(max_channel_difference(before, after, 0) >= 20, "lightness hardly changed");
        QVERIFY(max_channel_difference(before, after, 1) <= 2);
        QVERIFY(max_channel_difference(before, after, 2) <= 2);
    }

    void clahe_keeps_uniform_colour_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("tissue red") << qRgb(190, 80, 70);
        QTest::newRow("pale") << qRgb(230, 210, 200);
        QTest::newRow("grey") << qRgb(128, 128, 128);
        QTest::newRow("dark blue") << qRgb(20, 30, 90);
    }

    // All tiles of a uniform picture have the same histogram, so each pixel must get the same
    // result. With 8 x 8 tiles a tile holds 80 * 60 = 4800 pixels, and clip limit 3.0 cuts a bin
    // at 3 * 4800 / 256 = 56. The other 4744 are spread over all 256 bins, about 18 each, which
    // makes the mapping almost a straight line.
    void clahe_keeps_uniform_colour()
    {
        QFETCH(QRgb, colour);
        // Tiles of a camera-sized picture; tiny tiles have too few pixels
        // for the clip limit to keep the lightness mapping near identity.
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(colour);
        apply_clahe(&picture);
        const QRgb first = picture.pixel(0, 0);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                QCOMPARE(picture.pixel(x, y), first);
        // The lightness moves by the little the clip limit lets through; the
        // colour components only by the conversions' rounding.
        QImage before(1, 1, QImage::Format_RGB32);
        // The original colour takes the same route through lab_of as the result, so both carry the
        // same kind of rounding.
        before.fill(colour);
        const cv::Vec3b lab_before = lab_of(before).at<cv::Vec3b>(0, 0);
        // One pixel can stand for the whole picture because the loop above has shown that all are
        // equal.
        const cv::Vec3b lab_after = lab_of(picture.copy(0, 0, 1, 1)).at<cv::Vec3b>(0, 0);
        const QString shift = QStringLiteral("Lab %1 %2 %3 -> %4 %5 %6")
                                  .arg(lab_before[0]).arg(lab_before[1]).arg(lab_before[2])
                                  .arg(lab_after[0]).arg(lab_after[1]).arg(lab_after[2]);
        // The bytes are promoted to int before the subtraction, so a drop gives a negative number
        // for qAbs and does not wrap around.
        QVERIFY2(qAbs(lab_after[0] - lab_before[0]) <= 6, qPrintable(shift));
        QVERIFY2(qAbs(lab_after[1] - lab_before[1]) <= 2, qPrintable(shift));
        QVERIFY2(qAbs(lab_after[2] - lab_before[2]) <= 2, qPrintable(shift));
    }

    // Each size is below 8 in at least one direction, so the grid has more tiles than pixels
    // there. 9x1 and 1x17 also exceed 8 in the other direction without dividing by it.
    void clahe_handles_pictures_smaller_than_its_tiles_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3x2") << QSize(3, 2);
        QTest::newRow("9x1") << QSize(9, 1);
        QTest::newRow("1x17") << QSize(1, 17);
    }

    void clahe_handles_pictures_smaller_than_its_tiles()
    {
        QFETCH(QSize, size);
        // RGB32 takes the path that works in the picture's own buffer and RGB888 the one through a
        // copy. Only size and format are checked, not the pixels.
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
            QImage picture = noisy_picture(format, size.width(), size.height());
            apply_clahe(&picture);
            QCOMPARE(picture.size(), size);
            QCOMPARE(picture.format(), QImage::Format_RGB32);
        }
    }

    // Besides the displayed pixels, this pins that the caller's picture is not modified and that
    // the old rectangle is removed. The view may be null.
    void filtered_display_shows_an_enhanced_copy()
    {
        QImage picture = noisy_picture(QImage::Format_RGB32, 40, 30);
        const QImage original = picture;
        QGraphicsScene scene;
        scene.addRect(0, 0, 5, 5);
        show_wavelength_filtered_image(&picture, 511, &scene, nullptr);

        QCOMPARE(picture, original);
        QCOMPARE(scene.items().size(), 1);
        auto *shown = qgraphicsitem_cast<QGraphicsPixmapItem *>(scene.items().first());
        QVERIFY(shown);
        QImage expected = original;
        // The order matters: CLAHE has to see the lightness left by the filter, and the two steps
        // swapped would in general give other pixels.
        apply_wavelength_filter(&expected, 511);
        apply_clahe(&expected);
        QCOMPARE(shown->pixmap().toImage().convertToFormat(QImage::Format_RGB32), expected);
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 40, 30));
    }

    // With nothing to show, the function must return before it clears the scene; the one item
    // counted at the end is the old rectangle.
    void filtered_display_of_null_picture_keeps_the_scene()
    {
        QImage null_picture;
        QGraphicsScene scene;
        scene.addRect(0, 0, 5, 5);
        show_wavelength_filtered_image(&null_picture, 511, &scene, nullptr);
        show_wavelength_filtered_image(nullptr, 511, &scene, nullptr);
        QCOMPARE(scene.items().size(), 1);
    }
};

// The macro creates the application object that pixmaps need before any test runs. The moc output
// is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestImageFilters)
#include "test_image_filters.moc"
