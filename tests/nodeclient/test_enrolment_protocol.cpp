/*
 * Checks the client's building blocks inside the test process, without a socket or a second
 * program: frame encoding and decoding, the bytes of each request, the machine id, the request
 * numbers with their outcome keys, the log line and the configuration read from the environment.
 * Most tests come in pairs, where the _data slot fills a table and the slot of the same name runs
 * once per row. The decoder tests cut a byte stream into pieces, feed these one at a time and
 * compare what comes out, so a row describes how the bytes arrive as well as what they hold.
 */
#include "client_config.h"
#include "client_log.h"
#include "enrolment_requests.h"
#include "frame_codec.h"
#include "machine_fingerprint.h"
#include "tcp_client.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <QtTest>

namespace {

// Uses the client's own encoder, so the decoder tests build on the byte layout that frame_layout
// compares with hand-written hex.
QByteArray frame(quint8 code, const QByteArray &text)
{
    QByteArray message(1, static_cast<char>(code));
    message += text;
    return encode_frame(message);
}

// A header without a body lets a test announce a zero, negative or huge length without supplying
// the bytes.
QByteArray length_only(qint32 length)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(length, bytes.data());
    return bytes;
}

// The two lists run in parallel: texts.at(i) belongs to the message with codes.at(i).
struct Received
{
    QList<quint8> codes;
    QStringList texts;
};

// Feeds the pieces one by one and collects every message as soon as it is
// complete.
Received decode_pieces(const QList<QByteArray> &pieces, bool *broken = nullptr)
{
    FrameDecoder decoder;
    Received got;
    for (const QByteArray &piece : pieces) {
        decoder.feed(piece);
        // One piece may complete several frames or none, so the decoder is emptied after each feed
        // before the next piece goes in.
        while (auto message = decoder.next()) {
            got.codes << message->code;
            got.texts << message->decoded_text();
        }
    }
    if (broken)
        *broken = decoder.broken();
    return got;
}

// Cuts are offsets from the start of the bytes, not piece lengths, and must ascend. Cuts {1, 3} in
// 8 bytes give pieces of 1, 2 and 5 bytes; n cuts give n + 1 pieces.
QList<QByteArray> split_at(const QByteArray &bytes, const QList<int> &cuts)
{
    QList<QByteArray> pieces;
    int from = 0;
    for (int cut : cuts) {
        pieces << bytes.mid(from, cut - from);
        from = cut;
    }
    pieces << bytes.mid(from);
    return pieces;
}

} // namespace

Q_DECLARE_METATYPE(QList<QByteArray>)

class TestEnrolmentProtocol : public QObject
{
    Q_OBJECT

private slots:
    void frame_layout_data();
    void frame_layout();
    void reassembly_data();
    void reassembly();
    void nothing_after_a_negative_length();
    void frame_length_limit();
    void empty_frames_read_in_one_pass();
    void client_messages_data();
    void client_messages();
    void machine_id_from_serial_data();
    void machine_id_from_serial();
    void machine_id_without_serial();
    void machine_id_is_stable();
    void request_numbers_data();
    void request_numbers();
    void outcome_keys();
    void log_line_format();
    void real_timer_and_port_values();
    void environment_overrides_data();
    void environment_overrides();
};

void TestEnrolmentProtocol::frame_layout_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("code only") << QByteArray("\x05", 1) << QByteArray::fromHex("0100000005");
    // The literal is written in two parts because a hex escape takes every hex digit that follows
    // it; in one piece, the 4 and the 2 would become part of the escape.
    QTest::newRow("ascii text") << QByteArray("\x01" "42") << QByteArray::fromHex("03000000013432");
    // The length counts bytes, not letters: one code byte and the two UTF-8 bytes d0 af make 3.
    QTest::newRow("russian text") << (QByteArray("\x03") + QString::fromUtf8("Я").toUtf8())
                                  << QByteArray::fromHex("0300000003d0af");
    // One code byte and 299 letters make 300, or 0x012c, which travels as 2c 01 00 00. A length
    // below 256 would not show whether the upper bytes are in the right order.
    QTest::newRow("length over one byte") << (QByteArray("\x00", 1) + QByteArray(299, 'a'))
                                          << (QByteArray::fromHex("2c01000000") + QByteArray(299, 'a'));
}

