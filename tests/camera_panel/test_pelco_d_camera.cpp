/*
 * Drives a PelcoDCamera over a pseudo-terminal and checks from the far end which bytes leave it,
 * how the line is configured and which signals it emits. A test that needs a working port builds
 * its own PtyPair, opens the head on the slave path and reads the master side, so no hardware is
 * needed and no state passes between tests. receive() waits for bytes that must come, while
 * drain() waits a fixed time, mostly to show that none do. Both keep the event loop turning in the
 * meantime, because timers cannot fire without it.
 */
#include "pelco_d_camera.h"
#include "pty_pair.h"

#include <QElapsedTimer>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Must not exist on the machine that runs the tests, as the failure cases rely on opening it being
// refused.
const QString missing_port = QStringLiteral("/dev/orvanta-no-such-serial-port");

// Waits until the master side has received `expected` bytes or more.
QByteArray receive(PtyPair &pty, int expected, int timeout_ms = 2000)
{
    // A timeout is not reported here: the short result goes back and the caller's comparison fails
    // on it. Surplus bytes from the last read are returned too, so they also show up there.
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < expected && clock.elapsed() < timeout_ms) {
        // The 10 ms caps how long one pass may handle events and is not a sleep, so the loop polls
        // until enough bytes are in or the time is up.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        got += pty.read_available();
    }
    return got;
}

// Lets the port flush whatever it queued and returns what arrived.
QByteArray drain(PtyPair &pty, int ms = 150)
{
    QTest::qWait(ms);
    return pty.read_available();
}

} // namespace

class TestPelcoDCamera : public QObject
{
    Q_OBJECT

private slots:
    void opens_and_closes_a_port_with_connected_and_disconnected();
    void opening_again_closes_first();
    void missing_port_stays_closed_and_reports();
    void open_port_then_missing_port_leaves_it_closed();
    void port_is_set_to_9600_8n1();
    void lists_the_system_ports();
    // QtTest finds this by its _data suffix and runs command_frames() once for each row it adds.
    void command_frames_data();
    void command_frames();
    void closed_port_writes_and_reports_nothing();
    void stop_after_sends_the_stop_frame_once_its_time_is_up();
    void destructor_releases_the_port_quietly();
};

void TestPelcoDCamera::opens_and_closes_a_port_with_connected_and_disconnected()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    PelcoDCamera head;
    QVERIFY(!head.is_port_open());
    QSignalSpy connected(&head, &PelcoDCamera::connected);
    QSignalSpy disconnected(&head, &PelcoDCamera::disconnected);
    QSignalSpy errors(&head, &PelcoDCamera::errorOccurred);

    head.open_port(pty.slave_path());
    // No event loop turn lies between the call and this check, so connected must be emitted before
    // open_port() returns.
    QCOMPARE(connected.count(), 1);
    QCOMPARE(disconnected.count(), 0);
    QVERIFY(head.is_port_open());

    head.close_port();
    QCOMPARE(disconnected.count(), 1);
    QVERIFY(!head.is_port_open());

    // Closing a closed port is a no-op.
    head.close_port();
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(connected.count(), 1);
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
}

void TestPelcoDCamera::opening_again_closes_first()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    PelcoDCamera head;
    // One list for both signals records their order, which two separate spies could not show.
    QStringList events;
    connect(&head, &PelcoDCamera::connected, this, [&] { events << "connected"; });
    connect(&head, &PelcoDCamera::disconnected, this, [&] { events << "disconnected"; });

    head.open_port(pty.slave_path());
    head.open_port(pty.slave_path());
    QCOMPARE(events, (QStringList{"connected", "disconnected", "connected"}));
    QVERIFY(head.is_port_open());
}

void TestPelcoDCamera::missing_port_stays_closed_and_reports()
{
    PelcoDCamera head;
    QSignalSpy connected(&head, &PelcoDCamera::connected);
    QSignalSpy disconnected(&head, &PelcoDCamera::disconnected);
    QSignalSpy errors(&head, &PelcoDCamera::errorOccurred);

    head.open_port(missing_port);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(disconnected.count(), 0);
    QVERIFY(!head.is_port_open());

    // A failed open may report more than one error, so it is enough that one text has the expected
    // prefix and a reason after the colon.
    QStringList texts;
    for (const QList<QVariant> &e : errors)
        texts << e.first().toString();
    const QString prefix = QStringLiteral("Failed to open port %1: ").arg(missing_port);
    QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                         [&](const QString &t) { return t.startsWith(prefix) && t.size() > prefix.size(); }),
             qPrintable(texts.join(" | ")));
}

void TestPelcoDCamera::open_port_then_missing_port_leaves_it_closed()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    PelcoDCamera head;
    head.open_port(pty.slave_path());
    QVERIFY(head.is_port_open());
    // Attached after the first open, so the counts below belong to the failed second one alone.
    QSignalSpy connected(&head, &PelcoDCamera::connected);
    QSignalSpy disconnected(&head, &PelcoDCamera::disconnected);

    head.open_port(missing_port);
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(connected.count(), 0);
    QVERIFY(!head.is_port_open());

    // The first pty is still alive, so a byte written to the old port would be seen here.
    head.zoom_tele(5);
    QVERIFY(drain(pty).isEmpty());
}

