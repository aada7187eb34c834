#include "capture_devices.h"
#include "command_grammar.h"
#include "line_splitter.h"
#include "globals.h"
#include "missing_tool.h"
#include "speech_server.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString recognizer_program()
{
    return qEnvironmentVariable("ORVANTA_BIN_DIR", QCoreApplication::applicationDirPath()) +
           QStringLiteral("/orvanta-recognizer");
}

// The recogniser as the voice server starts it, ended by the test.
class RunningRecognizer
{
public:
    RunningRecognizer(const SpeechServer &server, const QStringList &extra = {})
    {
        QStringList arguments = server.recognizerArguments(0);
        arguments << extra;
        process.start(recognizer_program(), arguments);
        started = process.waitForStarted(5000);
    }
    ~RunningRecognizer()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(1000);
    }
    // Ends it as the workstation does; true when it ended on its own terms.
    bool ends_cleanly()
    {
        process.terminate();
        return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    QProcess process;
    bool started = false;
};

// Writes a line into the recogniser's pipe once it is there and read.
bool write_to_pipe(const QString &path, const QByteArray &line)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            // Open once a reader is there; then the whole line, however long.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            qint64 written = 0;
            while (written < line.size()) {
                const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                written += n;
            }
            ::close(fd);
            return written == line.size();
        }
        QTest::qWait(20);
    }
    return false;
}

} // namespace

class TestRecognizer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lists_capture_devices_as_the_window_reads_them();
    void grammar_words_for_the_decoder();
    void piped_phrase_reaches_the_server();
    void over_long_line_is_dropped_alone_data();
    void over_long_line_is_dropped_alone();
    void over_long_piped_line_keeps_the_phrases_around_it();
    void english_speech_is_recognised_through_the_grammar();
};

void TestRecognizer::initTestCase()
{
    qRegisterMetaType<QAction *>();
    QVERIFY2(QFileInfo::exists(recognizer_program()), qPrintable(recognizer_program()));
}

void TestRecognizer::lists_capture_devices_as_the_window_reads_them()
{
    const QList<capture_device> devices = parse_alsa_pcm(QStringLiteral(
        "00-00: ALC3246 Analog : ALC3246 Analog : playback 1 : capture 1\n"
        "00-03: HDMI 0 : HDMI 0 : playback 1\n"
        "01-00: USB Audio : USB Audio : capture 1\n"));
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices.at(1).alsa_name, QStringLiteral("plughw:1,0"));
    QCOMPARE(device_list_text(devices),
             QStringLiteral("1 Microphone (ALC3246 Analog)\n2 Microphone (USB Audio)\n"));

    // The program writes the system's list (possibly empty) into the file.
    const QString file = data_folder_path + QStringLiteral("/ad.txt");
    QCOMPARE(QProcess::execute(recognizer_program(), {QStringLiteral("-l"), file}), 0);
    QVERIFY(QFileInfo::exists(file));
}

void TestRecognizer::grammar_words_for_the_decoder()
{
    const QString list = QStringLiteral("[\"photo\", \"\\\"odd\\\\\", \"\", \"video\"]");
    const QStringList words{"photo", "\"odd\\", "", "video"};
    QCOMPARE(parse_word_list(list), words);
    const QByteArray grammar = "#JSGF V1.0;\ngrammar commands;\npublic <command> = ( photo | video )+ ;\n";
    QCOMPARE(jsgf_grammar({"photo", "видео", "", "Video", "xyzzyq"}, {"photo", "video"}), grammar);
    QVERIFY(jsgf_grammar({"фото"}, {"photo"}).isEmpty());
}

void TestRecognizer::piped_phrase_reaches_the_server()
{
    SpeechServer server(false, nullptr, 0);
    QAction photo(QStringLiteral("Фото"));
    server.setAction(QStringLiteral("snap_kc"), &photo);
    QSignalSpy fired(&server, &SpeechServer::sayCommSignal);
    RunningRecognizer recognizer(server);
    QVERIFY(recognizer.started);
    const QByteArray line = QStringLiteral("фото\n").toUtf8();
    QVERIFY(write_to_pipe(SpeechServer::phrasePipePath(), line));
    QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 5000);
    QCOMPARE(fired.first().first().value<QAction *>(), &photo);
    // Still connected to the server when it is told to end.
    QVERIFY2(recognizer.ends_cleanly(), recognizer.process.readAllStandardError().constData());
}

