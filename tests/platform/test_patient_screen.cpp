/*
 * Feeds recorded "xrandr --query" answers through two stages. The text goes to
 * parse_xrandr_outputs, whose list primary_output and second_output then search; after that the
 * same answers are scripted as program output, so that XrandrPatientScreen has to query, choose
 * and switch by itself. The launcher keeps waited-for runs in calls() and switching commands in
 * detached_calls(), which lets a test tell asking from acting. The last test leaves the recordings
 * aside, runs the real program against a private X server and has to put DISPLAY back afterwards.
 */
#include "scripted_launcher.h"
#include "missing_tool.h"
#include "virtual_x_server.h"
#include "xrandr_outputs.h"
#include "xrandr_patient_screen.h"

#include <QStandardPaths>
#include <QtTest>

namespace {

// Answers of "xrandr --query" as recorded on workstations.
const QByteArray one_display =
    "Screen 0: minimum 320 x 200, current 1920 x 1080, maximum 16384 x 16384\n"
    "eDP-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis) 344mm x 194mm\n"
    "   1920x1080     60.01*+  59.97    59.96    59.93  \n"
    "   1680x1050     59.95    59.88  \n"
    "HDMI-1 disconnected (normal left inverted right x axis y axis)\n"
    "DP-1 disconnected (normal left inverted right x axis y axis)\n";

// The current width 3840 is 1920 + 1920, the outputs standing side by side. A disconnected output
// is listed between them, so the second display cannot be taken to be simply the next entry.
const QByteArray two_displays =
    "Screen 0: minimum 320 x 200, current 3840 x 1080, maximum 16384 x 16384\n"
    "DP-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis) 527mm x 296mm\n"
    "   1920x1080     60.00*+\n"
    "DVI-D-1 disconnected (normal left inverted right x axis y axis)\n"
    "HDMI-1 connected 1920x1080+1920+0 (normal left inverted right x axis y axis) 598mm x 336mm\n"
    "   1920x1080     60.00*+  50.00    59.94  \n"
    "   1280x720      60.00    50.00  \n";

// HDMI-1 is plugged in but shows no geometry after "connected" and no asterisk at its mode, so it
// has to parse as connected and not active.
const QByteArray second_switched_off =
    "Screen 0: minimum 320 x 200, current 1920 x 1080, maximum 16384 x 16384\n"
    "DP-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis) 527mm x 296mm\n"
    "   1920x1080     60.00*+\n"
    "HDMI-1 connected (normal left inverted right x axis y axis)\n"
    "   1920x1080     60.00 +  50.00    59.94  \n";

// The opposite case: nothing is plugged into HDMI-1, yet it still holds the area 1920x1080+1920+0.
// Connected and active are therefore independent flags, and neither may be derived from the other.
const QByteArray second_disconnected_but_left_on =
    "Screen 0: minimum 320 x 200, current 3840 x 1080, maximum 16384 x 16384\n"
    "DP-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis) 527mm x 296mm\n"
    "   1920x1080     60.00*+\n"
    "HDMI-1 disconnected 1920x1080+1920+0 (normal left inverted right x axis y axis) 0mm x 0mm\n";

// The first connected output, VGA-0, shows no picture and the active one comes later, so list
// order alone would choose the wrong primary. "unknown connection" contains the word "connection"
// but must not count as connected.
const QByteArray no_primary_marked =
    "Screen 0: minimum 8 x 8, current 2944 x 1080, maximum 32767 x 32767\n"
    "VGA-0 connected (normal left inverted right x axis y axis)\n"
    "   1024x768      60.00 +\n"
    "DVI-I-1 connected 1920x1080+0+0 (normal left inverted right x axis y axis) 510mm x 287mm\n"
    "   1920x1080     60.00*+\n"
    "VIRTUAL1 unknown connection (normal left inverted right x axis y axis)\n";

// The width 3000 is 1920 + 1080, as DP-2 is turned on its side. Its line carries the word "left"
// between geometry and bracket. There are no mode lines here, so the active flag has to come from
// the geometry in the output's own line.
const QByteArray rotated_second =
    "Screen 0: minimum 320 x 200, current 3000 x 1920, maximum 16384 x 16384\n"
    "DP-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis) 527mm x 296mm\n"
    "DP-2 connected 1080x1920+1920+0 left (normal left inverted right x axis y axis) 527mm x 296mm\n";

} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once for each
// row that one adds.
class TestPatientScreen : public QObject
{
    Q_OBJECT

private slots:
    void parses_outputs_data();
    void parses_outputs();
    void finds_primary_and_second_data();
    void finds_primary_and_second();
    void switches_the_second_output_with_argument_lists();
    void nothing_is_switched_without_a_second_display_data();
    void nothing_is_switched_without_a_second_display();
    void failing_start_is_reported();
    void real_xrandr_on_a_virtual_server();
};

