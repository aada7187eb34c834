// What reaches the recogniser from outside: the recording it is given in
// place of a microphone, its command line, and the lines of its pipe, each
// bounded as the voice server bounds what it takes.

#include "globals.h"
#include "line_splitter.h"
#include "recognizer_session.h"
#include "voice_message_reader.h"
#include "wave_file.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <QtTest>

namespace {

// ORVANTA_BIN_DIR, when set, wins over the folder of this test binary, so the tests can run
// against a program that lies elsewhere.
QString recognizer_program()
{
    return qEnvironmentVariable("ORVANTA_BIN_DIR", QCoreApplication::applicationDirPath()) +
           QStringLiteral("/orvanta-recognizer");
}

// A WAV file of 16-bit samples whose header fields the caller may bend.
struct wave_fields
{
    quint32 riff_size = 0;  // 0: the true one
    quint16 channels = 1;
    quint32 rate = 16000;
    quint16 bits = 16;
    quint32 fmt_size = 16;
    // Any other value goes into the header unchecked, so the claim may be longer or shorter than
    // the samples that follow. A claim of zero comes only from having no samples.
    quint32 data_size = 0;  // 0: the true one
    int samples = 1600;
    QByteArray before_data;  // a whole chunk put between fmt and data
};

void put32(QByteArray *to, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    to->append(b, 4);
}

void put16(QByteArray *to, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    to->append(b, 2);
}

// The claimed size is written as given and not compared with the body, which is how four bytes can
// claim to be 2^31 - 1. The id needs at least four characters, and a body of odd length gets no
// padding here: the caller adds it.
QByteArray chunk(const char *id, quint32 claimed_size, const QByteArray &body)
{
    QByteArray c(id, 4);
    put32(&c, claimed_size);
    return c + body;
}

// With the default fields this gives 44 bytes of header and 3200 of samples, 3244 in all. The RIFF
// size is then 3236, because it does not count the mark and the size field themselves.
QByteArray wave_bytes(const wave_fields &f)
{
    QByteArray fmt;
    put16(&fmt, 1);
    put16(&fmt, f.channels);
    put32(&fmt, f.rate);
    // Bytes per second for one channel of 16 bits, whatever the other fields say. The product is
    // unsigned and wraps: 0xffffffff doubled is stored as 0xfffffffe.
    put32(&fmt, f.rate * 2);
    put16(&fmt, 2);
    put16(&fmt, f.bits);
    QByteArray samples;
    for (int i = 0; i < f.samples; ++i)
        put16(&samples, quint16(qint16(1000 * ((i / 20) % 2 ? 1 : -1))));
    QByteArray body = QByteArray("WAVE") + chunk("fmt ", f.fmt_size, fmt) + f.before_data +
                      chunk("data", f.data_size ? f.data_size : quint32(samples.size()), samples);
    QByteArray file("RIFF");
    put32(&file, f.riff_size ? f.riff_size : quint32(body.size()));
    return file + body;
}

// Returns an empty string when the file cannot be opened or is written short, so callers check the
// path first. Using a name again replaces its content.
QString written(const QString &name, const QByteArray &bytes)
{
    const QString path = data_folder_path + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

// Qt Test runs a slot once for each row of the _data slot named after it. Recordings go straight
// to resample_wave_16k, or to the recogniser as a child process where its exit code and words
// matter.
class TestRecognizerInput : public QObject
{
    Q_OBJECT

private slots:
    void hostile_wave_headers_are_refused_data();
    void hostile_wave_headers_are_refused();
    void check_says_a_recording_cannot_be_taken();
    void usable_recordings_are_taken_data();
    void usable_recordings_are_taken();
    void help_prints_the_usage();
    void pipe_lines_fit_the_servers_bound_data();
    void pipe_lines_fit_the_servers_bound();
};

void TestRecognizerInput::hostile_wave_headers_are_refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const auto with = [](auto change) {
        wave_fields f;
        change(f);
        return wave_bytes(f);
    };
    // At 16 kHz these would become 150000 * 16000 = 2400000000 samples, or 4800000000 bytes, more
    // than a 32-bit size field can hold.
    QTest::newRow("rate 1 Hz") << with([](wave_fields &f) { f.rate = 1; f.samples = 150000; });
    QTest::newRow("rate 0") << with([](wave_fields &f) { f.rate = 0; });
    QTest::newRow("rate 2^31 - 1") << with([](wave_fields &f) { f.rate = 0x7fffffffu; });
    QTest::newRow("rate 2^32 - 1") << with([](wave_fields &f) { f.rate = 0xffffffffu; });
    // The body of the extra chunk starts at byte 44, and 44 + 2147483632 passes 2147483647, the
    // largest signed 32-bit number. Only four bytes are really there.
    QTest::newRow("chunk of 2^31 - 16 bytes")
        << with([](wave_fields &f) { f.before_data = chunk("LIST", 0x7ffffff0u, "abcd"); });
    QTest::newRow("chunk of 2^31 - 1 bytes")
        << with([](wave_fields &f) { f.before_data = chunk("LIST", 0x7fffffffu, "abcd"); });
    // This length is odd and so calls for a padding byte as well, and adding 1 to it in 32 bits
    // gives 0.
    QTest::newRow("chunk of 2^32 - 1 bytes")
        << with([](wave_fields &f) { f.before_data = chunk("LIST", 0xffffffffu, "abcd"); });
    QTest::newRow("fmt of 2^31 - 2 bytes") << with([](wave_fields &f) { f.fmt_size = 0x7ffffffeu; });
    // All 16 bytes are still written, so a reader that goes by the claim would look for the next
    // chunk in the middle of the fields.
    QTest::newRow("fmt shorter than its fields") << with([](wave_fields &f) { f.fmt_size = 8; });
    QTest::newRow("stereo") << with([](wave_fields &f) { f.channels = 2; });
    QTest::newRow("8 bits") << with([](wave_fields &f) { f.bits = 8; });
    QTest::newRow("no samples") << with([](wave_fields &f) { f.samples = 0; });
    // The cut falls inside the fmt body: 20 bytes come before it, and the other 10 hold the
    // format, the channels, the rate and half of the bytes per second.
    QTest::newRow("header cut short") << wave_bytes({}).left(30);
    QTest::newRow("no WAVE mark") << QByteArray("RIFF\x10\0\0\0AVI LIST\0\0\0\0", 20);
    QTest::newRow("empty file") << QByteArray();
}

void TestRecognizerInput::hostile_wave_headers_are_refused()
{
    QFETCH(QByteArray, bytes);
    const QString in = written(QStringLiteral("hostile.wav"), bytes);
    QVERIFY(!in.isEmpty());
    const QString out = data_folder_path + QStringLiteral("/hostile.16k.wav");
    // A file left by an earlier run would otherwise fail the check below that a refusal leaves no
    // output.
    QFile::remove(out);
    QVERIFY(!resample_wave_16k(in, out));
    QVERIFY(!QFile::exists(out));
    // The byte form, which the fuzzer drives, says the same.
    QVERIFY(resample_wave_16k(bytes).isEmpty());
}

void TestRecognizerInput::check_says_a_recording_cannot_be_taken()
{
    // The program says so when asked, before the workstation shows voice as
    // on, and without crashing.
    wave_fields slow;
    slow.rate = 1;
    wave_fields long_chunk;
    long_chunk.before_data = chunk("LIST", 0x7ffffff0u, "abcd");
    const QList<QByteArray> files{wave_bytes(slow), wave_bytes(long_chunk), wave_bytes({}).left(30)};
    for (const QByteArray &bytes : files) {
        const QString in = written(QStringLiteral("hostile.wav"), bytes);
        QVERIFY(!in.isEmpty());
        QProcess check;
        check.start(recognizer_program(),
                    {QStringLiteral("-s"), QStringLiteral("--wav"), in, QStringLiteral("--check")});
        QVERIFY(check.waitForFinished(30000));
        // The exit code means nothing after a crash, so the way the program ended is checked
        // first.
        QCOMPARE(check.exitStatus(), QProcess::NormalExit);
        QCOMPARE(check.exitCode(), 3);
        const QString said = QString::fromUtf8(check.readAllStandardOutput());
        QVERIFY2(said.contains(QStringLiteral("check: ")), qPrintable(said));
        if (!QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")).isEmpty())
            QVERIFY2(said.contains(QStringLiteral("не является записью WAV")), qPrintable(said));
    }
}

void TestRecognizerInput::usable_recordings_are_taken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("samples_at_16k");
    // The rows that change the rate last a tenth of a second: 800 samples at 8000 and 4800 at
    // 48000 both come to 1600 at 16000.
    const auto at = [](quint32 rate, int samples) {
        wave_fields f;
        f.rate = rate;
        f.samples = samples;
        return wave_bytes(f);
    };
    QTest::newRow("16 kHz") << at(16000, 1600) << 1600;
    QTest::newRow("8 kHz, doubled") << at(8000, 800) << 1600;
    QTest::newRow("48 kHz, a third") << at(48000, 4800) << 1600;
    wave_fields other;
    // The three bytes are followed by a zero byte that the chunk's size does not count, so that
    // the data chunk starts at an even offset.
    other.before_data = chunk("LIST", 3, "abc") + '\0';
    QTest::newRow("odd chunk before the samples, padded") << wave_bytes(other) << 1600;
    // Streamed recordings leave the length open: what is there is taken.
    wave_fields streamed;
    streamed.data_size = 0xffffffffu;
    QTest::newRow("open-ended data") << wave_bytes(streamed) << 1600;
}

void TestRecognizerInput::usable_recordings_are_taken()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, samples_at_16k);
    const QString in = written(QStringLiteral("usable.wav"), bytes);
    const QString out = data_folder_path + QStringLiteral("/usable.16k.wav");
    QFile::remove(out);
    QVERIFY(resample_wave_16k(in, out));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray result = file.readAll();
    QCOMPARE(result.size(), 44 + 2 * samples_at_16k);
    // The rate stands at byte 24: after 12 bytes of RIFF and WAVE, 8 of fmt header, and 2 each for
    // format and channels.
    QCOMPARE(qFromLittleEndian<quint32>(result.constData() + 24), 16000u);
}

