#include "globals.h"
#include "process_launcher.h"
#include "missing_tool.h"
#include "scripted_launcher.h"
#include "speech_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QScopeGuard>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Records which recogniser was ended, by its process id.
class RecordingLauncher : public ScriptedLauncher
{
public:
    bool end(qint64 pid, int) override
    {
        ended.append(pid);
        return true;
    }
    QList<qint64> ended;
};

// The recogniser as the server starts it: the launcher starts nothing but
// hands the test the recogniser's end of the link, on which it sends texts.
class FakeRecognizer
{
public:
    explicit FakeRecognizer(SpeechServer &server, RecordingLauncher *launcher = nullptr)
    {
        std::unique_ptr<RecordingLauncher> own;
        if (!launcher) {
            own = std::make_unique<RecordingLauncher>();
            launcher = own.get();
        }
        const bool started = server.startRecognizer(0);
        const QList<int> handed = launcher->take_handed();
        for (int i = 1; i < handed.size(); ++i)
            ::close(handed.at(i));
        connected = started && handed.size() == 1 && link.setSocketDescriptor(handed.first());
    }
    void say(const QString &text)
    {
        send(QStringLiteral("{\"text\" : \"%1\"}").arg(text).toUtf8());
    }
    void send(const QByteArray &bytes)
    {
        link.write(bytes);
        link.flush();
    }
    QLocalSocket link;
    bool connected = false;
};

// Another program on the voice port.
class Stranger
{
public:
    explicit Stranger(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        connected = socket.waitForConnected(2000);
    }
    QTcpSocket socket;
    bool connected = false;
};

// Set in the test's own run inside a private network.
constexpr const char private_network_variable[] = "ORVANTA_TEST_PRIVATE_NETWORK";
// The address other than loopback that the private network has.
constexpr const char private_network_address[] = "10.203.0.1";

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The log lines about the voice port, from any thread.
QStringList &port_warnings()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler test_log = nullptr;

void count_port_warnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("voice port")))
        port_warnings().append(message);
    if (test_log)
        test_log(type, context, message);
}

// A writer as `echo фото > recognizer.pipe` is one: its open waits until
// someone reads the pipe. Let go at the end of the test should the station
// have left it waiting.
class WaitingWriter
{
public:
    explicit WaitingWriter(const QString &pipe) : name(QFile::encodeName(pipe))
    {
        writer = std::thread([this] {
            const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            done = true;
        });
    }
    ~WaitingWriter()
    {
        if (!done) {
            const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            QTest::qWait(500);
            if (reader >= 0)
                ::close(reader);
        }
        if (done)
            writer.join();
        else
            writer.detach();
    }
    // Waits a little for the writer to be in its open.
    static void settle() { QTest::qWait(200); }
    std::atomic<bool> done{false};

private:
    const QByteArray name;
    std::thread writer;
};

bool named(const QString &path, struct stat *info) { return ::lstat(QFile::encodeName(path).constData(), info) == 0; }

QString text_of(const QVariantList &signal) { return signal.first().value<QAction *>()->text(); }

} // namespace

class TestSpeechServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void repeated_text_fires_once_until_the_history_empties();
    void empty_partial_never_fires();
    void whole_text_is_compared_with_the_phrases_data();
    void whole_text_is_compared_with_the_phrases();
    void unbounded_or_malformed_stream_is_dropped();
    void port_refuses_outside_peers();
    void port_hears_no_one_data();
    void port_hears_no_one();
    void recognizer_link_is_handed_at_the_start();
    void restarted_recognizer_is_read_and_the_old_link_closed();
    void grammar_after_registering_snapshot_and_video();
    void grammar_escapes_quotes_and_backslashes();
    void recognizer_arguments_and_end_by_pid();
    void recognizer_that_keeps_ending_is_given_up();
    void deleting_the_server_waits_for_no_recogniser();
    void english_grammar_goes_to_its_own_folder();
    void held_port_leaves_voice_control_working_data();
    void held_port_leaves_voice_control_working();
    void pipe_left_by_a_killed_run_goes_at_the_start_data();
    void pipe_left_by_a_killed_run_goes_at_the_start();
    void pipe_goes_with_its_recognizer();

