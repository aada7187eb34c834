/*
 * Checks the order in which SystemPowerOff tries its commands and when it stops. The class
 * receives a function that turns a tool name into a path, so each test decides which tools exist,
 * while a ScriptedLauncher supplies the exit codes and records the calls. The machine running the
 * test is therefore not switched off.
 */
#include "scripted_launcher.h"
#include "system_power_off.h"

#include <QtTest>

namespace {

// Pretends that every tool asked for is installed.
QString in_usr_bin(const QString &name)
{
    return QStringLiteral("/usr/bin/") + name;
}

} // namespace

class TestPowerOff : public QObject
{
    Q_OBJECT

private slots:
    void asks_systemctl_first();
    void falls_back_in_order_data();
    void falls_back_in_order();
    void missing_tools_are_skipped();
    void never_forces();
};

void TestPowerOff::asks_systemctl_first()
{
    ScriptedLauncher launcher;
    SystemPowerOff power(&in_usr_bin);
    QVERIFY(power.power_off());
    // One accepted command ends the search; the other tools are not asked.
    QCOMPARE(launcher.calls().size(), 1);
    QCOMPARE(launcher.calls()[0].program, QStringLiteral("/usr/bin/systemctl"));
    QCOMPARE(launcher.calls()[0].arguments, QStringList{"poweroff"});
    QCOMPARE(launcher.calls()[0].timeout_ms, SystemPowerOff::timeout_ms);
    QVERIFY(launcher.detached_calls().isEmpty());
}

void TestPowerOff::falls_back_in_order_data()
{
    // The three numbers are the exit codes scripted for the tools: 0 accepts, 1 refuses and -1
    // marks a timeout.
    QTest::addColumn<int>("systemctl");
    QTest::addColumn<int>("loginctl");
    QTest::addColumn<int>("shutdown");
    QTest::addColumn<QStringList>("tried");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("systemctl refused") << 1 << 0 << 0 << QStringList{"systemctl poweroff", "loginctl poweroff"} << true;
    // A timeout is treated like a refusal, so the next tool gets its turn.
    QTest::newRow("systemctl timed out") << -1 << 0 << 0 << QStringList{"systemctl poweroff", "loginctl poweroff"}
                                         << true;
    QTest::newRow("only shutdown") << 1 << 1 << 0
                                   << QStringList{"systemctl poweroff", "loginctl poweroff", "shutdown -h now"} << true;
    // False is returned only after the last command has been refused as well.
    QTest::newRow("all refused") << 1 << 1 << 1
                                 << QStringList{"systemctl poweroff", "loginctl poweroff", "shutdown -h now"} << false;
}

void TestPowerOff::falls_back_in_order()
{
    QFETCH(int, systemctl);
    QFETCH(int, loginctl);
    QFETCH(int, shutdown);
    QFETCH(QStringList, tried);
    QFETCH(bool, accepted);
    ScriptedLauncher launcher;
    launcher.script(QStringLiteral("systemctl"), "Access denied", systemctl);
    launcher.script(QStringLiteral("loginctl"), QByteArray(), loginctl);
    launcher.script(QStringLiteral("shutdown"), QByteArray(), shutdown);
    SystemPowerOff power(&in_usr_bin);
    QCOMPARE(power.power_off(), accepted);
    QStringList got;
    // The path is cut down to the tool name, so "/usr/bin/shutdown" with its arguments "-h" and
    // "now" becomes "shutdown -h now".
    for (const FakeLauncher::Call &call : launcher.calls())
        got << (QFileInfo(call.program).fileName() + QLatin1Char(' ') + call.arguments.join(QLatin1Char(' ')));
    QCOMPARE(got, tried);
}

void TestPowerOff::missing_tools_are_skipped()
{
    ScriptedLauncher launcher;
    // An empty path means the tool is not installed. It is skipped without a start, so the
    // launcher sees a single call although two tools come earlier in the order.
    SystemPowerOff only_shutdown([](const QString &name) {
        return name == QLatin1String("shutdown") ? QStringLiteral("/sbin/shutdown") : QString();
    });
    QVERIFY(only_shutdown.power_off());
    QCOMPARE(launcher.calls().size(), 1);
    QCOMPARE(launcher.calls()[0].program, QStringLiteral("/sbin/shutdown"));
    QCOMPARE(launcher.calls()[0].arguments, QStringList({"-h", "now"}));

    SystemPowerOff nothing([](const QString &) { return QString(); });
    QVERIFY(!nothing.power_off());
    // The count is still 1 from the first object, as both share the launcher; the second one
    // started nothing.
    QCOMPARE(launcher.calls().size(), 1);
}

void TestPowerOff::never_forces()
{
    // Forcing would close the program without saving and ignore the
    // system's inhibitors; none of the commands may carry such an option.
    const QStringList forcing{"-f", "--force", "-ff", "-i", "--ignore-inhibitors", "--no-block", "-r", "--reboot",
                              "halt", "reboot", "--force-poweroff"};
    // This looks at the command table itself and starts nothing, so commands that the other tests
    // never reach are covered too.
    for (const SystemPowerOff::Command &command : SystemPowerOff::commands()) {
        // The table holds bare names; the path must come from the lookup function.
        QVERIFY(!command.program.contains(QLatin1Char('/')));
        for (const QString &argument : command.arguments)
            QVERIFY2(!forcing.contains(argument), qPrintable(command.program + " " + argument));
    }
}

QTEST_GUILESS_MAIN(TestPowerOff)
#include "test_power_off.moc"
