/*
 * Checks how a movable frame and its eight size handles behave on a picture: their look, the
 * limits on moving and resizing, and the signal sent on a left release. Qt Test runs init() and
 * cleanup() around each data row, so a row starts with a new scene. The position tests call
 * setPos() and compare where things end up; two others show a view and send mouse events. Tests
 * that rebuild the scene with an unnamed picture expect no limits.
 */
#include "resizable_frame_item.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using Grip = ResizableFrameItem::SizeGripItem;

// A 640 x 480 picture named "frameItem" at (50, 40) of the scene, with the
// frame (100, 100, 200, 150) on it.
class TestResizableFrameItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void look_and_flags();
    void frame_stays_inside_picture_data();
    void frame_stays_inside_picture();
    void frame_is_free_without_picture();
    void handles_sit_on_the_rectangle_data();
    void handles_sit_on_the_rectangle();
    void handle_drag_data();
    void handle_drag();
    void handle_is_free_without_picture();
    void release_signal_data();
    void release_signal();
    void mouse_drag_is_clamped();

private:
    void make_scene(bool named);

    // Owns the picture and the frame as its items; the two pointers below are valid only while
    // this scene lives.
    std::unique_ptr<QGraphicsScene> scene;
    QGraphicsPixmapItem *picture = nullptr;
    ResizableFrameItem *frame = nullptr;
};

void TestResizableFrameItem::make_scene(bool named)
{
    // Assigning a new scene deletes the old one with its items, so a test may call this again
    // after init(); both pointers are then set to the new items.
    scene = std::make_unique<QGraphicsScene>(0, 0, 800, 600);
    QPixmap pixmap(640, 480);
    pixmap.fill(Qt::darkGray);
    picture = scene->addPixmap(pixmap);
    picture->setPos(50, 40);
    // The tests expect the limits to depend on this name: with it unset the picture is still
    // there, but the frame and handles move freely.
    if (named)
        picture->setData(0, QStringLiteral("frameItem"));
    frame = new ResizableFrameItem(picture, 3);
    frame->setRect(100, 100, 200, 150);
    frame->createSizeGrip();
}

void TestResizableFrameItem::init()
{
    make_scene(true);
}

void TestResizableFrameItem::cleanup()
{
    scene.reset();
}

void TestResizableFrameItem::look_and_flags()
{
    QCOMPARE(frame->brush().style(), Qt::NoBrush);
    QCOMPARE(frame->pen().color(), QColor(Qt::red));
    QVERIFY(frame->pen().isCosmetic());
    QVERIFY(frame->flags() & QGraphicsItem::ItemIsMovable);
    QCOMPARE(frame->camId(), 3);
    QCOMPARE(frame->sizeGrip()->parentItem(), frame);
    QCOMPARE(frame->sizeGrip()->boundingRect(), frame->rect());
    QCOMPARE(frame->sizeGrip()->handles().size(), 8);
    // Handles come in a fixed order round the rectangle, corner and edge in turn: 5 is 1 | 4, then
    // edge 1, then 9 is 1 | 8, and so on.
    const int order[] = {5, 1, 9, 8, 10, 2, 6, 4};
    for (int i = 0; i < 8; ++i) {
        auto *handle = frame->sizeGrip()->handles().at(i);
        QCOMPARE(handle->positionFlags(), order[i]);
        // The square is centred on the handle's origin, so pos() and scenePos() give the handle's
        // centre, which the other tests rely on.
        QCOMPARE(handle->rect(), QRectF(-3, -3, 6, 6));
        QCOMPARE(handle->brush().color(), QColor(Qt::lightGray));
        QVERIFY(handle->pen().isCosmetic());
        // Qt reports position changes to itemChange() only for items with this flag.
        QVERIFY(handle->flags() & QGraphicsItem::ItemSendsGeometryChanges);
    }
}

void TestResizableFrameItem::frame_stays_inside_picture_data()
{
    QTest::addColumn<QPointF>("proposed");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("inside moves freely") << QPointF(20, -30) << QPointF(20, -30);
    // The rectangle (100..300, 100..250) keeps one unit inside 640 x 480.
    QTest::newRow("past right") << QPointF(500, 0) << QPointF(339, 0);
    // The left edge stops at 1, so the offset is 1 - 100 = -99; in the row above the right edge
    // stops at 639, and 639 - 300 = 339.
    QTest::newRow("past left") << QPointF(-150, 0) << QPointF(-99, 0);
    QTest::newRow("past top") << QPointF(0, -200) << QPointF(0, -99);
    QTest::newRow("past bottom") << QPointF(0, 400) << QPointF(0, 229);
    // Each axis is limited on its own; downwards the limit is 479 - 250 = 229.
    QTest::newRow("past corner") << QPointF(-1000, 1000) << QPointF(-99, 229);
    QTest::newRow("exactly one unit in") << QPointF(339, -99) << QPointF(339, -99);
}