private:
    std::unique_ptr<SpeechServer> server;
    QAction snap{QStringLiteral("Фото")};
    QAction video{QStringLiteral("Видео старт")};
};

void TestSpeechServer::initTestCase()
{
    qRegisterMetaType<QAction *>();
    server = std::make_unique<SpeechServer>(false, nullptr, 0);
    QVERIFY(server->listeningPort() != 0);
    QVERIFY(server->setAction(QStringLiteral("snap_kc"), &snap));
    QVERIFY(server->setAction(QStringLiteral("video_kc"), &video));
}

void TestSpeechServer::repeated_text_fires_once_until_the_history_empties()
{
    QCOMPARE(server->historyInterval(), 999);
    QSignalSpy fired(server.get(), &SpeechServer::sayCommSignal);
    FakeRecognizer recognizer(*server);
    QVERIFY(recognizer.connected);
    recognizer.say(QStringLiteral("фото"));
    QTRY_COMPARE(fired.count(), 1);
    QCOMPARE(text_of(fired.first()), QStringLiteral("Фото"));
    QTest::qWait(300);
    recognizer.say(QStringLiteral("фото"));
    QTest::qWait(300);
    QCOMPARE(fired.count(), 1);
    // The history empties once the repeats stop.
    QTest::qWait(1100);
    recognizer.say(QStringLiteral("фото"));
    QTRY_COMPARE(fired.count(), 2);
}

void TestSpeechServer::empty_partial_never_fires()
{
    server->setAction(QStringLiteral("partial_kc"), new QAction(QStringLiteral("partial"), server.get()));
    QSignalSpy fired(server.get(), &SpeechServer::sayCommSignal);
    FakeRecognizer recognizer(*server);
    QVERIFY(recognizer.connected);
    recognizer.send("{\n  \"partial\" : \"\"\n}");
    QTest::qWait(200);
    recognizer.send("{\n  \"partial\" : \"\"\n}");
    QTest::qWait(200);
    QCOMPARE(fired.count(), 0);
    server->setAction(QStringLiteral("partial_kc"), nullptr);
}

void TestSpeechServer::whole_text_is_compared_with_the_phrases_data()
{
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<QStringList>("fired");
    const auto say = [](const QString &text) { return QStringLiteral("{\"text\" : \"%1\"}").arg(text).toUtf8(); };
    const QStringList none;
    QTest::newRow("upper case") << QByteArrayList{say("ФОТО")} << QStringList{"Фото"};
    QTest::newRow("blanks around and between") << QByteArrayList{say("  Видео   СТАРТ \\n")} << QStringList{"Видео старт"};
    QTest::newRow("phrase inside a word") << QByteArrayList{say("ФОТОГРАФИЯ не делать")} << none;
    QTest::newRow("phrase among other words") << QByteArrayList{say("сделай фото")} << none;
    QTest::newRow("two phrases in one text") << QByteArrayList{say("ВИДЕО СТАРТ и фото")} << none;
    QTest::newRow("two messages in one write")
        << QByteArrayList{say("фото") + "\n" + say("видео старт")} << QStringList{"Фото", "Видео старт"};
    QTest::newRow("one message in pieces")
        << QByteArrayList{"{\"te", "xt\" : \"фо", "то\"}"} << QStringList{"Фото"};
    QTest::newRow("braces inside the text") << QByteArrayList{say("фото} {")} << none;
    QTest::newRow("no text key") << QByteArrayList{"{\"partial\" : \"фото\"}"} << none;
}

