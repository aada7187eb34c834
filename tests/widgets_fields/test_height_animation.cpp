// Panels opened and collapsed by their maximum height.
#include "height_animation.h"

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QWidget>
#include <QtTest>

class TestHeightAnimation : public QObject
{
    Q_OBJECT

private slots:
    void maximum_height_runs_in_250_ms();
};

void TestHeightAnimation::maximum_height_runs_in_250_ms()
{
    QWidget panel;
    panel.setMaximumHeight(0);
    QElapsedTimer clock;
    clock.start();
    animate_maximum_height(&panel, 0, 85);
    // A height strictly between 0 and 85 shows that the change is gradual: a jump straight to 85
    // would pass this wait but fail the next check.
    QTRY_VERIFY_WITH_TIMEOUT(panel.maximumHeight() > 0, 200);
    QVERIFY(panel.maximumHeight() < 85);
    QTRY_COMPARE_WITH_TIMEOUT(panel.maximumHeight(), 85, 2000);
    // Setup time only adds to the reading; 200 leaves 50 ms of slack below 250.
    QVERIFY2(clock.elapsed() >= 200, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!panel.findChild<QAbstractAnimation *>()); // parentless, and gone when done
}

QTEST_MAIN(TestHeightAnimation)
#include "test_height_animation.moc"
