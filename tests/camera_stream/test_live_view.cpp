// The camera page's picture road outside the window: the digital zoom's
// crop, the fit into the view, the scene's items of a frame, the recording
// clock, the aim mark and the date stamp.

#include "live_view.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

namespace {

// The snapshot test compares pixels with this same colour written out as a literal, so the two
// must change together. It also has to stay distinct from the red of the aim picture.
QImage coloured(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage frame(width, height, format);
    frame.fill(QColor(20, 120, 220));
    return frame;
}

// Items are told apart by the text stored under data key 0. scene.items() lists children as well
// as top-level items, so an item is found at any depth; without a match the result is null.
QGraphicsItem *named(QGraphicsScene &scene, const QString &name)
{
    for (QGraphicsItem *item : scene.items())
        if (item->data(0).toString() == name)
            return item;
    return nullptr;
}

// The comparison yields a bool that adds 0 or 1. Counting, rather than finding one, is what
// reveals leftovers from an earlier frame.
int count_named(QGraphicsScene &scene, const QString &name)
{
    int count = 0;
    for (QGraphicsItem *item : scene.items())
        count += item->data(0).toString() == name;
    return count;
}

// The side of 70 px gives the half width of 35 on which the edge limits and the expected
// rectangles below are based.
QImage aim_picture()
{
    QImage aim(70, 70, QImage::Format_ARGB32);
    aim.fill(Qt::red);
    return aim;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once per row, so
// both names must be changed together.
class TestLiveView : public QObject
{
    Q_OBJECT

private slots:
    void zoom_crop_data();
    void zoom_crop();
    void fit_keeps_aspect_and_smooths_data();
    void fit_keeps_aspect_and_smooths();
    void recording_clock_text_data();
    void recording_clock_text();
    void scene_items_are_rebuilt_per_frame();
    void aim_kept_35_px_inside_the_edges_data();
    void aim_kept_35_px_inside_the_edges();
    void aim_follows_the_frame_size();
    void aim_lands_scaled_in_a_snapshot();
    void date_stamp_font_grows_with_the_picture();
};

void TestLiveView::zoom_crop_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<double>("factor_after");
    QTest::addColumn<double>("dx_after");

    QTest::newRow("no zoom") << 1.0 << 0.0 << 0.0 << QRect(0, 0, 640, 480) << 1.0 << 0.0;
    QTest::newRow("below one is reset") << 0.5 << 30.0 << 10.0 << QRect(0, 0, 640, 480) << 1.0 << 0.0;
    // The factor is capped at 12, so the part is 640 / 12 = 53 by 480 / 12 = 40 pixels. Centring
    // gives (640 - 53) / 2 = 293 and (480 - 40) / 2 = 220, both rounded down.
    QTest::newRow("above the maximum is capped") << 20.0 << 0.0 << 0.0 << QRect(293, 220, 53, 40) << 12.0 << 0.0;
    QTest::newRow("centred") << 2.0 << 0.0 << 0.0 << QRect(160, 120, 320, 240) << 2.0 << 0.0;
    // The pan is added in frame pixels to the centred corner: 160 + 40 = 200 and 120 - 20 = 100.
    QTest::newRow("panned") << 2.0 << 40.0 << -20.0 << QRect(200, 100, 320, 240) << 2.0 << 40.0;
    // The corner would be at 160 + 500 = 660 and 120 - 500 = -380, and is held at 640 - 320 = 320
    // and 0. Only the rectangle is limited: dx is expected to remain 500 afterwards.
    QTest::newRow("past the edge touches it") << 2.0 << 500.0 << -500.0 << QRect(320, 0, 320, 240) << 2.0 << 500.0;
}

void TestLiveView::zoom_crop()
{
    QFETCH(double, factor);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(QRect, expected);
    QFETCH(double, factor_after);
    QFETCH(double, dx_after);

    // Dividing keeps both values within a byte: 639 / 3 = 213 and 479 / 2 = 239. Three
    // neighbouring columns share a red value and two rows a green one, so the corner is checked
    // only that finely.
    QImage frame(640, 480, QImage::Format_RGB32);
    // Each pixel tells its place: red = x / 3, green = y / 2.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            frame.setPixel(x, y, qRgb(x / 3, y / 2, 0));
    DigitalZoom zoom;
    zoom.factor = factor;
    zoom.dx = dx;
    zoom.dy = dy;
    const QImage part = zoom.crop(frame);
    QCOMPARE(part.size(), expected.size());
    QCOMPARE(part.pixel(0, 0), frame.pixel(expected.topLeft()));
    QCOMPARE(zoom.factor, factor_after);
    QCOMPARE(zoom.dx, dx_after);
}

void TestLiveView::fit_keeps_aspect_and_smooths_data()
{
    QTest::addColumn<QSize>("frame");
    // The format travels as an int, which Qt Test can store without further registration, and is
    // cast back when the picture is built.
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QSize>("shown");

    // The width limits the fit: 1000 * 1080 / 1920 = 562.5, expected as 562.
    QTest::newRow("full hd into a wide view") << QSize(1920, 1080) << int(QImage::Format_RGB32) << QSize(1000, 700)
                                              << QSize(1000, 562);
    QTest::newRow("5 mpx rgb888 into a tall view") << QSize(2592, 1944) << int(QImage::Format_RGB888)
                                                   << QSize(800, 900) << QSize(800, 600);
    QTest::newRow("small frame grows") << QSize(320, 240) << int(QImage::Format_ARGB32) << QSize(640, 640)
                                       << QSize(640, 480);
}

void TestLiveView::fit_keeps_aspect_and_smooths()
{
    QFETCH(QSize, frame);
    QFETCH(int, format);
    QFETCH(QSize, view);
    QFETCH(QSize, shown);

    QImage picture(frame, QImage::Format(format));
    // Left half black, right half white: the fitted edge is smooth.
    picture.fill(Qt::black);
    // The painter is a temporary that ends with this statement, so it has let go of the picture
    // before the scaling reads it.
    QPainter(&picture).fillRect(frame.width() / 2, 0, frame.width() / 2, frame.height(), Qt::white);
    const QImage fitted = scale_frame_to_view(picture, view);
    QCOMPARE(fitted.size(), shown);
    // Both samples lie close to the outer edges, far from the seam in the middle, so smoothing
    // cannot tint them and exact 0 and 255 can be expected.
    QCOMPARE(qRed(fitted.pixel(2, shown.height() / 2)), 0);
    QCOMPARE(qRed(fitted.pixel(shown.width() - 3, shown.height() / 2)), 255);
    QVERIFY(scale_frame_to_view(QImage(), view).isNull());
    QVERIFY(scale_frame_to_view(picture, QSize()).isNull());
}

void TestLiveView::recording_clock_text_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "00:00\t\t";
    QTest::newRow("under a second") << qint64(999) << "00:00\t\t";
    QTest::newRow("seconds padded") << qint64(2700) << "00:02\t\t";
    QTest::newRow("minutes padded") << qint64(65030) << "01:05\t\t";
    QTest::newRow("two digits") << qint64(75300) << "01:15\t\t";
    QTest::newRow("last second of an hour") << qint64(3599999) << "59:59\t\t";
    // Minutes run on past 59 because there is no hours field: 3661 seconds are 61 minutes and 1
    // second.
    QTest::newRow("an hour and more") << qint64(3600000 + 61000) << "61:01\t\t";
}