void TestSpeechServer::whole_text_is_compared_with_the_phrases()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(QStringList, fired);
    SpeechServer voice(false, nullptr, 0);
    QVERIFY(voice.setAction(QStringLiteral("snap_kc"), &snap));
    QVERIFY(voice.setAction(QStringLiteral("video_kc"), &video));
    QAction control(QStringLiteral("Контроль"));
    QVERIFY(voice.setAction(QStringLiteral("zz_kc"), &control));
    QSignalSpy spy(&voice, &SpeechServer::sayCommSignal);
    FakeRecognizer recognizer(voice);
    QVERIFY(recognizer.connected);
    for (const QByteArray &bytes : writes) {
        recognizer.send(bytes);
        QTest::qWait(50);
    }
    // A message that must fire nothing is followed by one that fires, so
    // the wait ends on an answer rather than a guess.
    recognizer.send("{\"text\" : \"Контроль\"}");
    QTRY_VERIFY(!spy.isEmpty() && text_of(spy.last()) == QStringLiteral("Контроль"));
    QStringList texts;
    for (const QVariantList &signal : qAsConst(spy))
        texts.append(text_of(signal));
    texts.removeLast();
    QCOMPARE(texts, fired);
    // The grammar file is the data folder's: the shared server's phrases again.
    QVERIFY(server->setAction(QStringLiteral("snap_kc"), &snap));
}

void TestSpeechServer::unbounded_or_malformed_stream_is_dropped()
{
    QSignalSpy fired(server.get(), &SpeechServer::sayCommSignal);
    {
        // An object that never ends within the bound.
        FakeRecognizer flood(*server);
        QVERIFY(flood.connected);
        flood.send("{\"text\" : \"" + QByteArray(VoiceMessageReader::max_message_bytes, 'a'));
        flood.send("\"}{\"text\" : \"фото\"}");
        QTRY_COMPARE(flood.link.state(), QLocalSocket::UnconnectedState);
    }
    {
        FakeRecognizer junk(*server);
        QVERIFY(junk.connected);
        junk.send("фото\n{\"text\" : \"фото\"}");
        QTRY_COMPARE(junk.link.state(), QLocalSocket::UnconnectedState);
    }
    QCOMPARE(fired.count(), 0);
    // A recogniser started again is heard.
    FakeRecognizer next(*server);
    QVERIFY(next.connected);
    next.say(QStringLiteral("фото"));
    QTRY_COMPARE(fired.count(), 1);
}

