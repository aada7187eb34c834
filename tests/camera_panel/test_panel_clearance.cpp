// The open camera side panel pushes the page's content aside, so no part of
// the live picture lies under it; closed, the content takes its own margin
// back.

#include "panel_clearance.h"

#include <QHBoxLayout>
#include <QtTest>

class test_panel_clearance : public QObject
{
    Q_OBJECT

private slots:
    void content_stays_clear_of_the_open_panel()
    {
        QWidget page;
        page.resize(800, 400);
        auto *content = new QHBoxLayout(&page);
        content->setContentsMargins(40, 9, 10, 10);
        auto *picture = new QWidget(&page);
        content->addWidget(picture);
        auto *panel = new QWidget(&page);
        panel->setGeometry(0, 0, 30, 400); // closed: only its tab shows
        panel->raise();
        panel_clearance clearance(panel, content);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(clearance.left_margin(), 40);
        QCOMPARE(picture->x(), 40);

        // Sliding open, part of the way and then fully, as the user drags it.
        for (int width : {120, 338}) {
            panel->resize(width, 400);
            QCOMPARE(clearance.left_margin(), width + panel_clearance::gap);
            QTRY_VERIFY(picture->geometry().left() > panel->geometry().right());
            QCOMPARE(content->contentsMargins().top(), 9);
            QCOMPARE(content->contentsMargins().right(), 10);
        }

        // Closed again, and hidden: the content's own margin.
        panel->resize(30, 400);
        QCOMPARE(clearance.left_margin(), 40);
        panel->resize(338, 400);
        panel->hide();
        QCOMPARE(clearance.left_margin(), 40);
        QTRY_COMPARE(picture->x(), 40);
    }
};

QTEST_MAIN(test_panel_clearance)
#include "test_panel_clearance.moc"
