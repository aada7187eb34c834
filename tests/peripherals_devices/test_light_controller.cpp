/*
 * Checks the light controller's device class against a fake controller, from the bytes of single
 * frames up to queueing, port search and shutdown. With a fake attached, a command goes from
 * CustomDevice into its port thread's queue, through the serial port and into the frames the fake
 * keeps, and answers return as signals. Those results come from another thread and are waited for,
 * whereas the signals of a scan can be read as soon as RefreshCOM returns. Port lister, opener and
 * access check are replaced in the tests and must be set before the scan or command that uses
 * them.
 */
#include "custom_device.h"
#include "fake_light_controller.h"
#include "frame_builder.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

// Needed so that the discovery table can store a port list in a QVariant column and QFETCH can
// take it out again.
Q_DECLARE_METATYPE(QList<serial_port_entry>)

namespace {

// Blanks merely group the bytes for the reader and are dropped before decoding, so "E0 11" gives
// two bytes.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// The controller's port, and nothing else, in the system's port list.
serial_port_lister only(const QString &port)
{
    // The name is captured by value because the device keeps the lister and calls it long after
    // the argument is gone. Vendor 0x045B with product 0 is the pair that the discovery table
    // expects to be chosen.
    return [port] { return QList<serial_port_entry>{{port, QStringLiteral("USB"), 0x045B, 0}}; };
}

// A device that has found the fake controller's port.
std::unique_ptr<CustomDevice> attached_device(FakeLightController &fake)
{
    auto device = std::make_unique<CustomDevice>();
    // The lister has to be in place before the scan, or the scan would look at the ports of the
    // machine running the test.
    device->setPortLister(only(fake.port_path()));
    device->RefreshCOM();
    return device;
}

// Bitwise CRC-16/XMODEM, written independently of the builder's table.
quint16 reference_crc(const QByteArray &bytes, quint16 crc)
{
    // The caller passes the starting value, so one function serves any initial CRC. An empty array
    // returns that value unchanged.
    for (char c : bytes) {
        // The cast to uchar comes first because char may be signed: 0xE0 would otherwise be
        // widened with ones instead of zeros.
        crc ^= quint16(uchar(c) << 8);
        // Highest bit first: when the bit shifted out is one, the polynomial is folded in. From
        // 0x8000 one step gives 0x1021, from 0x0001 it gives 0x0002.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// Looks the slot up by name in the meta-object, so slots that are not public can be called too.
// The direct connection runs it on this thread before returning, and an unknown name gives false.
bool invoke(CustomDevice &device, const char *slot)
{
    return QMetaObject::invokeMethod(&device, slot, Qt::DirectConnection);
}

// The detected port names, in order.
QStringList detected_names(const QSignalSpy &spy)
{
    // Port names are the first argument of the signal. An empty string in the result stands for a
    // signal that announced no port.
    QStringList names;
    for (const QVariantList &d : spy)
        names << d.first().toString();
    return names;
}

} // namespace

// Qt Test runs the private slots in their declared order, and a slot ending in _data fills the
// table for the slot of the same name without it. Fakes and devices are locals of the test that
// needs them, so no queue or connect state passes from one test to the next.
class TestLightController : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void memory_block_carries_its_crc();
    void frames_reach_the_port_byte_exact();
    void silent_device_is_broken_after_three_read_timeouts();
    void trim_keeps_the_twenty_newest_requests();
    void second_connect_on_the_same_port_sends_nothing();
    void discovery_data();
    void discovery();
    void streaming_device_does_not_hold_the_exit();
    void unused_device_is_destroyed_at_once();
    void refresh_runs_every_second();
    void latest_ports_are_the_systems();
    void jog_speeds_halve_towards_one();
    void port_that_cannot_be_opened_is_not_connected();
    void port_refused_by_its_permissions_is_not_connected();
};

void TestLightController::frames_data()
{
    // The first column is a label that frames() turns into a builder call. No slot of the device
    // is invoked by it.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QByteArray>("frame");
    // A frame starts with 0xE0 and ends with 0xC0. Between them stand the command byte, its data
    // and two CRC bytes.
    QTest::newRow("connect") << "connecttodevice" << hex("E0 11 12 A2 C0");
    QTest::newRow("EnLedL") << "EnLedL" << hex("E0 40 02 01 EF 04 C0");
    // Differs from the row above in the lowest data bit alone, so the two CRCs differ by exactly
    // the polynomial: 0xEF04 xor 0xFF25 is 0x1021. This also shows that frames carry the CRC high
    // byte first.
    QTest::newRow("DisLedL") << "DisLedL" << hex("E0 40 02 00 FF 25 C0");
    QTest::newRow("l_PWM(50)") << "l_PWM(50)" << hex("E0 41 01 32 8B 57 C0");
    QTest::newRow("ReadMem") << "ReadMem" << hex("E0 03 20 D1 C0");
    // The 16-bit position 0x7FFF travels high byte first, as 7F FF.
    QTest::newRow("FocusStart") << "FocusStart" << hex("E0 46 7F FF 2D 70 C0");
    // The speed is one signed byte in two's complement: -50 is 256 - 50 = 206, or 0xCE.
    QTest::newRow("jog -50") << "jog(0,-50)" << hex("E0 43 00 CE F8 95 C0");
    // Both marker values turn up inside this frame and have to be escaped: the level 0xC0 becomes
    // DB DC, and the CRC byte 0xE0 becomes DB DE. Unstuffed, the body reads 41 00 C0 E0 08.
    QTest::newRow("r_PWM(0xC0) stuffed") << "r_PWM(192)" << hex("E0 41 00 DB DC DB DE 08 C0");
}

void TestLightController::frames()
{
    QFETCH(QString, slot);
    QFETCH(QByteArray, frame);
    FrameBuilder builder;
    if (slot == "connecttodevice") {
        builder.buildConnect();
        // The connect frame is kept in connectCommand as well as in frame, and both copies have to
        // match.
        QCOMPARE(builder.connectCommand, frame);
    } else if (slot == "EnLedL") {
        builder.buildOutput(2, 1);
    } else if (slot == "DisLedL") {
        builder.buildOutput(2, 0);
    } else if (slot == "l_PWM(50)") {
        builder.buildPwm(1, 50);
    } else if (slot == "ReadMem") {
        builder.buildReadMem();
    } else if (slot == "FocusStart") {
        builder.buildFocusSet(0x7FFF);
    } else if (slot == "jog(0,-50)") {
        builder.buildJog(0, -50);
    } else {
        // Takes whatever label was not matched above, at present the stuffed r_PWM row. A new row
        // needs a branch of its own, or it would be compared with this frame.
        builder.buildPwm(0, 0xC0);
    }
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(builder.frame.toHex(' '), frame.toHex(' '));
    QCOMPARE(builder.timeout, 500u);
}

void TestLightController::memory_block_carries_its_crc()
{
    // The arguments use asymmetric bytes to show order and place: the two addresses fill bytes 0
    // to 7 low byte first, -2 fills bytes 8 to 11 as FE FF FF FF, and the 7, though passed before
    // it, lands in byte 12.
    const QByteArray block = FrameBuilder::memoryBlock(0x01020304, 0xA0B0C0E0, 7, -2);
    QCOMPARE(block.size(), 64);
    QCOMPARE(block.left(13).toHex(' '), QByteArray("04 03 02 01 e0 c0 b0 a0 fe ff ff ff 07"));
    // Bytes 13 to 61 are padding and must be zero, since the CRC covers them too: 13 + 49 = 62.
    QCOMPARE(block.mid(13, 49), QByteArray(49, '\0'));
    // The CRC runs over the 62 bytes before it and starts from 0x1111.
    const quint16 crc = reference_crc(block.left(62), 0x1111);
    // Low byte first here, the reverse of the CRC at the end of a frame.
    QCOMPARE(uchar(block[62]), uchar(crc & 0xFF));
    QCOMPARE(uchar(block[63]), uchar(crc >> 8));

    // In its frame every block byte is stuffed and counted like data.
    FrameBuilder builder;
    builder.buildWriteMemBlock(block);
    // The two markers are cut off before unstuffing, as they are the bytes that stay unescaped.
    QByteArray body = builder.frame.mid(1);
    body.chop(1);
    QByteArray unstuffed;
    for (int i = 0; i < body.size(); ++i) {
        if (uchar(body[i]) == 0xDB) {
            // An escape takes two bytes, hence the extra step of the index: DC stands for C0, DD
            // for DB, and the remaining code, DE, for E0.
            const uchar code = uchar(body[++i]);
            unstuffed.append(char(code == 0xDC ? 0xC0 : code == 0xDD ? 0xDB : 0xE0));
        } else {
            unstuffed.append(body[i]);
        }
    }
    // One command byte, the block of 64 and two CRC bytes.
    QCOMPARE(unstuffed.size(), 1 + 64 + 2);
    QCOMPARE(unstuffed.mid(1, 64), block);
    // The block holds 0xE0 in byte 4, so a start marker would be found inside the frame if
    // stuffing were left out.
    QVERIFY(!builder.frame.mid(1, builder.frame.size() - 2).contains(char(0xE0)));
}

void TestLightController::frames_reach_the_port_byte_exact()
{
    FakeLightController fake;
    QVERIFY(fake.ok());
    auto device = attached_device(fake);
    QCOMPARE(device->currentPortName(), fake.port_path());
    // Set up before the first command, so that no answer can arrive unseen.
    QSignalSpy messages(device.get(), &CustomDevice::comportMessage);

    device->EnLedL();
    device->l_PWM(50);
    device->r_PWM(0xC0);
    QVERIFY(invoke(*device, "ReadMem"));
    // The four frames must arrive in the order of the calls with nothing between them. The gaps
    // inside the literal vanish in hex().
    const QByteArray expected = hex("E0 40 02 01 EF 04 C0  E0 41 01 32 8B 57 C0  E0 41 00 DB DC DB DE 08 C0"
                                    "E0 03 20 D1 C0");
    QTRY_COMPARE(fake.bytes.toHex(' '), expected.toHex(' '));
    // Every answer is passed on as text up to its first zero byte.
    QTRY_COMPARE(messages.count(), 4);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("OK"));
}