void TestPatientScreen::parses_outputs_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");   // name:connected primary active; ...
    QTest::newRow("one display") << one_display
                                 << "eDP-1:1 1 1;HDMI-1:0 0 0;DP-1:0 0 0";
    QTest::newRow("two displays") << two_displays << "DP-1:1 1 1;DVI-D-1:0 0 0;HDMI-1:1 0 1";
    QTest::newRow("second switched off") << second_switched_off << "DP-1:1 1 1;HDMI-1:1 0 0";
    // The row reads 0 0 1: not connected, not primary, but still active.
    QTest::newRow("second disconnected, left on") << second_disconnected_but_left_on << "DP-1:1 1 1;HDMI-1:0 0 1";
    QTest::newRow("unknown connection") << no_primary_marked << "VGA-0:1 0 0;DVI-I-1:1 0 1;VIRTUAL1:0 0 0";
    QTest::newRow("rotated") << rotated_second << "DP-1:1 1 1;DP-2:1 0 1";
    QTest::newRow("empty answer") << QByteArray() << "";
    // An error message has no line describing an output, so it gives an empty list just like an
    // empty answer, not an entry named after its first word.
    QTest::newRow("error text") << QByteArray("Can't open display :0\n") << "";
}

void TestPatientScreen::parses_outputs()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    QStringList got;
    // The outputs are folded into one string so that a single comparison covers their number,
    // their order and the three flags, and a failure shows the whole list.
    for (const XrandrOutput &output : parse_xrandr_outputs(answer))
        got << QStringLiteral("%1:%2 %3 %4")
                   .arg(output.name)
                   .arg(int(output.connected))
                   .arg(int(output.primary))
                   .arg(int(output.active));
    QCOMPARE(got.join(QLatin1Char(';')), expected);
}

void TestPatientScreen::finds_primary_and_second_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("second");
    // An empty name is how a missing output shows: both search functions return an output in any
    // case, and the test looks only at its name.
    QTest::newRow("one display") << one_display << "eDP-1" << "";
    QTest::newRow("two displays") << two_displays << "DP-1" << "HDMI-1";
    // HDMI-1 counts as second although it is off; otherwise it could never be switched on.
    QTest::newRow("second switched off") << second_switched_off << "DP-1" << "HDMI-1";
    // HDMI-1 is still active here but is not offered as second, because a display must be
    // connected for that.
    QTest::newRow("second disconnected, left on") << second_disconnected_but_left_on << "DP-1" << "";
    // Without a primary mark the active output is the doctor's one.
    QTest::newRow("no primary marked") << no_primary_marked << "DVI-I-1" << "VGA-0";
    QTest::newRow("nothing") << QByteArray() << "" << "";
}

void TestPatientScreen::finds_primary_and_second()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, primary);
    QFETCH(QString, second);
    const QList<XrandrOutput> outputs = parse_xrandr_outputs(answer);
    QCOMPARE(primary_output(outputs).name, primary);
    QCOMPARE(second_output(outputs).name, second);
}

void TestPatientScreen::switches_the_second_output_with_argument_lists()
{
    // The launcher is not passed to the screen object; it takes effect by being alive while the
    // screen starts its programs.
    ScriptedLauncher launcher;
    XrandrPatientScreen screen(QStringLiteral("/usr/bin/xrandr"));

    // The answer is scripted under the bare name, while the screen starts the program by its full
    // path.
    launcher.script(QStringLiteral("xrandr"), second_switched_off);
    QVERIFY(screen.has_second_display());
    QVERIFY(screen.set_enabled(true));
    launcher.script(QStringLiteral("xrandr"), two_displays);
    QVERIFY(screen.set_enabled(false));

    for (const FakeLauncher::Call &call : launcher.calls()) {
        QCOMPARE(call.program, QStringLiteral("/usr/bin/xrandr"));
        QCOMPARE(call.arguments, QStringList{"--query"});
        QCOMPARE(call.timeout_ms, XrandrPatientScreen::query_timeout_ms);
    }
    // One query comes from has_second_display() and one from each set_enabled() call. The outputs
    // are thus read afresh before each switch, and the answer scripted in between takes effect.
    QCOMPARE(launcher.calls().size(), 3);

    const QList<FakeLauncher::Call> switches = launcher.detached_calls();
    QCOMPARE(switches.size(), 2);
    QCOMPARE(switches[0].program, QStringLiteral("/usr/bin/xrandr"));
    // Both names come from the query answer: HDMI-1 is the second output and DP-1 the primary it
    // is placed beside.
    QCOMPARE(switches[0].arguments, QStringList({"--output", "HDMI-1", "--auto", "--right-of", "DP-1"}));
    QCOMPARE(switches[1].arguments, QStringList({"--output", "HDMI-1", "--off"}));
}