void TestRecognizer::over_long_line_is_dropped_alone_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArrayList>("lines");
    const QByteArray longest(LineSplitter::max_line_bytes, 'a');
    const QByteArray over = longest + 'a';
    QTest::newRow("phrases around an over-long line in one piece")
        << QByteArrayList{"фото\n" + over + "\nвидео старт\n"} << QByteArrayList{"фото", "видео старт"};
    QTest::newRow("over-long line in many pieces")
        << QByteArrayList{"фото\n" + over.left(1000), over.mid(1000), over, "\nзенит\n"}
        << QByteArrayList{"фото", "зенит"};
    QTest::newRow("a line of the bound is kept") << QByteArrayList{longest + "\n"} << QByteArrayList{longest};
    QTest::newRow("line cut between pieces") << QByteArrayList{"фо", "то\nвид", "ео\n"} << QByteArrayList{"фото", "видео"};
    QTest::newRow("empty lines") << QByteArrayList{"\n\nфото\n"} << QByteArrayList{"", "", "фото"};
}

void TestRecognizer::over_long_line_is_dropped_alone()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArrayList, lines);
    LineSplitter splitter;
    QByteArrayList got;
    for (const QByteArray &piece : pieces) {
        got += splitter.feed(piece);
        QVERIFY(splitter.kept() <= LineSplitter::max_line_bytes);
    }
    QCOMPARE(got, lines);
}

void TestRecognizer::over_long_piped_line_keeps_the_phrases_around_it()
{
    SpeechServer server(false, nullptr, 0);
    QAction photo(QStringLiteral("Фото"));
    QAction video(QStringLiteral("Видео старт"));
    server.setAction(QStringLiteral("snap_kc"), &photo);
    server.setAction(QStringLiteral("video_kc"), &video);
    QSignalSpy fired(&server, &SpeechServer::sayCommSignal);
    RunningRecognizer recognizer(server);
    QVERIFY(recognizer.started);
    const QByteArray bytes = QStringLiteral("фото\n").toUtf8() + QByteArray(LineSplitter::max_line_bytes + 10, 'x') +
                             QStringLiteral("\nвидео старт\n").toUtf8();
    QVERIFY(write_to_pipe(SpeechServer::phrasePipePath(), bytes));
    QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 2, 10000);
    QCOMPARE(fired.at(0).first().value<QAction *>(), &photo);
    QCOMPARE(fired.at(1).first().value<QAction *>(), &video);
}

void TestRecognizer::english_speech_is_recognised_through_the_grammar()
{
    const QString synthesiser = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (synthesiser.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("espeak-ng or pocketsphinx is not installed"));
    const QString wave = data_folder_path + QStringLiteral("/spoken.wav");
    QCOMPARE(QProcess::execute(synthesiser, {QStringLiteral("-w"), wave, QStringLiteral("video start")}), 0);

    SpeechServer server(true, nullptr, 0);
    QAction video(QStringLiteral("Video start"));
    QAction zenit(QStringLiteral("Zenith"));
    server.setAction(QStringLiteral("video_kc"), &video);
    server.setAction(QStringLiteral("zenit_kc"), &zenit);
    QSignalSpy fired(&server, &SpeechServer::sayCommSignal);
    RunningRecognizer recognizer(server, {QStringLiteral("--wav"), wave});
    QVERIFY(recognizer.started);
    QTRY_VERIFY_WITH_TIMEOUT(!fired.isEmpty(), 30000);
    QCOMPARE(fired.first().first().value<QAction *>(), &video);
    QTest::qWait(200);
    QCOMPARE(fired.count(), 1);
}

QTEST_MAIN(TestRecognizer)
#include "test_recognizer.moc"