void TestLightController::silent_device_is_broken_after_three_read_timeouts()
{
    FakeLightController fake;
    QVERIFY(fake.ok());
    fake.silent = true;
    auto device = attached_device(fake);
    device->connecttodevice();
    // The flag is set by sending the request, not by an answer: this fake never gives one.
    QVERIFY(device->isConnectSent());
    QSignalSpy broken(device.get(), &CustomDevice::deviceBroken);
    QSignalSpy messages(device.get(), &CustomDevice::comportMessage);

    device->EnLedR();
    QTRY_COMPARE(broken.count(), 1);
    // The whole argument list is compared, so the trailing blank of the message counts.
    QVERIFY(messages.contains(QVariantList{QStringLiteral("3 times read timeout ")}));
    // The connect frame went out once and was resent twice before the queue
    // was emptied; the light request never got its turn.
    QCOMPARE(fake.frames.count(hex("E0 11 12 A2 C0")), 3);
    // Gives a light frame that was wrongly left in the queue time to show up before the total is
    // checked.
    QTest::qWait(150);
    QCOMPARE(fake.frames.size(), 3);
    QCOMPARE(device->portThread().pendingRequests(), 0);
    // Broken: the next connect goes out again.
    QVERIFY(!device->isConnectSent());
    fake.silent = false;
    device->connecttodevice();
    // Three frames from the failed attempts and one from the new connect.
    QTRY_COMPARE(fake.frames.size(), 4);
}

