/*
 * Tests the scaling, layout-clearing and scene-lookup helpers against real Qt objects. The scaling
 * and layout tests are data-driven: each _data function fills the rows its namesake runs through.
 * Object lifetimes are watched through QPointer, which turns null when its target is destroyed.
 */
#include "common_helpers.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

class TestCommonHelpers : public QObject
{
    Q_OBJECT

private slots:
    void scaling_data();
    void scaling();
    void clear_layout_with_nested_layouts_data();
    void clear_layout_with_nested_layouts();
    void find_scene_item_by_name();
};

void TestCommonHelpers::scaling_data()
{
    QTest::addColumn<QSizeF>("from");
    QTest::addColumn<QSizeF>("to");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("double") << QSizeF(100, 50) << QSizeF(200, 100) << QRectF(10, 5, 20, 10) << QRectF(20, 10, 40, 20);
    // Each axis has its own factor, here 960/1920 = 0.5 and 270/1080 = 0.25, so x 192 becomes 96
    // while y 108 becomes 27. A helper using one factor for both would fail this row.
    QTest::newRow("axes apart") << QSizeF(1920, 1080) << QSizeF(960, 270) << QRectF(192, 108, 960, 540)
                                << QRectF(96, 27, 480, 135);
    QTest::newRow("identity") << QSizeF(7, 3) << QSizeF(7, 3) << QRectF(-1, 2, 3, 4) << QRectF(-1, 2, 3, 4);
}

void TestCommonHelpers::scaling()
{
    QFETCH(QSizeF, from);
    QFETCH(QSizeF, to);
    QFETCH(QRectF, rect);
    QFETCH(QRectF, expected);
    // One row serves all three helpers, which ties the point and size results to the rectangle's.
    QCOMPARE(scale_rect(rect, from, to), expected);
    QCOMPARE(scale_point(rect.topLeft(), from, to), expected.topLeft());
    QCOMPARE(scale_size(rect.size(), from, to), expected.size());
}

void TestCommonHelpers::clear_layout_with_nested_layouts_data()
{
    QTest::addColumn<bool>("deleteWidgets");
    QTest::newRow("keep widgets") << false;
    QTest::newRow("delete widgets") << true;
}

void TestCommonHelpers::clear_layout_with_nested_layouts()
{
    QFETCH(bool, deleteWidgets);
    QWidget host;
    auto *outer = new QVBoxLayout(&host);
    QPointer<QLabel> top = new QLabel("top");
    outer->addWidget(top);
    auto *inner = new QHBoxLayout;
    outer->addLayout(inner);
    QPointer<QLabel> nested = new QLabel("nested");
    inner->addWidget(nested);
    auto *innermost = new QVBoxLayout;
    inner->addLayout(innermost);
    QPointer<QLabel> deepest = new QLabel("deepest");
    innermost->addWidget(deepest);
    // A stretch is an item with neither widget nor layout; the count of 0 below requires it to go
    // too.
    outer->addStretch();
    QPointer<QLayout> innerWatch = inner;
    QPointer<QLayout> innermostWatch = innermost;

    clear_layout(outer, deleteWidgets);
    QCOMPARE(outer->count(), 0);
    // Only the contents go: the outer layout itself must stay installed on its widget.
    QCOMPARE(host.layout(), outer);
    QVERIFY(innerWatch.isNull());
    QVERIFY(innermostWatch.isNull());

    // No event loop runs here, so widgets released with deleteLater() would still be alive without
    // this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QLabel> &label : {top, nested, deepest}) {
        QCOMPARE(label.isNull(), deleteWidgets);
        // Kept labels leave the layout but remain children of the host, which still owns them.
        if (label)
            QCOMPARE(label->parentWidget(), &host);
    }
}

void TestCommonHelpers::find_scene_item_by_name()
{
    QVERIFY(!find_scene_item(nullptr, "frameItem"));
    QGraphicsScene scene;
    QVERIFY(!find_scene_item(&scene, "frameItem"));

    auto *upper = scene.addRect(0, 0, 10, 10);
    upper->setData(0, "frameItem");
    upper->setZValue(5);
    auto *lower = scene.addRect(0, 0, 10, 10);
    lower->setData(0, "frameItem");
    lower->setZValue(1);
    auto *other = scene.addRect(0, 0, 10, 10);
    other->setData(0, "aim");

    // Two items share the name and the lower z value wins: 1 against 5 here, then 5 against 9
    // after the change below.
    QCOMPARE(find_scene_item(&scene, "frameItem"), lower);
    QCOMPARE(find_scene_item(&scene, "aim"), other);
    QVERIFY(!find_scene_item(&scene, "missing"));

    lower->setZValue(9);
    QCOMPARE(find_scene_item(&scene, "frameItem"), upper);
}

QTEST_MAIN(TestCommonHelpers)
#include "test_common_helpers.moc"
