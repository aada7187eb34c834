/*
 * Checks reading and setting monitor brightness in percent through a backlight folder, through the
 * ddcutil program, and through an implementation that refuses everything. Backlight tests build a
 * fake device tree in a temporary directory and pass it as the root, then compare the files left
 * behind. Tests of outside programs create a ScriptedLauncher first; it is not handed to the
 * brightness objects, yet it answers their launches and records them for inspection. The launcher
 * must therefore exist before the call under test.
 */
#include "backlight_brightness.h"
#include "ddc_brightness.h"
#include "scripted_launcher.h"
#include "unsupported_brightness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A failed QVERIFY here returns only from this helper: the test is marked failed, but its caller
// carries on. Truncating matters when a longer old value is replaced, as leftover characters would
// otherwise follow the new one. The file is flushed and closed when it goes out of scope.
void write_file(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Trimming drops the trailing newline, so a value compares equal whether or not its writer added
// one. A file that cannot be opened gives the same empty result as an empty file.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().trimmed();
}

// A backlight device folder as the kernel lays it out.
QString add_device(const QString &root, const QString &name, int brightness, int max, const QByteArray &type = "raw")
{
    // The root takes the place of /sys, so each test has its own device tree and the real screen
    // is not touched.
    const QString device = root + QStringLiteral("/class/backlight/") + name;
    write_file(device + QStringLiteral("/brightness"), QByteArray::number(brightness) + '\n');
    write_file(device + QStringLiteral("/max_brightness"), QByteArray::number(max) + '\n');
    write_file(device + QStringLiteral("/type"), type + '\n');
    return device;
}

} // namespace

// QtTest runs the private slots in order of declaration and feeds a slot from the one with the
// same name plus _data. No state is kept between slots: each builds its own folders and launcher.
class TestMonitorBrightness : public QObject
{
    Q_OBJECT

private slots:
    void backlight_scales_readings_data();
    void backlight_scales_readings();
    void backlight_scales_and_clamps_writes_data();
    void backlight_scales_and_clamps_writes();
    void backlight_prefers_firmware_and_skips_broken_devices();
    void backlight_asks_the_session_when_the_file_is_not_writable();
    void exchange_returns_previous_and_restores();
    void unreadable_monitor_is_left_unchanged();
    void unsupported_reports_failure();
    void ddc_parses_brief_answers_data();
    void ddc_parses_brief_answers();
    void ddc_reads_and_sets_through_the_launcher();
    void ddc_failing_program_changes_nothing();
};

void TestMonitorBrightness::backlight_scales_readings_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("percent");
    QTest::newRow("zero") << 0 << 255 << 0;
    QTest::newRow("full") << 255 << 255 << 100;
    // 102 * 100 / 255 is exactly 40.
    QTest::newRow("40 of 255") << 102 << 255 << 40;
    QTest::newRow("intel scale") << 48000 << 96000 << 50;
    // 1 of 7 is 14.29 %, reported as 14.
    QTest::newRow("tiny scale rounds") << 1 << 7 << 14;
    // 300 of 255 would be about 118 %, so the reading is held at 100.
    QTest::newRow("above max is full") << 300 << 255 << 100;
}

void TestMonitorBrightness::backlight_scales_readings()
{
    QFETCH(int, raw);
    QFETCH(int, max);
    QFETCH(int, percent);
    QTemporaryDir root;
    add_device(root.path(), QStringLiteral("panel"), raw, max);
    BacklightBrightness brightness(root.path(), QString());
    QVERIFY(brightness.is_supported());
    QCOMPARE(brightness.brightness(), std::optional<int>(percent));
}

void TestMonitorBrightness::backlight_scales_and_clamps_writes_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("full") << 255 << 100 << QByteArray("255");
    QTest::newRow("off") << 255 << 0 << QByteArray("0");
    QTest::newRow("40 percent") << 255 << 40 << QByteArray("102");
    QTest::newRow("above 100 clamps") << 255 << 150 << QByteArray("255");
    QTest::newRow("negative clamps") << 255 << -5 << QByteArray("0");
    // 96000 * 33 / 100 is exactly 31680, so the value also reads back as 33.
    QTest::newRow("large scale") << 96000 << 33 << QByteArray("31680");
}

void TestMonitorBrightness::backlight_scales_and_clamps_writes()
{
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(QByteArray, written);
    QTemporaryDir root;
    // Starting at half scale (127 or 48000) differs from every expected value, so a write that did
    // nothing would be noticed.
    const QString device = add_device(root.path(), QStringLiteral("panel"), max / 2, max);
    BacklightBrightness brightness(root.path(), QString());
    QVERIFY(brightness.set_brightness(value));
    QCOMPARE(read_file(device + QStringLiteral("/brightness")), written);
    QCOMPARE(brightness.brightness(), std::optional<int>(std::clamp(value, 0, 100)));
}