void TestLightController::trim_keeps_the_twenty_newest_requests()
{
    FakeLightController fake;
    QVERIFY(fake.ok());
    auto device = attached_device(fake);
    // The port thread is held before it opens the port, so every request is
    // queued when the trim is asked for, however busy the machine.
    QSemaphore entered;
    QSemaphore release;
    // Runs on the port thread and blocks there until released. It refers to locals of this test,
    // so it must be let go before they are destroyed.
    device->portThread().setPortOpener([&](QSerialPort &port, QSerialPort::SerialPortError *, QString *) {
        entered.release();
        release.acquire();
        return port.open(QIODevice::ReadWrite);
    });
    // A failed check returns from the test early. The guard is declared after the device and so is
    // destroyed before it, which frees the port thread before the device is torn down.
    auto let_go = qScopeGuard([&release] { release.release(); });
    device->connecttodevice();
    // Once this succeeds the port thread is known to be inside the opener, with nothing sent yet.
    QVERIFY(entered.tryAcquire(1, 30000));
    for (int level = 1; level <= 25; ++level)
        device->l_PWM(uchar(level));
    // The 25 levels and the connect request, which still counts as pending while its port is being
    // opened.
    QCOMPARE(device->portThread().pendingRequests(), 26);
    device->SendLastCommands();
    let_go.dismiss();
    release.release();
    // The five oldest levels are dropped; the twenty newest go out oldest
    // first. (What becomes of the connect frame queued before them is not
    // weighed here.)
    QList<QByteArray> newest;
    FrameBuilder builder;
    // 25 levels less the five oldest leaves 6 to 25, built here in the order they must arrive.
    for (int level = 6; level <= 25; ++level) {
        builder.buildPwm(1, uchar(level));
        newest << builder.frame;
    }
    builder.buildConnect();
    const QByteArray connect_frame = builder.connectCommand;
    // Works on a copy of the frames without the connect frame, so the count holds whether or not
    // that one was sent.
    const auto levels_sent = [&fake, &connect_frame] {
        QList<QByteArray> sent = fake.frames;
        sent.removeAll(connect_frame);
        return sent;
    };
    QTRY_COMPARE(levels_sent().size(), 20);
    // A twenty-first level would arrive late; the pause lets it be caught by the exact comparison.
    QTest::qWait(100);
    QCOMPARE(levels_sent(), newest);
}