void TestResizableFrameItem::frame_stays_inside_picture()
{
    QFETCH(QPointF, proposed);
    QFETCH(QPointF, expected);
    frame->setPos(proposed);
    QCOMPARE(frame->pos(), expected);
}

void TestResizableFrameItem::frame_is_free_without_picture()
{
    make_scene(false);
    frame->setPos(1000, -1000);
    QCOMPARE(frame->pos(), QPointF(1000, -1000));
}

void TestResizableFrameItem::handles_sit_on_the_rectangle_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::newRow("as created") << QRectF(100, 100, 200, 150);
    QTest::newRow("after a resize") << QRectF(150, 80, 60, 300);
}

void TestResizableFrameItem::handles_sit_on_the_rectangle()
{
    QFETCH(QRectF, rect);
    if (rect != frame->rect()) {
        // Resize through two corner handles, as the user would.
        frame->sizeGrip()->handle(Grip::Top | Grip::Left)->setPos(rect.topLeft());
        // The first handle left the rectangle at (150, 80) to (300, 250); this one brings the
        // right edge to 210 and the bottom to 380, which gives 60 x 300.
        frame->sizeGrip()->handle(Grip::Bottom | Grip::Right)->setPos(rect.bottomRight());
    }
    QCOMPARE(frame->rect(), rect);
    QCOMPARE(frame->sizeGrip()->boundingRect(), rect);
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // Corner handles sit exactly on the corners, edge handles one unit before the middle: for
    // (100, 100, 200, 150) Top is at x = 100 + 100 - 1 = 199 and Left at y = 100 + 75 - 1 = 174.
    const QMap<int, QPointF> expected = {
        {Grip::Top, {x + w / 2 - 1, y}},        {Grip::Bottom, {x + w / 2 - 1, y + h}},
        {Grip::Left, {x, y + h / 2 - 1}},       {Grip::Top | Grip::Left, {x, y}},
        {Grip::Bottom | Grip::Left, {x, y + h}}, {Grip::Right, {x + w, y + h / 2 - 1}},
        {Grip::Top | Grip::Right, {x + w, y}},  {Grip::Bottom | Grip::Right, {x + w, y + h}},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(frame->sizeGrip()->handle(it.key())->pos(), it.value());
}

void TestResizableFrameItem::handle_drag_data()
{
    QTest::addColumn<QPointF>("frame_pos");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPointF>("proposed");
    QTest::addColumn<QRectF>("rect");
    const QPointF origin(0, 0);
    // The bottom stays at 250, so a top at 60 gives a height of 190; 199 is the handle's own x.
    QTest::newRow("top up") << origin << int(Grip::Top) << QPointF(199, 60) << QRectF(100, 60, 200, 190);
    QTest::newRow("top sideways does not move sideways") << origin << int(Grip::Top) << QPointF(260, 120)
                                                         << QRectF(100, 120, 200, 130);
    // A dragged edge stops at the opposite one, so the top is held at 250 and the height is 0
    // rather than negative.
    QTest::newRow("top below bottom stops there") << origin << int(Grip::Top) << QPointF(199, 400)
                                                  << QRectF(100, 250, 200, 0);
    QTest::newRow("bottom above top stops there") << origin << int(Grip::Bottom) << QPointF(199, 10)
                                                  << QRectF(100, 100, 200, 0);
    QTest::newRow("left past right stops there") << origin << int(Grip::Left) << QPointF(350, 174)
                                                 << QRectF(300, 100, 0, 150);
    QTest::newRow("right past left stops there") << origin << int(Grip::Right) << QPointF(20, 174)
                                                 << QRectF(100, 100, 0, 150);
    QTest::newRow("corner moves two edges") << origin << int(Grip::Bottom | Grip::Right) << QPointF(350, 300)
                                            << QRectF(100, 100, 250, 200);
    QTest::newRow("corner top left") << origin << int(Grip::Top | Grip::Left) << QPointF(80, 90)
                                     << QRectF(80, 90, 220, 160);
    // The picture bounds the handles too: one unit inside 640 x 480,
    // counted in the grip's coordinates (the frame is moved by (100, 50)).
    QTest::newRow("right past picture") << QPointF(100, 50) << int(Grip::Right) << QPointF(900, 174)
                                        << QRectF(100, 100, 439, 150);
    // The top may go to 1 - 50 = -49, which makes the height 250 + 49 = 299; in the row above the
    // right edge stops at 639 - 100 = 539, a width of 439.
    QTest::newRow("top past picture") << QPointF(100, 50) << int(Grip::Top) << QPointF(199, -300)
                                      << QRectF(100, -49, 200, 299);
    // Left stops at 1 - 100 = -99 and bottom at 479 - 50 = 429, so the size is 399 x 329.
    QTest::newRow("corner past picture") << QPointF(100, 50) << int(Grip::Bottom | Grip::Left)
                                         << QPointF(-500, 900) << QRectF(-99, 100, 399, 329);
}

void TestResizableFrameItem::handle_drag()
{
    QFETCH(QPointF, frame_pos);
    QFETCH(int, handle);
    QFETCH(QPointF, proposed);
    QFETCH(QRectF, rect);
    // The frame moves first, because its position shifts the picture's limits in the grip's
    // coordinates.
    frame->setPos(frame_pos);
    frame->sizeGrip()->handle(handle)->setPos(proposed);
    QCOMPARE(frame->rect(), rect);
    QCOMPARE(frame->sizeGrip()->gripRect(), rect);
    // Every handle is placed again on the new rectangle.
    QCOMPARE(frame->sizeGrip()->handle(Grip::Top | Grip::Left)->pos(), rect.topLeft());
    QCOMPARE(frame->sizeGrip()->handle(Grip::Bottom | Grip::Right)->pos(), rect.bottomRight());
    QCOMPARE(frame->sizeGrip()->handle(Grip::Top)->pos(), QPointF(rect.x() + rect.width() / 2 - 1, rect.y()));
}

void TestResizableFrameItem::handle_is_free_without_picture()
{
    make_scene(false);
    // Only x counts for the right handle: the width becomes 2000 - 100 = 1900.
    frame->sizeGrip()->handle(Grip::Right)->setPos(2000, 0);
    QCOMPARE(frame->rect(), QRectF(100, 100, 1900, 150));
}

void TestResizableFrameItem::release_signal_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("emissions");
    // Handle 0 stands for a press on the frame itself.
    QTest::newRow("left on frame") << 0 << int(Qt::LeftButton) << 1;
    QTest::newRow("right on frame") << 0 << int(Qt::RightButton) << 0;
    QTest::newRow("left on handle") << int(Grip::Bottom | Grip::Right) << int(Qt::LeftButton) << 1;
    QTest::newRow("right on handle") << int(Grip::Top) << int(Qt::RightButton) << 0;
}