void TestEnrolmentProtocol::frame_layout()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, wire);
    QCOMPARE(encode_frame(message), wire);
}

void TestEnrolmentProtocol::reassembly_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<quint8>>("codes");
    QTest::addColumn<QStringList>("texts");

    const QByteArray nodeId = frame(1, "123");
    const QByteArray twoFrames = frame(13, {}) + frame(15, {});

    QTest::newRow("whole frame") << QList<QByteArray>{nodeId} << QList<quint8>{1} << QStringList{"123"};
    QTest::newRow("2 and 6 bytes") << split_at(frame(1, "456"), {2}) << QList<quint8>{1} << QStringList{"456"};
    QTest::newRow("byte by byte") << split_at(nodeId, {1, 2, 3, 4, 5, 6, 7}) << QList<quint8>{1}
                                  << QStringList{"123"};
    // The cut after byte 4 leaves the decoder with a full header and no body, a state it must keep
    // until the next piece.
    QTest::newRow("length complete, message not") << split_at(nodeId, {4}) << QList<quint8>{1}
                                                  << QStringList{"123"};
    QTest::newRow("two frames in one read") << QList<QByteArray>{twoFrames} << QList<quint8>{13, 15}
                                            << QStringList{"", ""};
    // Each of the three frames is 5 bytes long, so the cut at 7 falls two bytes into the second
    // header. The first piece yields code 13 alone, the second yields both 15 and 18.
    QTest::newRow("second frame split") << split_at(twoFrames + frame(18, {}), {7})
                                        << QList<quint8>{13, 15, 18} << QStringList{"", "", ""};
    QTest::newRow("zero length skipped") << QList<QByteArray>{length_only(0) + frame(4, "9")}
                                         << QList<quint8>{4} << QStringList{"9"};
    // The stream is 5 + 4 + 4 + 5 bytes. The cut at 6 splits the first empty header after one
    // byte, and the cut at 9 falls exactly between the two empty headers.
    QTest::newRow("zero lengths between frames")
        << split_at(frame(13, {}) + length_only(0) + length_only(0) + frame(5, {}), {6, 9})
        << QList<quint8>{13, 5} << QStringList{"", ""};
    // The size is given because the literal holds a zero byte. The frame carries all 7 bytes of
    // text, and the decoded text ends before the zero.
    QTest::newRow("text cut at zero byte") << QList<QByteArray>{frame(1, QByteArray("77\0junk", 7))}
                                           << QList<quint8>{1} << QStringList{"77"};
    // Header and code take 5 bytes, so the cut at 6 splits the first two-byte letter. Text turned
    // into a string piece by piece would lose that letter.
    QTest::newRow("russian text") << split_at(frame(8, QString::fromUtf8("Ошибка базы").toUtf8()), {6})
                                  << QList<quint8>{8} << QStringList{QString::fromUtf8("Ошибка базы")};
    QTest::newRow("code above the table") << QList<QByteArray>{frame(200, "x")} << QList<quint8>{200}
                                          << QStringList{"x"};
    // The second frame is 6 bytes long and its last byte never comes. It must yield no message,
    // and waiting for the rest must not count as broken.
    QTest::newRow("incomplete frame stays") << QList<QByteArray>{frame(5, {}) + frame(1, "9").left(5)}
                                            << QList<quint8>{5} << QStringList{""};
}

void TestEnrolmentProtocol::reassembly()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<quint8>, codes);
    QFETCH(QStringList, texts);
    // Starts at the value the test does not expect, so the final check passes only if
    // decode_pieces has written the decoder's state.
    bool broken = true;
    const Received got = decode_pieces(pieces, &broken);
    QCOMPARE(got.codes, codes);
    QCOMPARE(got.texts, texts);
    QVERIFY(!broken);
}