void TestLightController::second_connect_on_the_same_port_sends_nothing()
{
    FakeLightController fake;
    QVERIFY(fake.ok());
    auto device = attached_device(fake);
    device->connecttodevice();
    device->connecttodevice();
    QTRY_COMPARE(fake.frames.size(), 1);
    // Reaching one frame does not prove that a second is not on its way, hence the wait before
    // counting again.
    QTest::qWait(300);
    QCOMPARE(fake.frames.size(), 1);
    // The port vanished and came back: connect again.
    emit device->detectedComPortName(QString());
    emit device->detectedComPortName(fake.port_path());
    device->connecttodevice();
    QTRY_COMPARE(fake.frames.size(), 2);
    // Another name while present keeps the state.
    emit device->detectedComPortName(QStringLiteral("/dev/orvanta-other"));
    QVERIFY(device->isConnectSent());
}

void TestLightController::discovery_data()
{
    QTest::addColumn<QList<serial_port_entry>>("ports");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("detected");
    // The name that Russian Windows gives a USB serial device.
    const QString usb = QStringLiteral("Устройство с последовательным интерфейсом USB");
    // A list holding one empty string expects a signal with an empty name; an empty list expects
    // no signal at all.
    QTest::newRow("no ports") << QList<serial_port_entry>{} << QStringList{"No available ComPorts"}
                              << QStringList{""};
    QTest::newRow("controller") << QList<serial_port_entry>{{"ttyS0", "", 0, 0}, {"ttyACM0", "x", 0x045B, 0}}
                                << QStringList{} << QStringList{"ttyACM0"};
    // Both entries match by vendor and product, and the last match in the list is announced.
    QTest::newRow("later controller wins")
        << QList<serial_port_entry>{{"ttyACM0", "", 0x045B, 0}, {"ttyACM1", usb, 0x045B, 0}} << QStringList{}
        << QStringList{"ttyACM1"};
    QTest::newRow("description alone is not chosen")
        << QList<serial_port_entry>{{"ttyUSB0", usb, 0x1234, 0}} << QStringList{} << QStringList{""};
    QTest::newRow("other product") << QList<serial_port_entry>{{"ttyACM0", "", 0x045B, 1}} << QStringList{}
                                   << QStringList{""};
    // The controller is in this list, yet with three candidates the scan reports the crowd and
    // emits no port name, not even an empty one.
    QTest::newRow("too many devices")
        << QList<serial_port_entry>{{"ttyACM0", "", 0x045B, 0}, {"ttyUSB0", usb, 1, 1}, {"ttyUSB1", usb, 1, 1}}
        << QStringList{"too many devices"} << QStringList{};
}

void TestLightController::discovery()
{
    QFETCH(QList<serial_port_entry>, ports);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, detected);
    CustomDevice device;
    device.setPortLister([ports] { return ports; });
    QSignalSpy message_spy(&device, &CustomDevice::comportMessage);
    QSignalSpy detected_spy(&device, &CustomDevice::detectedComPortName);
    // The scan emits its signals before it returns, so the spies can be read without waiting.
    device.RefreshCOM();
    QStringList got_messages;
    for (const QVariantList &m : message_spy)
        got_messages << m.first().toString();
    QStringList got_detected;
    for (const QVariantList &d : detected_spy)
        got_detected << d.first().toString();
    QCOMPARE(got_messages, messages);
    QCOMPARE(got_detected, detected);
}

