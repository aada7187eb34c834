/*
 * Checks the length and area measured from points on a picture, the marks this leaves in the
 * picture, and the text and scene overlay that present a result. The measuring functions take
 * their coefficient, line colour and thickness from the global measure_draw_settings, so a case
 * that depends on one sets it before the call. The picture is passed by pointer and drawn on in
 * place, which is why cases look at the pixels left behind as well as at the returned number. A
 * refusal is -1, while 0 is a valid result.
 */
#include "globals.h"
#include "measurement.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QtTest>

namespace {

QImage white_picture(int width = 64, int height = 64)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // A new QImage of a given size holds uninitialised memory, so without the fill the pixel
    // checks would compare against chance.
    picture.fill(Qt::white);
    return picture;
}

// Restores the measuring settings a test changed.
struct measure_settings_guard
{
    // Copied when the guard is built, so declare the guard before changing a setting. A failed
    // QCOMPARE returns from the test function early, and the destructor still puts the settings
    // back for the next case.
    measure_settings saved = measure_draw_settings;
    ~measure_settings_guard() { measure_draw_settings = saved; }
};

// QRgb carries alpha too. An RGB32 picture reports alpha 255 and qRgb() sets the same, so the two
// compare equal; a half-transparent pixel of the same colour would not be counted.
int count_pixels(const QImage &picture, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == colour;
    return count;
}

} // namespace

using PointList = QList<QPointF>;

class TestImageMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void length_data()
    {
        QTest::addColumn<PointList>("points");
        QTest::addColumn<double>("coefficient");
        QTest::addColumn<double>("expected");
        // Coordinates lose their fractions before the distance is taken: (10, 0) to (13, 4) is 3
        // across and 4 down, hence 5. The next row multiplies that 5 by 2.5.
        QTest::newRow("fractions truncated") << PointList{{10.9, 0}, {13.2, 4.7}} << 1.0 << 5.0;
        QTest::newRow("coefficient applied") << PointList{{10.9, 0}, {13.2, 4.7}} << 2.5 << 12.5;
        // Tells truncation from rounding down: toward zero the points are (0, -3) and (2, 0),
        // giving the root of 4 + 9. Rounded down they would be (-1, -4) and (2, 0), giving 5.
        QTest::newRow("truncated toward zero") << PointList{{-0.9, -3.7}, {2.5, 0.2}} << 1.0 << std::sqrt(13.0);
        QTest::newRow("horizontal") << PointList{{5, 20}, {35, 20}} << 1.0 << 30.0;
        QTest::newRow("same point") << PointList{{7.2, 7.8}, {7.9, 7.1}} << 1.0 << 0.0;
        // Points are not clamped to the 64 x 64 picture: 30 across and 40 down still measure 50.
        QTest::newRow("outside the picture") << PointList{{60, 60}, {90, 100}} << 1.0 << 50.0;
    }

    void length()
    {
        QFETCH(PointList, points);
        QFETCH(double, coefficient);
        QFETCH(double, expected);
        measure_settings_guard guard;
        measure_draw_settings.length_coefficient = coefficient;
        QImage picture = white_picture();
        // QCOMPARE lets doubles differ by a tiny relative error, which the square root row may
        // need. Against an expected 0 there is no such slack.
        QCOMPARE(measure_length(&picture, &points), expected);
        QCOMPARE(picture.format(), QImage::Format_RGB32);
        QCOMPARE(picture.size(), QSize(64, 64));
    }

    void length_draws_line_and_end_marks_in_measuring_colour()
    {
        measure_settings_guard guard;
        measure_draw_settings.line_color = cv::Scalar(255, 0, 0, 0); // red, in R, G, B order
        measure_draw_settings.line_thickness = 2;
        QImage picture = white_picture();
        PointList points{{5, 20}, {45, 20}};
        measure_length(&picture, &points);
        QCOMPARE(picture.pixel(25, 20), qRgb(255, 0, 0));
        // The cross marks stand across the line at both ends.
        QCOMPARE(picture.pixel(5, 16), qRgb(255, 0, 0));
        // Each mark is probed on a different side, four rows above the line at the left end and
        // four below at the right.
        QCOMPARE(picture.pixel(45, 24), qRgb(255, 0, 0));
        QCOMPARE(picture.pixel(25, 30), qRgb(255, 255, 255));
    }

    void measurement_refuses_data()
    {
        QTest::addColumn<bool>("area");
        QTest::addColumn<PointList>("points");
        QTest::addColumn<bool>("null_picture");
        QTest::newRow("length: no point") << false << PointList{} << false;
        QTest::newRow("length: one point") << false << PointList{{3, 3}} << false;
        QTest::newRow("length: three points") << false << PointList{{3, 3}, {9, 9}, {20, 3}} << false;
        // The number of points is judged even when there is no picture to draw on; with exactly
        // two points a null picture is accepted for a length.
        QTest::newRow("length: three points, null picture") << false << PointList{{3, 3}, {9, 9}, {20, 3}} << true;
        QTest::newRow("area: no point") << true << PointList{} << false;
        QTest::newRow("area: two points") << true << PointList{{3, 3}, {9, 9}} << false;
        QTest::newRow("area: null picture") << true << PointList{{3, 3}, {30, 3}, {3, 30}} << true;
    }

    void measurement_refuses()
    {
        QFETCH(bool, area);
        QFETCH(PointList, points);
        QFETCH(bool, null_picture);
        // Both functions share one signature, so a row's flag picks which to call and the same
        // checks serve both.
        const auto measure = area ? measure_area : measure_length;
        // RGB888 on purpose: a successful measurement leaves RGB32 behind, so a refusal that came
        // after the conversion would show in the format.
        QImage picture = null_picture ? QImage() : white_picture().convertToFormat(QImage::Format_RGB888);
        // Shares its pixels with the picture until one is written; drawing would detach the
        // picture and leave this copy as it was.
        const QImage before = picture;
        QCOMPARE(measure(&picture, &points), -1.0);
        QCOMPARE(picture, before);
        QCOMPARE(picture.format(), before.format());
        if (!area) {
            QCOMPARE(measure_length(&picture, nullptr), -1.0);
            QCOMPARE(measure_length(nullptr, &points), -1.0);
        }
    }

    // The same points as the first length row, so the same 5. An area differs here: it is traced
    // from drawn pixels and is refused without a picture.
    void length_on_null_picture_measures_without_drawing()
    {
        QImage picture;
        PointList points{{10.9, 0}, {13.2, 4.7}};
        QCOMPARE(measure_length(&picture, &points), 5.0);
        QVERIFY(picture.isNull());
    }

    void area_data()
    {
        // The area is that of the traced outline, which runs around the
        // anti-aliased polygon: a 40 x 30 rectangle traces as 42 x 32 less
        // its rounded corners.
        QTest::addColumn<PointList>("points");
        QTest::addColumn<double>("coefficient");
        QTest::addColumn<double>("expected");
        // 42 x 32 is 1344, and the rounded corners take off 2.
        QTest::newRow("rectangle") << PointList{{10, 10}, {50, 10}, {50, 40}, {10, 40}} << 1.0 << 1342.0;
        QTest::newRow("closed as the photo page closes it")
            << PointList{{10, 10}, {50, 10}, {50, 40}, {10, 40}, {10, 10}} << 1.0 << 1342.0;
        // The coefficient multiplies the area once and is not squared: 1342 x 0.5 is 671, where
        // squaring would give 335.5.
        QTest::newRow("coefficient applied") << PointList{{10, 10}, {50, 10}, {50, 40}, {10, 40}} << 0.5 << 671.0;
        QTest::newRow("fractions truncated") << PointList{{10.7, 10.2}, {50.9, 10.5}, {50.1, 40.99}, {10.3, 40.4}}
                                              << 1.0 << 1342.0;
    }

    void area()
    {
        QFETCH(PointList, points);
        QFETCH(double, coefficient);
        QFETCH(double, expected);
        measure_settings_guard guard;
        measure_draw_settings.length_coefficient = coefficient;
        QImage picture = white_picture();
        QCOMPARE(measure_area(&picture, &points), expected);
        QCOMPARE(picture.format(), QImage::Format_RGB32);
    }

    void area_draws_traced_outline_only()
    {
        QImage picture = white_picture();
        PointList points{{10, 10}, {50, 10}, {50, 40}, {10, 40}};
        measure_area(&picture, &points);
        const QRgb outline = qRgb(44, 255, 111);
        // The rectangle is 140 pixels around, so a full outline passes 100 easily while a stray
        // fragment does not.
        QVERIFY(count_pixels(picture, outline) > 100);
        // Outline and white together must make up all 4096 pixels, so nothing of the filled
        // polygon or its softened edges may remain.
        QCOMPARE(count_pixels(picture, outline) + count_pixels(picture, qRgb(255, 255, 255)),
                 picture.width() * picture.height());
        QCOMPARE(picture.pixel(30, 25), qRgb(255, 255, 255));
        QCOMPARE(picture.pixel(2, 60), qRgb(255, 255, 255));
    }

    void area_moves_a_repeated_corner_data()
    {
        QTest::addColumn<PointList>("points");
        QTest::addColumn<PointList>("moved");
        // The third corner truncates to (40, 10), equal to the one before it, and goes one pixel
        // up and left to (39, 9). In the next two rows the coordinate past the picture's edge
        // grows by one instead, 70 to 71.
        QTest::newRow("up and left inside the picture")
            << PointList{{10, 10}, {40, 10}, {40.6, 10.3}, {10, 40}} << PointList{{10, 10}, {40, 10}, {39, 9}, {10, 40}};
        QTest::newRow("right beyond the width")
            << PointList{{10, 10}, {70, 10}, {70, 10}, {10, 40}} << PointList{{10, 10}, {70, 10}, {71, 9}, {10, 40}};
        QTest::newRow("down beyond the height")
            << PointList{{10, 10}, {40, 70}, {40, 70}, {10, 40}} << PointList{{10, 10}, {40, 70}, {39, 71}, {10, 40}};
        // Each corner is compared with its predecessor as already moved: the second becomes (19,
        // 19), so the third no longer repeats it and stays.
        QTest::newRow("three repeats") << PointList{{20, 20}, {20, 20}, {20, 20}, {50, 50}}
                                       << PointList{{20, 20}, {19, 19}, {20, 20}, {50, 50}};
    }

    void area_moves_a_repeated_corner()
    {
        QFETCH(PointList, points);
        QFETCH(PointList, moved);
        QImage picture = white_picture();
        QImage expected_picture = white_picture();
        // The corners moved by hand are measured on a second picture, so the expected area and
        // drawing come from the same code and no traced value is fixed here.
        const double expected = measure_area(&expected_picture, &moved);
        QCOMPARE(measure_area(&picture, &points), expected);
        QCOMPARE(picture, expected_picture);
    }

    void area_without_traceable_outline_is_zero()
    {
        // The polygon's colour on a picture of that colour changes nothing,
        // so there is no outline to trace.
        QImage picture(40, 40, QImage::Format_RGB888);
        picture.fill(qRgb(0, 255, 0));
        const QImage before = picture.convertToFormat(QImage::Format_RGB32);
        PointList points{{5, 5}, {30, 5}, {30, 30}};
        QCOMPARE(measure_area(&picture, &points), 0.0);
        // QImage equality includes the format, so this also requires the RGB888 picture to come
        // back as RGB32, even with nothing traced.
        QCOMPARE(picture, before);
    }

    void shown_values_are_plain_numbers_with_their_unit_data()
    {
        QTest::addColumn<double>("coefficient");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("area");
        // A large picture's area, written "2.15168e+06" in the general form.
        QTest::newRow("large area") << 1.0 << 2151680.0 << "2151680 пикс." << "2151680 пикс.²";
        // At most two decimals, with trailing zeros dropped: 123.4567 gives 123.46, 12.5 stays
        // 12.5 and 0.001 becomes 0.
        QTest::newRow("decimals") << 1.0 << 123.4567 << "123.46 пикс." << "123.46 пикс.²";
        QTest::newRow("trailing zeros") << 1.0 << 12.5 << "12.5 пикс." << "12.5 пикс.²";
        QTest::newRow("zero") << 1.0 << 0.0 << "0 пикс." << "0 пикс.²";
        QTest::newRow("tiny") << 1.0 << 0.001 << "0 пикс." << "0 пикс.²";
        // A coefficient other than 1 changes the unit from pixels to units. The value is shown as
        // given, not multiplied again.
        QTest::newRow("coefficient set") << 0.05 << 1e7 << "10000000 ед." << "10000000 ед.²";
        // The refusal value is shown bare, with no unit.
        QTest::newRow("nothing measured") << 1.0 << -1.0 << "-1" << "-1";
    }

    void shown_values_are_plain_numbers_with_their_unit()
    {
        QFETCH(double, coefficient);
        QFETCH(double, value);
        QFETCH(QString, length);
        QFETCH(QString, area);
        measure_draw_settings.length_coefficient = coefficient;
        QCOMPARE(measured_length_text(value), length);
        QCOMPARE(measured_area_text(value), area);
        measure_draw_settings.length_coefficient = 1.0;
    }

    void overlay_keeps_its_screen_width()
    {
        QGraphicsScene scene;
        add_measure_overlay(&scene, {{0, 0}}, false);
        QVERIFY(scene.items().isEmpty()); // one point draws nothing
        add_measure_overlay(&scene, {{0, 0}, {4000, 3000}, {0, 3000}}, true);
        QCOMPARE(scene.items().size(), 1);
        auto *outline = qgraphicsitem_cast<QGraphicsPathItem *>(scene.items().first());
        QVERIFY(outline);
        // A cosmetic pen keeps its width on screen whatever the view's scale, so an outline over a
        // picture thousands of pixels wide stays visible when zoomed out.
        QVERIFY(outline->pen().isCosmetic());
        QVERIFY(outline->pen().widthF() >= 2);
        QCOMPARE(outline->pen().color(), QColor(44, 255, 111));
        // Closed: back at the first corner.
        const QPainterPath path = outline->path();
        // The last corner given is (0, 3000); an open path would end there.
        QCOMPARE(path.currentPosition(), QPointF(0, 0));
    }
};

// The overlay case builds a QGraphicsScene, which needs a full application object and not just the
// core one.
QTEST_MAIN(TestImageMeasurement)
#include "test_image_measurement.moc"