void TestResizableFrameItem::release_signal()
{
    QFETCH(int, handle);
    QFETCH(int, button);
    QFETCH(int, emissions);
    QGraphicsView view(scene.get());
    view.setFrameShape(QFrame::NoFrame);
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QSignalSpy released(frame, &ResizableFrameItem::mouseReleaseSignal);
    // A point inside the frame, away from its handles, or the handle's centre.
    const QPointF scenePoint = handle ? frame->sizeGrip()->handle(handle)->scenePos()
                                      : frame->mapToScene(QPointF(150, 150));
    const QPoint at = view.mapFromScene(scenePoint);
    QTest::mousePress(view.viewport(), Qt::MouseButton(button), {}, at);
    QTest::mouseRelease(view.viewport(), Qt::MouseButton(button), {}, at);
    QCOMPARE(released.count(), emissions);
    // The signal's argument is the id passed in make_scene(); with no emission the list is empty
    // and first() must not be called.
    if (emissions)
        QCOMPARE(released.first().first().toInt(), 3);
}

void TestResizableFrameItem::mouse_drag_is_clamped()
{
    QGraphicsView view(scene.get());
    view.setFrameShape(QFrame::NoFrame);
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy released(frame, &ResizableFrameItem::mouseReleaseSignal);

    const QPoint start = view.mapFromScene(frame->mapToScene(QPointF(150, 150)));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    // The steps add up to 600 and pass the limit of 339 from the sixth one (360) on, so the frame
    // must stay there for the rest of the drag.
    for (int step = 1; step <= 10; ++step) {
        const QPoint to = start + QPoint(60 * step, 0);
        // No button causes a move, but the held left button must be in the buttons state, or Qt
        // would not drag the item.
        QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start + QPoint(600, 0));
    QCOMPARE(frame->pos(), QPointF(339, 0));
    QCOMPARE(released.count(), 1);
}

// QTEST_MAIN supplies main() with the application object that pixmaps and views need; the moc
// output is included because the test class is defined in this source file.
QTEST_MAIN(TestResizableFrameItem)
#include "test_resizable_frame_item.moc"