void TestMonitorBrightness::backlight_prefers_firmware_and_skips_broken_devices()
{
    QTemporaryDir root;
    add_device(root.path(), QStringLiteral("a_raw"), 10, 100, "raw");
    // This one sorts before the usable firmware device, so taking the first firmware entry without
    // checking its maximum would fail the test.
    add_device(root.path(), QStringLiteral("b_broken"), 10, 0, "firmware");   // no usable maximum
    const QString firmware = add_device(root.path(), QStringLiteral("c_acpi"), 10, 100, "firmware");
    BacklightBrightness brightness(root.path(), QString());
    QCOMPARE(brightness.device_path(), firmware);

    QTemporaryDir empty;
    QVERIFY(!BacklightBrightness::available(empty.path()));
    BacklightBrightness none(empty.path(), QStringLiteral("/usr/bin/busctl"));
    ScriptedLauncher launcher;
    QVERIFY(!none.is_supported());
    QVERIFY(!none.brightness());
    QVERIFY(!none.set_brightness(50));
    // Even with a helper program given, nothing is launched when there is no device to name to it.
    QVERIFY(launcher.calls().isEmpty());
}

void TestMonitorBrightness::backlight_asks_the_session_when_the_file_is_not_writable()
{
    QTemporaryDir root;
    const QString device = add_device(root.path(), QStringLiteral("intel_backlight"), 100, 200);
    ScriptedLauncher launcher;
    BacklightBrightness brightness(root.path(), QStringLiteral("/usr/bin/busctl"));
    BacklightBrightness without_helper(root.path(), QString());
    // A brightness file that cannot be opened for writing, even by root.
    const QString file = device + QStringLiteral("/brightness");
    QVERIFY(QFile::remove(file));
    // The link points into a folder that does not exist, so opening it for writing can neither
    // find nor create a target. Removing write permission would not be enough, since root ignores
    // it.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("missing/brightness")), file));

    QVERIFY(brightness.set_brightness(75));
    QCOMPARE(launcher.calls().size(), 1);
    const FakeLauncher::Call call = launcher.calls().first();
    QCOMPARE(call.program, QStringLiteral("/usr/bin/busctl"));
    // 75 % of the maximum 200 is 150, the raw value sent last. The signature "ssu" announces two
    // strings and an unsigned number: subsystem, device name, value.
    QCOMPARE(call.arguments,
             QStringList({"call", "org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                          "org.freedesktop.login1.Session", "SetBrightness", "ssu", "backlight", "intel_backlight",
                          "150"}));

    launcher.script(QStringLiteral("busctl"), "Access denied", 1);
    QVERIFY(!brightness.set_brightness(75));

    QVERIFY(!without_helper.set_brightness(75));
    // The two calls are the accepted one and the denied one; the object without a helper path
    // fails without launching anything.
    QCOMPARE(launcher.calls().size(), 2);
}

void TestMonitorBrightness::exchange_returns_previous_and_restores()
{
    // The negatoscope page: full brightness on entry, the old value on leaving.
    QTemporaryDir root;
    const QString device = add_device(root.path(), QStringLiteral("panel"), 40, 100);
    BacklightBrightness brightness(root.path(), QString());
    const std::optional<int> saved = brightness.exchange_brightness(100);
    QCOMPARE(saved, std::optional<int>(40));
    QCOMPARE(read_file(device + QStringLiteral("/brightness")), QByteArray("100"));
    // The dereference relies on the comparison above, which leaves the test if no earlier value
    // was returned.
    QCOMPARE(brightness.exchange_brightness(*saved), std::optional<int>(100));
    QCOMPARE(read_file(device + QStringLiteral("/brightness")), QByteArray("40"));
}

void TestMonitorBrightness::unreadable_monitor_is_left_unchanged()
{
    QTemporaryDir root;
    const QString device = add_device(root.path(), QStringLiteral("panel"), 40, 100);
    BacklightBrightness brightness(root.path(), QString());
    // Replaces the valid 40 after the object is built. With no previous value to return, the
    // exchange must not write either, or the caller could not restore the old brightness.
    write_file(device + QStringLiteral("/brightness"), "garbage\n");
    QVERIFY(!brightness.exchange_brightness(100));
    QCOMPARE(read_file(device + QStringLiteral("/brightness")), QByteArray("garbage"));
}