void TestRecognizerInput::help_prints_the_usage()
{
    for (const QString &option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        QProcess help;
        help.start(recognizer_program(), {option});
        QVERIFY(help.waitForFinished(10000));
        QCOMPARE(help.exitCode(), 0);
        const QString said = QString::fromUtf8(help.readAllStandardOutput());
        for (const char *switch_name : {"-l", "-s", "--wav", "--check", "--help"})
            QVERIFY2(said.contains(QLatin1String(switch_name)), qPrintable(said));
    }
    // Nothing to do is still a mistake, but the usage says what would be.
    QProcess nothing;
    nothing.start(recognizer_program(), QStringList());
    QVERIFY(nothing.waitForFinished(10000));
    // Exit code 2 and standard error here, against 0 and standard output when the usage was asked
    // for.
    QCOMPARE(nothing.exitCode(), 2);
    QVERIFY(nothing.readAllStandardError().contains("--help"));
}

void TestRecognizerInput::pipe_lines_fit_the_servers_bound_data()
{
    QTest::addColumn<QByteArray>("character");
    QTest::newRow("letters") << QByteArray("a");
    QTest::newRow("quotes, escaped twice as long") << QByteArray("\"");
    QTest::newRow("backslashes") << QByteArray("\\");
    QTest::newRow("control characters, escaped six times as long") << QByteArray("\x01");
    // Two bytes in UTF-8, so this row tells a bound counted in bytes from one counted in
    // characters.
    QTest::newRow("Cyrillic") << QStringLiteral("ф").toUtf8();
}