void TestLightController::streaming_device_does_not_hold_the_exit()
{
    FakeLightController fake;
    QVERIFY(fake.ok());
    auto device = attached_device(fake);
    QSignalSpy messages(device.get(), &CustomDevice::comportMessage);
    fake.start_streaming();
    // Two requests, so that one can still be waiting while the endless answer to the other is
    // being read.
    device->EnLedL();
    device->EnLedR();
    QTRY_VERIFY(!messages.isEmpty());
    // An answer is cut at its limit, not read for as long as bytes come.
    QVERIFY(messages.first().first().toString().size() <= 4096);
    QElapsedTimer clock;
    clock.start();
    // Destroys the device while bytes still pour in. Streaming is stopped only after the clock has
    // been read, so the exit cannot profit from a quiet port.
    device.reset();
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    fake.stop_streaming();
}

void TestLightController::unused_device_is_destroyed_at_once()
{
    QElapsedTimer clock;
    clock.start();
    {
        CustomDevice device;
        // Constructing a device does not start the port thread, which leaves the destructor no
        // thread to wait for.
        QVERIFY(!device.portThread().isRunning());
    }
    QVERIFY(clock.elapsed() < 100);
}

void TestLightController::refresh_runs_every_second()
{
    CustomDevice device;
    // The default is checked before it is shortened to 20 ms; at 1000 ms, two scans would take the
    // test about two seconds.
    QCOMPARE(device.refreshInterval(), 1000);
    int lists = 0;
    device.setPortLister([&lists] {
        ++lists;
        return QList<serial_port_entry>{};
    });
    device.setRefreshInterval(20);
    QTRY_VERIFY(lists >= 2);
}

void TestLightController::latest_ports_are_the_systems()
{
    // The search's own list is read on a pool thread: the first call waits
    // for its reading, later ones answer the reading before (ports that do
    // not change between the calls).
    const auto names = [](const QList<serial_port_entry> &ports) {
        // Only the names are compared, in the order the lists give them.
        QStringList listed;
        for (const serial_port_entry &port : ports)
            listed << port.name;
        return listed;
    };
    const QStringList system = names(system_serial_ports());
    QCOMPARE(names(latest_system_serial_ports()), system);
    QCOMPARE(names(latest_system_serial_ports()), system);
    QCOMPARE(names(latest_system_serial_ports()), system);
}

void TestLightController::jog_speeds_halve_towards_one()
{
    FakeLightController fake;
    QVERIFY(fake.ok());
    auto device = attached_device(fake);
    // A shorter interval brings the seven frames of the falling sequence sooner.
    device->setJogInterval(60);
    QVERIFY(invoke(*device, "zoomminus_pressed"));
    FrameBuilder builder;
    const auto jog = [&builder](qint8 v) {
        builder.buildJog(0, v);
        return builder.frame;
    };
    // The jog keeps sending while held; a loaded machine may let many more
    // frames arrive before this thread looks, so only the order is checked.
    QTRY_VERIFY(fake.frames.size() >= 7);
    // Letting the button go sends a jog of speed 0, which must be the last frame to arrive.
    QVERIFY(invoke(*device, "zoomminus_released"));
    QTRY_COMPARE(fake.frames.last(), jog(0));
    // Each speed is half of the one before, cut towards zero: -25 gives -12 and -3 gives -1. There
    // it stays, since another halving would give 0 and stop the motion while the button is held.
    const QList<QByteArray> expected{jog(-50), jog(-25), jog(-12), jog(-6), jog(-3), jog(-1), jog(-1)};
    QCOMPARE(fake.frames.mid(0, 7), expected);
    // Covers what lies between the seventh frame and the final stop. With ten frames, those at
    // index 7 and 8 are checked here.
    for (int i = 7; i < fake.frames.size() - 1; ++i)
        QCOMPARE(fake.frames.at(i), jog(-1));
}