// A negative length ends the stream for good. The frame before it is still delivered, while later
// ones are lost whether they come in the same piece or in the next.
void TestEnrolmentProtocol::nothing_after_a_negative_length()
{
    bool broken = false;
    const Received got =
        decode_pieces({frame(13, {}) + length_only(-1) + frame(1, "5"), frame(18, {})}, &broken);
    QCOMPARE(got.codes, QList<quint8>{13});
    QVERIFY(broken);

    // INT_MIN has no positive counterpart in 32 bits, so a range check that first negates the
    // length would let it through.
    const Received minimum = decode_pieces({length_only(INT_MIN), frame(1, "5")}, &broken);
    QVERIFY(minimum.codes.isEmpty());
    QVERIFY(broken);
}

void TestEnrolmentProtocol::frame_length_limit()
{
    // The longest frame taken is read whole; one byte more breaks the
    // connection as soon as the length arrives, before any text is kept.
    bool broken = true;
    // The limit counts the code byte too, which leaves max_frame_length - 1 bytes for the text.
    // The short frame sent after it shows that decoding goes on normally at the limit.
    const QByteArray longest = frame(1, QByteArray(FrameDecoder::max_frame_length - 1, '7'));
    const Received whole = decode_pieces({longest, frame(4, "2")}, &broken);
    QCOMPARE(whole.codes, (QList<quint8>{1, 4}));
    QCOMPARE(whole.texts.first().size(), FrameDecoder::max_frame_length - 1);
    QVERIFY(!broken);

    FrameDecoder decoder;
    decoder.feed(length_only(FrameDecoder::max_frame_length + 1));
    QVERIFY(!decoder.next());
    QVERIFY(decoder.broken());
    // Broken is a final state: another megabyte of input yields no message.
    decoder.feed(QByteArray(1 << 20, 'x'));
    QVERIFY(!decoder.next());

    const Received huge = decode_pieces({frame(13, {}) + length_only(100 * 1024 * 1024), QByteArray(4096, 'x')}, &broken);
    QCOMPARE(huge.codes, QList<quint8>{13});
    QVERIFY(broken);
}

void TestEnrolmentProtocol::empty_frames_read_in_one_pass()
{
    // Two megabytes of zero-length frames (half a million headers) before a
    // reply. Cutting each header from the front of the buffer moves the rest
    // every time, about half a terabyte in all (minutes); one pass reads two
    // megabytes (milliseconds).
    QByteArray bytes(2 * 1024 * 1024, '\0');
    // The zeros make 2097152 / 4 = 524288 whole headers. Their size must remain a multiple of 4,
    // or the header of the reply would be read from the wrong offset.
    bytes += frame(4, "3");
    FrameDecoder decoder;
    decoder.feed(bytes);
    QElapsedTimer clock;
    clock.start();
    // A single call has to step over all the empty headers and return the reply. The clock starts
    // after feed, so only this call is timed.
    const auto message = decoder.next();
    const qint64 elapsed = clock.elapsed();
    QVERIFY(message);
    QCOMPARE(message->code, quint8(4));
    QCOMPARE(message->decoded_text(), QString("3"));
    QVERIFY(!decoder.next());
    QVERIFY(!decoder.broken());
    // Far above a single pass even on a busy machine, far below the
    // quadratic form.
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
}