void TestLiveView::recording_clock_text()
{
    QFETCH(qint64, elapsed);
    QFETCH(QString, text);
    // The leading :: is required, since inside the class the plain name means this test slot and
    // not the function under test.
    QCOMPARE(::recording_clock_text(elapsed), text);
}

void TestLiveView::scene_items_are_rebuilt_per_frame()
{
    QGraphicsScene scene;
    auto *keep = new QGraphicsRectItem(0, 0, 10, 10);
    keep->setData(0, QStringLiteral("resizableFrameItem"));
    AimMark aim(aim_picture());
    QVERIFY(aim.place(QPointF(100, 100), QSizeF(400, 300)));

    // A cleared scene gets its parent again.
    for (int i = 0; i < 3; ++i)
        show_live_frame(&scene, coloured(400, 300), true, &aim);
    QGraphicsItem *parent = named(scene, QStringLiteral("parentItem"));
    QVERIFY(parent);
    parent->setParentItem(nullptr);
    keep->setParentItem(parent);
    // The foreign child now hangs under the parent item. This further frame must replace the
    // frame, border and aim items, yet leave that child in place.
    show_live_frame(&scene, coloured(400, 300), true, &aim);
    QCOMPARE(count_named(scene, QStringLiteral("parentItem")), 1);
    QCOMPARE(count_named(scene, QStringLiteral("frameItem")), 1);
    QCOMPARE(count_named(scene, QStringLiteral("recordingItem")), 1);
    QCOMPARE(count_named(scene, QStringLiteral("aimItem")), 1);
    QCOMPARE(count_named(scene, QStringLiteral("resizableFrameItem")), 1);
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, 400, 300));
    // A failed comparison leaves the test, so the count of one above guarantees that the lookup is
    // not null here.
    auto *border = static_cast<QGraphicsRectItem *>(named(scene, QStringLiteral("recordingItem")));
    // The border is 2 px larger than the frame each way, while the scene rectangle checked above
    // stays at the frame's own size.
    QCOMPARE(border->rect(), QRectF(0, 0, 402, 302));
    QCOMPARE(border->pen().color(), QColor(Qt::red));
    QCOMPARE(border->pen().width(), 4);
    QCOMPARE(named(scene, QStringLiteral("aimItem"))->zValue(), 1.0);
    // The item's position is its top left corner: the aimed point 100 less half the picture, 35.
    QCOMPARE(named(scene, QStringLiteral("aimItem"))->pos(), QPointF(65, 65));

    // Not recording, no aim: only the frame.
    aim.clear();
    show_live_frame(&scene, coloured(200, 150), false, &aim);
    QCOMPARE(count_named(scene, QStringLiteral("recordingItem")), 0);
    QCOMPARE(count_named(scene, QStringLiteral("aimItem")), 0);
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, 200, 150));

    // Clearing deletes the items the scene owns, including the kept one, so the pointers taken
    // above must not be used from here on.
    scene.clear();
    show_live_frame(&scene, coloured(200, 150), false, nullptr);
    QCOMPARE(count_named(scene, QStringLiteral("frameItem")), 1);
}