void TestRecognizerInput::pipe_lines_fit_the_servers_bound()
{
    QFETCH(QByteArray, character);
    // A line the server would refuse never leaves the splitter.
    QVERIFY(LineSplitter::max_line_bytes <= VoiceMessageReader::max_message_bytes);
    LineSplitter splitter;
    // The division rounds down, so one more character goes past the bound however many bytes it
    // takes.
    const QByteArray longest = character.repeated(LineSplitter::max_line_bytes / character.size());
    // Both lines come in one feed: the first has to be dropped whole, not cut to fit, and the
    // splitter has to pick up again after its newline.
    const QList<QByteArray> lines = splitter.feed(longest + character + "\n" + longest + "\n");
    QCOMPARE(lines.size(), 1);
    // What the splitter keeps becomes a message the server reads whole, or
    // none at all when escaping makes it too long.
    const QByteArray message = RecognizerSession::message(QString::fromUtf8(lines.first()));
    QVERIFY(message.size() <= VoiceMessageReader::max_message_bytes);
    if (message.isEmpty())
        return;
    VoiceMessageReader reader;
    QVERIFY(reader.append(message));
    QByteArray object;
    QVERIFY(reader.next(&object));
    // The text is expected back in lower case with its white space trimmed and run together, so
    // the line is put through the same steps.
    QCOMPARE(VoiceMessageReader::command_text(object), QString::fromUtf8(lines.first()).simplified().toLower());
}

QTEST_MAIN(TestRecognizerInput)
#include "test_recognizer_input.moc"