void TestPelcoDCamera::port_is_set_to_9600_8n1()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    PelcoDCamera head;
    head.open_port(pty.slave_path());
    QVERIFY(head.is_port_open());

    // The line settings as the device sees them, read from the other end.
    const int fd = ::open(pty.slave_path().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    termios t{};
    // Line settings belong to the terminal and not to a descriptor, so this second one reads what
    // the head has set. The result is checked after the close because a failing QCOMPARE returns
    // at once and would leave the descriptor open.
    const int rc = tcgetattr(fd, &t);
    ::close(fd);
    QCOMPARE(rc, 0);
    QCOMPARE(cfgetospeed(&t), speed_t(B9600));
    QCOMPARE(cfgetispeed(&t), speed_t(B9600));
    // CSIZE masks several bits, so the field is compared as a whole; the flags below are single
    // bits that must be clear.
    QCOMPARE(int(t.c_cflag & CSIZE), int(CS8));
    QCOMPARE(int(t.c_cflag & PARENB), 0);
    QCOMPARE(int(t.c_cflag & CSTOPB), 0);
    QCOMPARE(int(t.c_cflag & CRTSCTS), 0);
    QCOMPARE(int(t.c_iflag & (IXON | IXOFF)), 0);
}

void TestPelcoDCamera::lists_the_system_ports()
{
    PelcoDCamera head;
    QSignalSpy ports(&head, &PelcoDCamera::availablePortsChanged);
    head.refresh_ports();
    QCOMPARE(ports.count(), 1);

    // Queried separately from the head, so the test also holds on a machine without ports, where
    // both lists are empty.
    QStringList expected;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        expected << info.portName();
    QCOMPARE(ports.first().first().toStringList(), expected);
}

void TestPelcoDCamera::command_frames_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("expected");
    // The last byte is the sum of the five after ff, modulo 256: 01 + 00 + 20 + 00 + 00 = 21 in
    // hex. The 5 that command_frames() passes to the zoom calls leaves no trace in the frame.
    QTest::newRow("zoom tele") << 0 << QByteArray::fromHex("ff010020000021");
    QTest::newRow("zoom wide") << 1 << QByteArray::fromHex("ff010040000041");
    QTest::newRow("focus near") << 2 << QByteArray::fromHex("ff010100000002");
    QTest::newRow("focus far") << 3 << QByteArray::fromHex("ff010080000081");
    QTest::newRow("stop") << 4 << QByteArray::fromHex("ff010000000001");
}

void TestPelcoDCamera::command_frames()
{
    QFETCH(int, command);
    QFETCH(QByteArray, expected);
    PtyPair pty;
    QVERIFY(pty.ok());
    PelcoDCamera head;
    head.open_port(pty.slave_path());
    QVERIFY(head.is_port_open());

    switch (command) {
    case 0: head.zoom_tele(5); break;
    case 1: head.zoom_wide(5); break;
    case 2: head.focus_near(); break;
    case 3: head.focus_far(); break;
    default: head.send_zoom_command(PelcoDCamera::stop_command, 0); break;
    }
    const QByteArray got = receive(pty, expected.size());
    QCOMPARE(got.toHex(' '), expected.toHex(' '));
    // Shows that exactly one frame was sent, with no repeat or stop after it.
    QVERIFY(drain(pty, 50).isEmpty());
}

void TestPelcoDCamera::closed_port_writes_and_reports_nothing()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    PelcoDCamera head;
    head.open_port(pty.slave_path());
    head.close_port();
    QSignalSpy errors(&head, &PelcoDCamera::errorOccurred);

    head.zoom_tele(5);
    head.zoom_wide(5);
    head.focus_near();
    head.focus_far();
    head.send_zoom_command(PelcoDCamera::stop_command, 0);
    QVERIFY(drain(pty).isEmpty());
    QVERIFY(errors.isEmpty());

    // Never opened at all.
    PelcoDCamera fresh;
    QSignalSpy fresh_errors(&fresh, &PelcoDCamera::errorOccurred);
    fresh.zoom_tele(5);
    // The delay of 0 runs out within the wait below, and the stop must then find no port and stay
    // quiet.
    fresh.stop_after(0);
    QTest::qWait(50);
    QVERIFY(fresh_errors.isEmpty());
}

void TestPelcoDCamera::stop_after_sends_the_stop_frame_once_its_time_is_up()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    PelcoDCamera head;
    head.open_port(pty.slave_path());
    const QByteArray stop = QByteArray::fromHex("ff010000000001");

    // The camera page waits 222 ms after a button release.
    QElapsedTimer clock;
    clock.start();
    // Two calls must give two stop frames, so the second neither restarts nor replaces the first.
    head.stop_after(222);
    head.stop_after(222);
    QTest::qWait(150);
    QVERIFY(pty.read_available().isEmpty());
    const QByteArray got = receive(pty, 2 * stop.size(), 3000);
    // Coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 210, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(got.toHex(' '), (stop + stop).toHex(' '));
}

void TestPelcoDCamera::destructor_releases_the_port_quietly()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    // Held by pointer so that the destructor can be run in mid-test, before the second head tries
    // the port again.
    auto first = std::make_unique<PelcoDCamera>();
    first->open_port(pty.slave_path());
    QVERIFY(first->is_port_open());
    QSignalSpy disconnected(first.get(), &PelcoDCamera::disconnected);

    // While the first holds the port a second one cannot have it.
    PelcoDCamera second;
    second.open_port(pty.slave_path());
    QVERIFY(!second.is_port_open());

    first.reset();
    QCOMPARE(disconnected.count(), 0);
    second.open_port(pty.slave_path());
    QVERIFY(second.is_port_open());
}

// A QCoreApplication is enough, as no widget is created.
QTEST_GUILESS_MAIN(TestPelcoDCamera)
#include "test_pelco_d_camera.moc"