void TestPatientScreen::nothing_is_switched_without_a_second_display_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exit_code");
    QTest::newRow("one display") << "/usr/bin/xrandr" << one_display << 0;
    QTest::newRow("second unplugged") << "/usr/bin/xrandr" << second_disconnected_but_left_on << 0;
    QTest::newRow("no X server") << "/usr/bin/xrandr" << QByteArray("Can't open display\n") << 1;
    // The text alone would show two displays. The exit code 1 must make it worthless, so a failed
    // query never leads to a switch.
    QTest::newRow("xrandr fails but prints") << "/usr/bin/xrandr" << two_displays << 1;
    QTest::newRow("no xrandr") << "" << two_displays << 0;
}

void TestPatientScreen::nothing_is_switched_without_a_second_display()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, answer);
    QFETCH(int, exit_code);
    ScriptedLauncher launcher;
    launcher.script(QStringLiteral("xrandr"), answer, exit_code);
    XrandrPatientScreen screen(program);
    QVERIFY(!screen.has_second_display());
    QVERIFY(!screen.set_enabled(true));
    // Switching off is refused as well, since without a second output there is no name to put into
    // the command.
    QVERIFY(!screen.set_enabled(false));
    QVERIFY(launcher.detached_calls().isEmpty());
    // Without a program path not even the query may be started.
    if (program.isEmpty())
        QVERIFY(launcher.calls().isEmpty());
}

void TestPatientScreen::failing_start_is_reported()
{
    ScriptedLauncher launcher;
    launcher.script(QStringLiteral("xrandr"), two_displays);
    // A process id of 0 stands for a start that failed. The query still succeeds, so the switch
    // command is attempted once and only its result turns the answer to false.
    launcher.set_detached_pid(0);
    XrandrPatientScreen screen(QStringLiteral("/usr/bin/xrandr"));
    QVERIFY(!screen.set_enabled(false));
    QCOMPARE(launcher.detached_calls().size(), 1);
}

void TestPatientScreen::real_xrandr_on_a_virtual_server()
{
    // The real program through the real launcher, against a virtual X
    // server of the test's own with its single output.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xrandr = XrandrPatientScreen::find_program();
    if (xvfb.isEmpty() || xrandr.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("Xvfb or xrandr is not installed"));

    VirtualXServer server;
    QVERIFY2(server.start({QSize(1280, 1024)}), qPrintable(server.failure()));
    // qgetenv gives an empty array both for an unset and for an empty variable, so whether DISPLAY
    // was set has to be remembered separately.
    const bool had_display = qEnvironmentVariableIsSet("DISPLAY");
    const QByteArray old_display = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.display().toLocal8Bit());

    // Everything that needs the server runs before the first check. A failing QCOMPARE or QVERIFY
    // leaves the function at once and would skip the lines that restore DISPLAY for the rest of
    // the process.
    QByteArray answer;
    const int code = ProcessLauncher::instance().run(xrandr, XrandrPatientScreen::query_arguments(), 5000, &answer);
    XrandrPatientScreen screen(xrandr);
    const bool second = screen.has_second_display();
    const bool switched = screen.set_enabled(true);

    if (had_display)
        qputenv("DISPLAY", old_display);
    else
        qunsetenv("DISPLAY");
    server.stop();

    QCOMPARE(code, 0);
    const QList<XrandrOutput> outputs = parse_xrandr_outputs(answer);
    QCOMPARE(outputs.size(), 1);
    QVERIFY(outputs[0].connected);
    QVERIFY(outputs[0].active);
    QCOMPARE(primary_output(outputs).name, outputs[0].name);
    QVERIFY(!second);
    QVERIFY(!switched);
}

// The test itself needs no GUI application, so it also runs on a machine without a display.
QTEST_GUILESS_MAIN(TestPatientScreen)
#include "test_patient_screen.moc"