namespace {

// A connection to the voice port through the address must be refused,
// while a port open on every address of the machine is reached through it
// (so the refusal is the voice port's, not an address nobody can reach).
void check_port_refuses(quint16 voice_port, const QHostAddress &outside)
{
    QTcpServer everywhere;
    QVERIFY(everywhere.listen(QHostAddress::AnyIPv4, 0));
    QTcpSocket reachable;
    reachable.connectToHost(outside, everywhere.serverPort());
    QVERIFY2(reachable.waitForConnected(2000), qPrintable(outside.toString()));
    QTcpSocket socket;
    socket.connectToHost(outside, voice_port);
    QVERIFY(!socket.waitForConnected(1000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

} // namespace

void TestSpeechServer::port_refuses_outside_peers()
{
    if (qEnvironmentVariableIsSet(private_network_variable)) {
        const QHostAddress outside(QString::fromLatin1(private_network_address));
        QVERIFY(QNetworkInterface::allAddresses().contains(outside));
        check_port_refuses(server->listeningPort(), outside);
        return;
    }
    // Run again in a network of the test's own, whose one address beside
    // the loopback one the test gives: the check runs the same on every
    // machine, one with only a loopback address too.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    // As root (CI) a network alone; otherwise as the root of a user
    // namespace, where the system allows one.
    const QStringList namespaces = ::geteuid() == 0 ? QStringList{QStringLiteral("--net")}
                                                    : QStringList{QStringLiteral("--net"), QStringLiteral("--map-root-user")};
    QProcess probe;
    if (!unshare.isEmpty() && !ip.isEmpty()) {
        probe.start(unshare, QStringList(namespaces) << QStringLiteral("true"));
        probe.waitForFinished(10000);
    }
    if (unshare.isEmpty() || ip.isEmpty() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no private network namespace can be made (unshare, ip)"));
    QProcess inside;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(private_network_variable), QStringLiteral("1"));
    inside.setProcessEnvironment(environment);
    inside.setProcessChannelMode(QProcess::MergedChannels);
    const QString script = QStringLiteral("\"$0\" link set lo up && \"$0\" address add %1/32 dev lo && exec \"$@\"")
                               .arg(QString::fromLatin1(private_network_address));
    inside.start(unshare, QStringList(namespaces)
                              << QStringLiteral("sh") << QStringLiteral("-c") << script << ip
                              << QCoreApplication::applicationFilePath() << QStringLiteral("port_refuses_outside_peers"));
    QVERIFY(inside.waitForFinished(60000));
    const QByteArray output = inside.readAll();
    QVERIFY2(inside.exitStatus() == QProcess::NormalExit && inside.exitCode() == 0, output.constData());
    // Checked there, not skipped.
    QVERIFY2(output.contains("PASS   : TestSpeechServer::port_refuses_outside_peers()"), output.constData());
    QVERIFY2(!output.contains("SKIP"), output.constData());
}

void TestSpeechServer::port_hears_no_one_data()
{
    QTest::addColumn<QByteArray>("first_bytes");
    QTest::newRow("a phrase at once") << QByteArray("{\"text\" : \"фото\"}");
    QTest::newRow("a secret, then a phrase")
        << QByteArray("{\"token\" : \"" + QByteArray(64, 'a') + "\"}{\"text\" : \"фото\"}");
    QTest::newRow("not JSON") << QByteArray("фото\n");
    QTest::newRow("nothing at all") << QByteArray();
}

void TestSpeechServer::port_hears_no_one()
{
    QFETCH(QByteArray, first_bytes);
    QAction control(QStringLiteral("Контроль"));
    QVERIFY(server->setAction(QStringLiteral("zz_kc"), &control));
    QSignalSpy fired(server.get(), &SpeechServer::sayCommSignal);
    FakeRecognizer recognizer(*server);
    QVERIFY(recognizer.connected);
    recognizer.say(QStringLiteral("видео старт"));
    QTRY_COMPARE(fired.count(), 1);

    // Let go at once, whatever it sends: it holds no place to wait in.
    Stranger stranger(server->listeningPort());
    QVERIFY(stranger.connected);
    if (!first_bytes.isEmpty()) {
        stranger.socket.write(first_bytes);
        stranger.socket.flush();
    }
    QTRY_COMPARE(stranger.socket.state(), QAbstractSocket::UnconnectedState);
    // The recogniser is still heard, and only it.
    recognizer.say(QStringLiteral("контроль"));
    QTRY_VERIFY(!fired.isEmpty() && text_of(fired.last()) == QStringLiteral("Контроль"));
    QStringList texts;
    for (const QVariantList &signal : qAsConst(fired))
        texts.append(text_of(signal));
    QCOMPARE(texts, (QStringList{QStringLiteral("Видео старт"), QStringLiteral("Контроль")}));
    QCOMPARE(recognizer.link.state(), QLocalSocket::ConnectedState);
    server->setAction(QStringLiteral("zz_kc"), nullptr);
}

void TestSpeechServer::recognizer_link_is_handed_at_the_start()
{
    RecordingLauncher launcher;
    SpeechServer voice(false, nullptr, 0);
    QVERIFY(voice.startRecognizer(0));
    // One descriptor, inherited by the recogniser alone and named among its
    // arguments; the server keeps no copy of the recogniser's end.
    const QList<int> handed = launcher.take_handed();
    QCOMPARE(handed.size(), 1);
    const QStringList arguments = launcher.detached_calls().first().arguments;
    const int named = arguments.indexOf(QStringLiteral("--link"));
    QVERIFY(named >= 0 && named + 1 < arguments.size());
    QLocalSocket link;
    QVERIFY(link.setSocketDescriptor(handed.first()));
    // The server's end closes with a stop: the recogniser's end reads as
    // ended.
    QVERIFY(voice.stopRecognizer());
    QTRY_COMPARE(link.state(), QLocalSocket::UnconnectedState);
    // Asking whether it can hear needs no link.
    voice.recognitionProblem(0);
    QVERIFY(!launcher.calls().last().arguments.contains(QStringLiteral("--link")));
    QVERIFY(launcher.take_handed().isEmpty());
}

void TestSpeechServer::restarted_recognizer_is_read_and_the_old_link_closed()
{
    QSignalSpy fired(server.get(), &SpeechServer::sayCommSignal);
    FakeRecognizer first(*server);
    QVERIFY(first.connected);
    FakeRecognizer second(*server);
    QVERIFY(second.connected);
    // The older link is closed by the server.
    QTRY_COMPARE(first.link.state(), QLocalSocket::UnconnectedState);
    second.say(QStringLiteral("видео старт"));
    QTRY_COMPARE(fired.count(), 1);
    QCOMPARE(text_of(fired.first()), QStringLiteral("Видео старт"));
    // The closed link's end does not touch the current one.
    second.say(QStringLiteral("фото"));
    QTRY_COMPARE(fired.count(), 2);
}

void TestSpeechServer::grammar_after_registering_snapshot_and_video()
{
    QCOMPARE(server->grammarPath(), data_folder_path + QStringLiteral("/model/words.txt"));
    QCOMPARE(QString::fromUtf8(file_bytes(server->grammarPath())),
             QStringLiteral("[\"фото\", \"видео\", \"старт\"]"));
    // The recogniser's whole phrases beside it.
    QCOMPARE(QString::fromUtf8(file_bytes(server->phrasesPath())), QStringLiteral("[\"фото\", \"видео старт\"]"));
    // Replaced as a whole: nothing but the files is left in their folder.
    QCOMPARE(QDir(data_folder_path + QStringLiteral("/model")).entryList(QDir::Files),
             (QStringList{QStringLiteral("phrases.txt"), QStringLiteral("words.txt")}));
}

void TestSpeechServer::grammar_escapes_quotes_and_backslashes()
{
    SpeechServer other(false, nullptr, 0);
    QAction odd(QStringLiteral("Say \"hi\\"));
    QAction doubled(QStringLiteral("a  b"));
    QVERIFY(other.setAction(QStringLiteral("a_kc"), &odd));
    QVERIFY(other.setAction(QStringLiteral("b_kc"), &doubled));
    const QByteArray expected = "[\"say\", \"\\\"hi\\\\\", \"a\", \"\", \"b\"]";
    QCOMPARE(file_bytes(other.grammarPath()), expected);
    other.setAction(QStringLiteral("a_kc"), &snap);
    other.setAction(QStringLiteral("b_kc"), &video);
}

void TestSpeechServer::recognizer_arguments_and_end_by_pid()
{
    RecordingLauncher launcher;
    SpeechServer voice(false, nullptr, 0);
    QVERIFY(voice.startRecognizer(3));
    QCOMPARE(launcher.detached_calls().size(), 1);
    const auto call = launcher.detached_calls().first();
    QCOMPARE(QFileInfo(call.program).fileName(), QStringLiteral("orvanta-recognizer"));
    QVERIFY(QFileInfo(call.program).isAbsolute());
    const QStringList expected{QStringLiteral("-s"), QStringLiteral("-d3"), QStringLiteral("-m"),
                               QFileInfo(call.program).absolutePath() + QStringLiteral("/model"),
                               QStringLiteral("-g"), voice.grammarPath(), QStringLiteral("--phrases"),
                               voice.phrasesPath(), QStringLiteral("-f"),
                               SpeechServer::phrasePipePath(), QStringLiteral("--language"), QStringLiteral("ru")};
    QCOMPARE(call.arguments.mid(0, expected.size()), expected);
    QCOMPARE(call.arguments.mid(expected.size()).value(0), QStringLiteral("--link"));
    QCOMPARE(voice.recognizerPid(), qint64(4242));
    // A restart ends the running one first, by its id.
    launcher.set_detached_pid(5151);
    QVERIFY(voice.startRecognizer(0));
    QCOMPARE(launcher.ended, QList<qint64>{4242});
    QVERIFY(voice.stopRecognizer());
    QCOMPARE(launcher.ended, (QList<qint64>{4242, 5151}));
    QVERIFY(voice.stopRecognizer());
    QCOMPARE(launcher.ended.size(), 2);
    // The listing waits for the recogniser's answer, at most ten seconds.
    QVERIFY(voice.listAudioDevices());
    QCOMPARE(launcher.calls().last().arguments,
             (QStringList{QStringLiteral("-l"), SpeechServer::audioDevicesFile()}));
    QCOMPARE(launcher.calls().last().timeout_ms, 10000);
}

void TestSpeechServer::recognizer_that_keeps_ending_is_given_up()
{
    // A recogniser that ends at once, as one given a recording it cannot
    // take did: started again while it ends quickly, then given up.
    const QString folder = data_folder_path + QStringLiteral("/ending_program");
    QVERIFY(QDir().mkpath(folder));
    QFile script(folder + QStringLiteral("/orvanta-recognizer"));
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\necho started >> ending_recognizer_runs.txt\nexit 1\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString runs = data_folder_path + QStringLiteral("/ending_recognizer_runs.txt");
    QFile::remove(runs);
    const QByteArray program_dir = qgetenv("ORVANTA_PROGRAM_DIR");
    qputenv("ORVANTA_PROGRAM_DIR", QFile::encodeName(folder));
    SpeechServer voice(false, nullptr, 0);
    QCOMPARE(voice.recognizerWatchInterval(), 1000);
    voice.setRecognizerWatchInterval(50);
    QSignalSpy failed(&voice, &SpeechServer::recognizerFailed);
    QVERIFY(voice.startRecognizer(0));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
    if (program_dir.isNull())
        qunsetenv("ORVANTA_PROGRAM_DIR");
    else
        qputenv("ORVANTA_PROGRAM_DIR", program_dir);
    QCOMPARE(file_bytes(runs).count("started"), SpeechServer::quick_ends_to_give_up);
    QCOMPARE(voice.recognizerPid(), qint64(0));
    QVERIFY2(failed.first().first().toString().contains(QStringLiteral("завершается сразу после запуска")),
             qPrintable(failed.first().first().toString()));
}

// The program's close deletes the server on the GUI thread: a recogniser
// that does not end when asked (it ignores the request) is let go, where
// ending it waited a second's grace and its kill.
void TestSpeechServer::deleting_the_server_waits_for_no_recogniser()
{
    const QString folder = data_folder_path + QStringLiteral("/stubborn_program");
    QVERIFY(QDir().mkpath(folder));
    QFile script(folder + QStringLiteral("/orvanta-recognizer"));
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\ntrap '' TERM\nexec sleep 60\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray program_dir = qgetenv("ORVANTA_PROGRAM_DIR");
    qputenv("ORVANTA_PROGRAM_DIR", QFile::encodeName(folder));
    auto voice = std::make_unique<SpeechServer>(false, nullptr, 0);
    const bool started = voice->startRecognizer(0);
    if (program_dir.isNull())
        qunsetenv("ORVANTA_PROGRAM_DIR");
    else
        qputenv("ORVANTA_PROGRAM_DIR", program_dir);
    QVERIFY(started);
    const qint64 pid = voice->recognizerPid();
    auto kill_it = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
    // Running (and ignoring the request to end) before the server goes.
    QTest::qWait(200);
    QVERIFY(!ProcessLauncher::instance().has_ended(pid));
    QElapsedTimer deleting;
    deleting.start();
    voice.reset();
    QVERIFY2(deleting.elapsed() < 900, qPrintable(QString::number(deleting.elapsed())));
    // Still reaped once it has ended.
    kill_it.dismiss();
    ::kill(pid_t(pid), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(ProcessLauncher::instance().has_ended(pid), 10000);
}

void TestSpeechServer::english_grammar_goes_to_its_own_folder()
{
    RecordingLauncher launcher;
    SpeechServer english(true, nullptr, 0);
    QAction photo(QStringLiteral("Photo"));
    QVERIFY(english.setAction(QStringLiteral("snap_kc"), &photo));
    QCOMPARE(english.grammarPath(), data_folder_path + QStringLiteral("/modeleng/wordseng.txt"));
    QCOMPARE(file_bytes(english.grammarPath()), QByteArray("[\"photo\"]"));
    english.startRecognizer(0);
    const QStringList arguments = launcher.detached_calls().first().arguments;
    QCOMPARE(arguments.value(arguments.indexOf(QStringLiteral("--language")) + 1), QStringLiteral("en"));
    // Ended with the server: a recogniser left running would talk to the
    // next run's server.
}

void TestSpeechServer::held_port_leaves_voice_control_working_data()
{
    QTest::addColumn<bool>("through_environment");
    QTest::newRow("given port") << false;
    QTest::newRow("ORVANTA_VOICE_PORT") << true;
}

void TestSpeechServer::held_port_leaves_voice_control_working()
{
    QFETCH(bool, through_environment);
    RecordingLauncher launcher;
    auto holder = std::make_unique<QTcpServer>();
    QVERIFY(holder->listen(QHostAddress::LocalHost, 0));
    const quint16 held = holder->serverPort();
    if (through_environment)
        qputenv(SpeechServer::port_variable, QByteArray::number(held));
    port_warnings().clear();
    test_log = qInstallMessageHandler(count_port_warnings);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(test_log); });
    SpeechServer voice(false, nullptr, through_environment ? SpeechServer::default_port : held);
    qunsetenv(SpeechServer::port_variable);
    QCOMPARE(voice.listeningPort(), quint16(0));
    // Another program's port is no reason to keep voice control off: the
    // recogniser is asked and started, and heard over its own link.
    QCOMPARE(voice.recognitionProblem(0), QString());
    QCOMPARE(voice.recognitionProblem(0), QString());
    QVERIFY(!launcher.calls().isEmpty());
    FakeRecognizer recognizer(voice, &launcher);
    QVERIFY(recognizer.connected);
    QSignalSpy fired(&voice, &SpeechServer::sayCommSignal);
    QVERIFY(voice.setAction(QStringLiteral("snap_kc"), &snap));
    recognizer.say(QStringLiteral("фото"));
    QTRY_COMPARE(fired.count(), 1);
    // Said once in the log, however often voice control is switched on.
    QCOMPARE(port_warnings().size(), 1);
    QVERIFY2(port_warnings().first().contains(QString::number(held)), qPrintable(port_warnings().first()));
    // Freed: the next switching on holds it, and the link stays the voice's.
    holder.reset();
    QCOMPARE(voice.recognitionProblem(0), QString());
    QCOMPARE(voice.listeningPort(), held);
    recognizer.say(QStringLiteral("видео старт"));
    recognizer.say(QStringLiteral("фото"));
    QTRY_COMPARE(fired.count(), 2);
    QCOMPARE(port_warnings().size(), 1);
}

void TestSpeechServer::pipe_left_by_a_killed_run_goes_at_the_start_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("removed");
    QTest::newRow("FIFO no one reads") << "fifo" << true;
    QTest::newRow("FIFO another recogniser reads") << "read fifo" << false;
    QTest::newRow("regular file") << "file" << false;
    QTest::newRow("link to a FIFO") << "link to fifo" << false;
    QTest::newRow("link to a regular file") << "link to file" << false;
}

void TestSpeechServer::pipe_left_by_a_killed_run_goes_at_the_start()
{
    QFETCH(QString, left);
    QFETCH(bool, removed);
    const QString pipe = SpeechServer::phrasePipePath();
    const QString target = data_folder_path + QStringLiteral("/pipe_target");
    const auto clean = [pipe, target] {
        QFile::remove(pipe);
        QFile::remove(target);
    };
    clean();
    const auto cleaned = qScopeGuard(clean);
    if (left == QLatin1String("fifo") || left == QLatin1String("read fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    if (left == QLatin1String("link to fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    if (left == QLatin1String("file") || left == QLatin1String("link to file")) {
        QFile file(left == QLatin1String("file") ? pipe : target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("фото\n"), qint64(strlen("фото\n")));
        file.close();
    }
    if (left.startsWith(QLatin1String("link")))
        QVERIFY(QFile::link(target, pipe));
    int reader = -1;
    if (left == QLatin1String("read fifo"))
        reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const auto closed = qScopeGuard([reader] {
        if (reader >= 0)
            ::close(reader);
    });
    struct stat before {};
    QVERIFY(named(pipe, &before));
    std::unique_ptr<WaitingWriter> writer;
    if (left == QLatin1String("fifo")) {
        writer = std::make_unique<WaitingWriter>(pipe);
        WaitingWriter::settle();
    }

    // The station starts with voice control off.
    SpeechServer voice(false, nullptr, 0);

    struct stat after {};
    QCOMPARE(named(pipe, &after), !removed);
    if (!removed) {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
    }
    if (left == QLatin1String("file"))
        QCOMPARE(file_bytes(pipe), QByteArray("фото\n"));
    if (left.startsWith(QLatin1String("link"))) {
        struct stat kept {};
        QVERIFY(named(target, &kept));
        QCOMPARE(S_ISFIFO(kept.st_mode), left == QLatin1String("link to fifo"));
    }
    // Whoever was already waiting to write is let go rather than left
    // waiting for a reader that never comes.
    if (writer)
        QTRY_VERIFY_WITH_TIMEOUT(writer->done, 10000);
}

void TestSpeechServer::pipe_goes_with_its_recognizer()
{
    RecordingLauncher launcher;
    const QString pipe = SpeechServer::phrasePipePath();
    const QByteArray name = QFile::encodeName(pipe);
    QFile::remove(pipe);
    const auto cleaned = qScopeGuard([pipe] { QFile::remove(pipe); });
    auto voice = std::make_unique<SpeechServer>(false, nullptr, 0);
    // The recorded recogniser makes no pipe: made here as the real one does
    // at its start.
    const auto start = [&] {
        const bool started = voice->startRecognizer(0);
        for (int fd : launcher.take_handed())
            ::close(fd);
        return started && ::mkfifo(name.constData(), 0600) == 0;
    };
    struct stat info {};

    // Voice control switched off, with a writer waiting in the pipe.
    QVERIFY(start());
    {
        WaitingWriter writer(pipe);
        WaitingWriter::settle();
        QVERIFY(voice->stopRecognizer());
        QVERIFY(!named(pipe, &info));
        QTRY_VERIFY_WITH_TIMEOUT(writer.done, 10000);
    }
    // Started again, the new recogniser makes the pipe anew.
    QVERIFY(start());
    QVERIFY(voice->startRecognizer(0));
    for (int fd : launcher.take_handed())
        ::close(fd);
    QVERIFY(!named(pipe, &info));
    QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    // The station closes while voice control is on.
    voice.reset();
    QVERIFY(!named(pipe, &info));
}

QTEST_MAIN(TestSpeechServer)
#include "test_speech_server.moc"