void TestEnrolmentProtocol::client_messages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray password("p\xc3\xa4ss\x00\xff", 7); // stored bytes go as they are, not as hex
    // The size is given because the status request has code 0, and a plain literal would end at
    // that byte.
    QTest::newRow("server status") << enrolment_requests::server_status("abc") << QByteArray("\x00" "abc", 4);
    QTest::newRow("registration check") << enrolment_requests::registration_check(QString::fromUtf8("Клиника"))
                                        << (QByteArray("\x03") + QString::fromUtf8("Клиника").toUtf8());
    QTest::newRow("database creation") << enrolment_requests::database_creation("Acme")
                                       << QByteArray("\x06" "Acme");
    QTest::newRow("node id") << enrolment_requests::node_id("12") << QByteArray("\x0c" "12");
    QTest::newRow("company id") << enrolment_requests::company_id("9") << QByteArray("\x0e" "9");
    // The flag selects the code alone, 0x10 for a check and 0x09 for a setting; the password bytes
    // after it are the same.
    QTest::newRow("password check") << enrolment_requests::database_password(password, false)
                                    << (QByteArray("\x10") + password);
    QTest::newRow("password setting") << enrolment_requests::database_password(password, true)
                                      << (QByteArray("\x09") + password);
}

void TestEnrolmentProtocol::client_messages()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(message, expected);
}

void TestEnrolmentProtocol::machine_id_from_serial_data()
{
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QByteArray>("hexText");

    QTest::newRow("ordinary") << quint64(0x1a2b3c4d) << QByteArray("1a2b3c4d");
    // The id is the MD5 of the serial's hex text, so padding matters: "abc" and "00000abc" would
    // give the same disk two different ids.
    QTest::newRow("no leading zeros") << quint64(0x00000abc) << QByteArray("abc");
    QTest::newRow("all bits of 32") << quint64(0xffffffff) << QByteArray("ffffffff");
    // The upper bits must survive: cut to 32 bits, this value would be hashed as "1c2d".
    QTest::newRow("64-bit file system id") << quint64(0x8a3f00001c2d) << QByteArray("8a3f00001c2d");
}

void TestEnrolmentProtocol::machine_id_from_serial()
{
    QFETCH(quint64, serial);
    QFETCH(QByteArray, hexText);
    const QString id = machine_fingerprint::machineId(serial);
    QCOMPARE(id, QString::fromLatin1(QCryptographicHash::hash(hexText, QCryptographicHash::Md5).toHex()));
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
}

void TestEnrolmentProtocol::machine_id_without_serial()
{
    // Without a serial the id is the plain joined text, neither hashed nor separated, so the order
    // of the four parts is part of the result.
    QCOMPARE(machine_fingerprint::machineId(std::nullopt),
             QSysInfo::productType() + QSysInfo::kernelVersion() + QSysInfo::currentCpuArchitecture()
                 + QSysInfo::machineHostName());
}

void TestEnrolmentProtocol::machine_id_is_stable()
{
    // The call without an argument has to find the same serial by itself. Where the system reports
    // none, there is nothing to compare and the test is skipped.
    const auto serial = machine_fingerprint::system_volume_serial();
    if (!serial)
        QSKIP("the root file system reports no id here");
    QCOMPARE(machine_fingerprint::machineId(), machine_fingerprint::machineId(serial));
    QCOMPARE(machine_fingerprint::machineId(), machine_fingerprint::machineId());
}

void TestEnrolmentProtocol::request_numbers_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("request");

    QTest::newRow("0") << "0" << int(TcpClient::ServerStatus);
    QTest::newRow("1") << "1" << int(TcpClient::RegistrationCheck);
    QTest::newRow("2 is the password check") << "2" << int(TcpClient::PasswordCheck);
    QTest::newRow("3 is the database creation") << "3" << int(TcpClient::DatabaseCreation);
    QTest::newRow("4") << "4" << int(TcpClient::PasswordSetting);
    // Text that is not a number as a whole counts as request 0, even when it starts with a digit
    // as "3x" does.
    QTest::newRow("letters") << "abc" << int(TcpClient::ServerStatus);
    QTest::newRow("digits then letters") << "3x" << int(TcpClient::ServerStatus);
    QTest::newRow("empty") << "" << int(TcpClient::ServerStatus);
    // A proper number outside 0 to 4 is no request at all, unlike unreadable text, which falls
    // back to the status request.
    QTest::newRow("5") << "5" << int(TcpClient::NoRequest);
    QTest::newRow("7") << "7" << int(TcpClient::NoRequest);
    QTest::newRow("negative") << "-1" << int(TcpClient::NoRequest);
}