void TestLiveView::aim_kept_35_px_inside_the_edges_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("placed");
    // On a 400 x 300 frame the accepted points run from 35 to 365 across and from 35 to 265 down,
    // limits included.
    QTest::newRow("20 px from the left") << QPointF(20, 150) << false;
    QTest::newRow("35 px from the left") << QPointF(35, 150) << true;
    QTest::newRow("34 px from the top") << QPointF(200, 34) << false;
    QTest::newRow("34 px from the right") << QPointF(366, 150) << false;
    QTest::newRow("35 px from the bottom") << QPointF(200, 265) << true;
    QTest::newRow("middle") << QPointF(200, 150) << true;
}

void TestLiveView::aim_kept_35_px_inside_the_edges()
{
    QFETCH(QPointF, point);
    QFETCH(bool, placed);
    AimMark aim(aim_picture());
    QCOMPARE(aim.place(point, QSizeF(400, 300)), placed);
    QCOMPARE(aim.is_set(), placed);
}

void TestLiveView::aim_follows_the_frame_size()
{
    AimMark aim(aim_picture());
    QVERIFY(aim.place(QPointF(100, 75), QSizeF(400, 300)));
    // The point is a quarter of the way along both axes. On 800 x 600 that becomes (200, 150), and
    // half of 140 taken off gives the corner (130, 80).
    QCOMPARE(aim.rect_on(QSize(400, 300)), QRect(65, 40, 70, 70));
    // The view grew twice as large: same relative spot, twice the size.
    QCOMPARE(aim.rect_on(QSize(800, 600)), QRect(130, 80, 140, 140));
    QCOMPARE(aim.image_for(QSize(800, 600)).size(), QSize(140, 140));
}

void TestLiveView::aim_lands_scaled_in_a_snapshot()
{
    AimMark aim(aim_picture());
    QVERIFY(aim.place(QPointF(200, 150), QSizeF(400, 300)));
    QImage snapshot = coloured(2000, 1500);
    aim.draw_into(snapshot);
    // 70 px on the shown frame is 350 px on a picture five times as wide,
    // centred on (1000, 750).
    QCOMPARE(QColor(snapshot.pixel(1000, 750)), QColor(Qt::red));
    // The scaled mark starts at 1000 - 175 = 825 and 750 - 175 = 575, so this pixel is just inside
    // its corner, while 820 and 1180 below are just outside its sides.
    QCOMPARE(QColor(snapshot.pixel(826, 576)), QColor(Qt::red));
    QCOMPARE(QColor(snapshot.pixel(820, 750)), QColor(20, 120, 220));
    QCOMPARE(QColor(snapshot.pixel(1180, 750)), QColor(20, 120, 220));

    aim.clear();
    QImage untouched = coloured(2000, 1500);
    aim.draw_into(untouched);
    QCOMPARE(untouched, coloured(2000, 1500));
}

void TestLiveView::date_stamp_font_grows_with_the_picture()
{
    // The stamp's font is width * 12 / 640 points: 48 for 2592 px. Its
    // height shows that size; its place is the bottom right corner.
    auto stamped_rows = [](int width) {
        QImage picture(width, width * 3 / 4, QImage::Format_RGB32);
        picture.fill(Qt::white);
        draw_date_stamp(picture, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        // Starting from the far limits makes a picture without dark pixels report a height of 0,
        // which fails the first check below.
        int top = picture.height();
        int leftmost = picture.width();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qRed(picture.pixel(x, y)) < 128) {
                    top = qMin(top, y);
                    leftmost = qMin(leftmost, x);
                }
        // The height is measured from the topmost dark pixel to the bottom of the picture, so it
        // includes the margin under the text.
        return std::make_pair(picture.height() - top, leftmost);
    };
    const auto large = stamped_rows(2592);
    const auto small = stamped_rows(640);
    // The fonts are 48 and 12 points, a ratio of 4; asking for more than 3 leaves room for
    // rounding and font metrics.
    QVERIFY2(large.first > 3 * small.first, qPrintable(QStringLiteral("%1 vs %2").arg(large.first).arg(small.first)));
    // The picture is 1944 rows high, so the stamp must stay within the lowest 486, and by the next
    // check start to the right of column 864.
    QVERIFY(large.first < 2592 * 3 / 4 / 4);
    QVERIFY(large.second > 2592 / 3);
}

// This variant creates an application object, which pixmaps, scenes and text drawing depend on.
QTEST_MAIN(TestLiveView)
#include "test_live_view.moc"
