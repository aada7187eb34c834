// The examination light's total and balance turned into left and right
// levels, and the levels into the controller's PWM values.

#include "light_levels.h"

#include <QtTest>

class TestLightLevels : public QObject
{
    Q_OBJECT

private slots:
    void levels_and_pwm_data();
    void levels_and_pwm();
    void stored_levels_are_held_to_their_ranges_data();
    void stored_levels_are_held_to_their_ranges();
};

void TestLightLevels::levels_and_pwm_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("balance");
    QTest::addColumn<bool>("balance_moved"); // else the total was moved
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("new_total");
    QTest::addColumn<int>("pwm_left");
    QTest::addColumn<int>("pwm_right");
    QTest::newRow("defaults, balance to 0") << 100 << 0 << true << 50 << 50 << 100 << 50 << 50;
    QTest::newRow("total 99, balance 50") << 99 << 50 << true << 25 << 74 << 99 << 25 << 74;
    QTest::newRow("total 198 all right") << 198 << 99 << true << 0 << 99 << 99 << 1 << 99;
    QTest::newRow("total 198 all left") << 198 << -99 << true << 99 << 0 << 99 << 99 << 1;
    // An odd total split by the total rule gives the left light the extra
    // step; centring the balance splits it evenly and keeps the total.
    QTest::newRow("total 99 set, balance 0") << 99 << 0 << false << 50 << 49 << 99 << 50 << 49;
    QTest::newRow("balance to 0 at total 99") << 99 << 0 << true << 49 << 49 << 99 << 49 << 49;
    QTest::newRow("total 0") << 0 << 30 << false << 0 << 0 << 0 << 1 << 1;
}

void TestLightLevels::levels_and_pwm()
{
    QFETCH(int, total);
    QFETCH(int, balance);
    QFETCH(bool, balance_moved);
    LightLevels levels;
    if (balance_moved) {
        levels.total = total;
        levels.set_balance(balance);
    } else {
        levels.balance = balance;
        levels.set_total(total);
    }
    QTEST(levels.left, "left");
    QTEST(levels.right, "right");
    QTEST(levels.total, "new_total");
    levels.to_pwm();
    QTEST(levels.left, "pwm_left");
    QTEST(levels.right, "pwm_right");
}

void TestLightLevels::stored_levels_are_held_to_their_ranges_data()
{
    QTest::addColumn<QVector<int>>("stored"); // balance, total, left, right
    QTest::addColumn<QVector<int>>("held");
    QTest::newRow("in range") << QVector<int>{-20, 120, 40, 80} << QVector<int>{-20, 120, 40, 80};
    QTest::newRow("limits") << QVector<int>{-99, 198, 0, 99} << QVector<int>{-99, 198, 0, 99};
    // 300 sent as a byte would reach the controller as 44.
    QTest::newRow("above") << QVector<int>{100, 199, 300, 256} << QVector<int>{99, 198, 99, 99};
    QTest::newRow("below") << QVector<int>{-1000, -1, -5, -300} << QVector<int>{-99, 0, 0, 0};
}

void TestLightLevels::stored_levels_are_held_to_their_ranges()
{
    QFETCH(QVector<int>, stored);
    QFETCH(QVector<int>, held);
    LightLevels levels;
    levels.load(stored[0], stored[1], stored[2], stored[3]);
    QCOMPARE((QVector<int>{levels.balance, levels.total, levels.left, levels.right}), held);
    // Whatever was stored, what the controller gets is a level it knows.
    levels.to_pwm();
    QVERIFY(levels.left >= 1 && levels.left <= LightLevels::max_level);
    QVERIFY(levels.right >= 1 && levels.right <= LightLevels::max_level);
    levels.load(stored[0], stored[1], stored[2], stored[3]);
    levels.set_total(stored[1]);
    QVERIFY(levels.left >= 0 && levels.left <= LightLevels::max_level);
    QVERIFY(levels.total >= 0 && levels.total <= LightLevels::max_total);
}

QTEST_APPLESS_MAIN(TestLightLevels)
#include "test_light_levels.moc"