void TestEnrolmentProtocol::request_numbers()
{
    QFETCH(QString, argument);
    QFETCH(int, request);
    QCOMPARE(int(TcpClient::request_from_argument(argument)), request);
}

void TestEnrolmentProtocol::outcome_keys()
{
    QCOMPARE(TcpClient::outcome_key(TcpClient::ServerStatus), QString("server_state"));
    QCOMPARE(TcpClient::outcome_key(TcpClient::RegistrationCheck), QString("db_registration"));
    // Check and setting share one key, so a later run of either replaces the outcome of the other.
    QCOMPARE(TcpClient::outcome_key(TcpClient::PasswordCheck), QString("password_state"));
    QCOMPARE(TcpClient::outcome_key(TcpClient::DatabaseCreation), QString("db_connection"));
    QCOMPARE(TcpClient::outcome_key(TcpClient::PasswordSetting), QString("password_state"));
    QVERIFY(TcpClient::outcome_key(TcpClient::NoRequest).isEmpty());
}

void TestEnrolmentProtocol::log_line_format()
{
    // Single-digit fields show the zero padding, with 45 ms becoming .045. The full stop and the
    // CR LF are added by format_line, so callers pass the bare text.
    const QDateTime moment(QDate(2024, 3, 5), QTime(7, 8, 9, 45), Qt::LocalTime);
    QCOMPARE(ClientLog::format_line(moment, "Node ID acquired"),
             QByteArray("2024-03-05T07:08:09.045: Node ID acquired.\r\n"));
}

// The values a real run uses when nothing overrides them.
void TestEnrolmentProtocol::real_timer_and_port_values()
{
    // The variables may be inherited from the shell that starts the tests, so they are cleared
    // before the defaults are read.
    for (const char *name : {"ORVANTA_NODECLIENT_PORT", "ORVANTA_NODECLIENT_TIME_LIMIT_MS",
                             "ORVANTA_NODECLIENT_CONNECT_TIMEOUT_MS", "ORVANTA_NODECLIENT_WRITE_TIMEOUT_MS"})
        qunsetenv(name);
    const ClientConfig config = ClientConfig::from_environment();
    QCOMPARE(int(config.port), 35288);
    QCOMPARE(config.time_limit_ms, 360000);
    QCOMPARE(config.connect_timeout_ms, 1000);
    QCOMPARE(config.write_timeout_ms, 30000);
}

void TestEnrolmentProtocol::environment_overrides_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("taken");

    // One value goes into all four variables, so it must also be valid as a port number.
    QTest::newRow("positive") << QByteArray("1500") << true;
    QTest::newRow("zero") << QByteArray("0") << false;
    QTest::newRow("negative") << QByteArray("-5") << false;
    QTest::newRow("not a number") << QByteArray("soon") << false;
}

void TestEnrolmentProtocol::environment_overrides()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, taken);
    const char *names[] = {"ORVANTA_NODECLIENT_PORT", "ORVANTA_NODECLIENT_TIME_LIMIT_MS",
                           "ORVANTA_NODECLIENT_CONNECT_TIMEOUT_MS", "ORVANTA_NODECLIENT_WRITE_TIMEOUT_MS"};
    for (const char *name : names)
        qputenv(name, value);
    const ClientConfig config = ClientConfig::from_environment();
    // Cleared before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the values would leak into the next row.
    for (const char *name : names)
        qunsetenv(name);
    const int number = value.toInt();
    QCOMPARE(int(config.port), taken ? number : 35288);
    QCOMPARE(config.time_limit_ms, taken ? number : 360000);
    QCOMPARE(config.connect_timeout_ms, taken ? number : 1000);
    QCOMPARE(config.write_timeout_ms, taken ? number : 30000);
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEnrolmentProtocol)
#include "test_enrolment_protocol.moc"
