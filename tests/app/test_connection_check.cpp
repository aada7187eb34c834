/*
 * Tests check_connected() through its return value and its failure hook. Two tests install a
 * recording hook around a single call, one with a connection that is made and one with a
 * connection that cannot be. The third starts this same executable again with a special argument,
 * because the hook it exercises ends the process.
 */
#include "connection_check.h"

#include <QProcess>
#include <QtTest>

#include <cstring>

namespace {
// Filled by the hook and read by the tests; init() empties it before each test so reports do not
// carry over.
QStringList reported_places;

void record_place(const char *where)
{
    reported_places << QString::fromLatin1(where);
}
}

class TestConnectionCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void made_connection_is_silent();
    void failed_connection_is_reported_with_its_place();
    void test_programs_fail_on_a_broken_connection();

private:
    connection_failure_hook installed_ = nullptr;
};

void TestConnectionCheck::init()
{
    reported_places.clear();
}

void TestConnectionCheck::made_connection_is_silent()
{
    QObject sender;
    QObject receiver;
    installed_ = set_connection_failure_hook(&record_place);
    const bool ok = check_connected(QObject::connect(&sender, &QObject::objectNameChanged, &receiver, [] {}),
                                    "made_connection_is_silent");
    // Put back before the checks, since a failing QVERIFY returns at once and would leave the
    // recorder installed.
    set_connection_failure_hook(installed_);
    QVERIFY(ok);
    QVERIFY(reported_places.isEmpty());
}

void TestConnectionCheck::failed_connection_is_reported_with_its_place()
{
    QObject receiver;
    QObject *no_sender = nullptr;
    // Qt itself warns about the null sender; the check adds its own report.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid null")));
    // An expected message that never arrives fails the test, so this also proves the report was
    // written.
    QTest::ignoreMessage(QtCriticalMsg, "A signal connection could not be made in the_place_of_the_connect");
    installed_ = set_connection_failure_hook(&record_place);
    const bool ok = check_connected(QObject::connect(no_sender, &QObject::objectNameChanged, &receiver, [] {}),
                                    "the_place_of_the_connect");
    set_connection_failure_hook(installed_);
    QVERIFY(!ok);
    QCOMPARE(reported_places, QStringList{QStringLiteral("the_place_of_the_connect")});
}

void TestConnectionCheck::test_programs_fail_on_a_broken_connection()
{
    // The hook every test program installs: a broken connection ends the
    // program as a failure, whatever the build type.
    QProcess probe;
    // The message may go to either stream; merging them lets one read find it.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--break-a-connection")});
    QVERIFY(probe.waitForFinished(60000));
    const QByteArray output = probe.readAll();
    QVERIFY2(probe.exitStatus() == QProcess::CrashExit || probe.exitCode() != 0, output.constData());
    QVERIFY2(output.contains("Test failed: a signal connection could not be made in probe_place"), output.constData());
}

int main(int argc, char **argv)
{
    // Handled before any test runs, so the child process only breaks a connection and does not
    // start children itself.
    if (argc > 1 && std::strcmp(argv[1], "--break-a-connection") == 0) {
        check_connected(false, "probe_place");
        // Reached only if the hook lets the program go on; the parent test then sees exit code 0
        // and fails.
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestConnectionCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_connection_check.moc"