void TestMonitorBrightness::unsupported_reports_failure()
{
    ScriptedLauncher launcher;
    UnsupportedBrightness brightness;
    QVERIFY(!brightness.is_supported());
    QVERIFY(!brightness.brightness());
    QVERIFY(!brightness.set_brightness(100));
    QVERIFY(!brightness.exchange_brightness(100));

    // The braces are needed: with parentheses around QString() this line would declare a function
    // instead of an object.
    DdcBrightness no_program{QString()};
    QVERIFY(!no_program.is_supported());
    QVERIFY(!no_program.exchange_brightness(100));
    QVERIFY(launcher.calls().isEmpty());
}

void TestMonitorBrightness::ddc_parses_brief_answers_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("current");   // -1: no reading
    QTest::addColumn<int>("maximum");
    QTest::newRow("usual") << QByteArray("VCP 10 C 40 100\n") << 40 << 100;
    QTest::newRow("own scale") << QByteArray("VCP 10 C 120 255\n") << 120 << 255;
    QTest::newRow("after a notice") << QByteArray("Display 1\nVCP 10 C 75 100\n") << 75 << 100;
    // 120 of 100 is held at the maximum, and the answer is accepted without a final newline.
    QTest::newRow("current above maximum") << QByteArray("VCP 10 C 120 100") << 100 << 100;
    QTest::newRow("error") << QByteArray("VCP 10 ERR\n") << -1 << 0;
    QTest::newRow("no display") << QByteArray("Display not found\n") << -1 << 0;
    // A zero maximum has to be rejected because a percentage would divide by it.
    QTest::newRow("zero maximum") << QByteArray("VCP 10 C 0 0\n") << -1 << 0;
    QTest::newRow("not continuous") << QByteArray("VCP 10 SNC x01\n") << -1 << 0;
    QTest::newRow("empty") << QByteArray() << -1 << 0;
}

void TestMonitorBrightness::ddc_parses_brief_answers()
{
    QFETCH(QByteArray, output);
    QFETCH(int, current);
    QFETCH(int, maximum);
    const std::optional<DdcBrightness::Reading> reading = DdcBrightness::parse_brief_reading(output);
    // A negative expected value means no reading. The maximum in those rows is a filler that is
    // not compared.
    QCOMPARE(reading.has_value(), current >= 0);
    if (reading) {
        QCOMPARE(reading->current, current);
        QCOMPARE(reading->maximum, maximum);
    }
}

void TestMonitorBrightness::ddc_reads_and_sets_through_the_launcher()
{
    ScriptedLauncher launcher;
    launcher.script(QStringLiteral("ddcutil"), "VCP 10 C 102 255\n");
    DdcBrightness brightness(QStringLiteral("/usr/bin/ddcutil"));
    QVERIFY(brightness.is_supported());
    // The reading 102 of 255 gives the returned 40 %, and its maximum also supplies the scale for
    // the write. One query therefore serves both, which is why just two launches are expected
    // below.
    QCOMPARE(brightness.exchange_brightness(150), std::optional<int>(40));

    const QList<FakeLauncher::Call> calls = launcher.calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].program, QStringLiteral("/usr/bin/ddcutil"));
    QCOMPARE(calls[0].arguments, QStringList({"--brief", "getvcp", "10"}));
    QCOMPARE(calls[0].timeout_ms, DdcBrightness::timeout_ms);
    QCOMPARE(calls[1].arguments, QStringList({"setvcp", "10", "255"}));   // clamped to 100 %, monitor scale
}

void TestMonitorBrightness::ddc_failing_program_changes_nothing()
{
    ScriptedLauncher launcher;
    launcher.script(QStringLiteral("ddcutil"), "No monitor detected\n", 1);
    DdcBrightness brightness(QStringLiteral("/usr/bin/ddcutil"));
    QVERIFY(!brightness.exchange_brightness(100));
    QVERIFY(!brightness.set_brightness(100));   // the scale is unknown without a reading
    for (const FakeLauncher::Call &call : launcher.calls())
        QVERIFY(!call.arguments.contains(QStringLiteral("setvcp")));

    // A new script for the same program name replaces the earlier answer.
    launcher.script(QStringLiteral("ddcutil"), "VCP 10 C 50 100\n");
    QCOMPARE(brightness.brightness(), std::optional<int>(50));
    launcher.script(QStringLiteral("ddcutil"), "I2C error\n", 1);
    // The successful reading just before does not help: once the program fails, setting must
    // report failure.
    QVERIFY(!brightness.set_brightness(80));
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestMonitorBrightness)
#include "test_monitor_brightness.moc"