void TestLightController::port_that_cannot_be_opened_is_not_connected()
{
    FakeLightController fake;
    QVERIFY(fake.ok());
    CustomDevice device;
    // As for a user outside the dialout group: the port is listed, its open refused.
    std::atomic<bool> refuse{true};
    // An opener that refuses returns false and fills in the code and the reason, which then appear
    // in the message to the user.
    device.portThread().setPortOpener(
        [&refuse](QSerialPort &port, QSerialPort::SerialPortError *code, QString *reason) {
            if (!refuse)
                return port.open(QIODevice::ReadWrite);
            *code = QSerialPort::PermissionError;
            *reason = QStringLiteral("Permission denied");
            return false;
        });
    QList<serial_port_entry> ports{{fake.port_path(), QStringLiteral("USB"), 0x045B, 0}};
    // Captured by reference, so that changing the list below acts as plugging and unplugging.
    device.setPortLister([&ports] { return ports; });
    QSignalSpy detected(&device, &CustomDevice::detectedComPortName);
    QSignalSpy unavailable(&device, &CustomDevice::portUnavailable);
    QSignalSpy dropped(&device.portThread(), &ComThread::timeout);
    device.RefreshCOM();
    QCOMPARE(detected_names(detected), QStringList{fake.port_path()});

    device.connecttodevice();
    device.EnLedL();
    QTRY_COMPARE(unavailable.count(), 1);
    const QString message = unavailable.first().first().toString();
    QVERIFY2(message.contains(fake.port_path()) && message.contains(QStringLiteral("Permission denied")) &&
                 message.contains(QStringLiteral("dialout")),
             qPrintable(message));
    // The refused open is followed by an empty port name, the second entry after the one from the
    // scan.
    QCOMPARE(detected_names(detected).last(), QString());
    QVERIFY(!device.isConnectSent());
    QCOMPARE(device.currentPortName(), QString());
    // Scans that find the same port keep it absent, and say so once.
    device.RefreshCOM();
    device.RefreshCOM();
    // The first two entries are the port and its loss; these two come from the repeated scans.
    QCOMPARE(detected_names(detected).mid(2), (QStringList{QString(), QString()}));
    // Both requests were dropped, unsent, before the thread went idle.
    QTRY_COMPARE(dropped.count(), 2);
    QCOMPARE(unavailable.count(), 1);
    QVERIFY(fake.frames.isEmpty());

    // Unplugged, given access, plugged again: the controller works.
    ports.clear();
    // A scan without the port makes the device forget the refusal, so that the next sighting is
    // announced again.
    device.RefreshCOM();
    refuse = false;
    ports = {{fake.port_path(), QStringLiteral("USB"), 0x045B, 0}};
    device.RefreshCOM();
    QCOMPARE(detected_names(detected).last(), fake.port_path());
    device.connecttodevice();
    QTRY_COMPARE(fake.frames.size(), 1);
    QCOMPARE(unavailable.count(), 1);
}

void TestLightController::port_refused_by_its_permissions_is_not_connected()
{
    CustomDevice device;
    bool refused = true;
    // The check returns the reason for a refusal, and an empty string when the port may be used.
    device.setAccessCheck([&refused](const QString &) {
        return refused ? QStringLiteral("Permission denied") : QString();
    });
    device.setPortLister(only(QStringLiteral("ttyACM0")));
    QSignalSpy detected(&device, &CustomDevice::detectedComPortName);
    QSignalSpy unavailable(&device, &CustomDevice::portUnavailable);
    // Said at the first scan, before any command was sent.
    device.RefreshCOM();
    device.RefreshCOM();
    QCOMPARE(detected_names(detected), (QStringList{QString(), QString()}));
    QCOMPARE(unavailable.count(), 1);
    QVERIFY(unavailable.first().first().toString().contains(QStringLiteral("ttyACM0")));
    // The refusal came from the access check alone; the port thread was not started to try the
    // port.
    QVERIFY(!device.portThread().isRunning());
    // Access given (the udev rules installed): found at the next scan.
    refused = false;
    // No unplugging is needed here, unlike after a failed open: the scan asks the access check
    // again.
    device.RefreshCOM();
    QCOMPARE(detected_names(detected).last(), QStringLiteral("ttyACM0"));
    QCOMPARE(unavailable.count(), 1);
}

// A core application is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestLightController)
#include "test_light_controller.moc"
