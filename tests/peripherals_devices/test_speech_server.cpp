#include "globals.h"
#include "process_launcher.h"
#include "scripted_launcher.h"
#include "speech_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <signal.h>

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

// The recogniser's side: connects to the server, presents the secret it
// was given and sends texts.
class FakeRecognizer
{
public:
    FakeRecognizer(const SpeechServer &server, quint16 port = 0)
        : FakeRecognizer(port ? port : server.listeningPort(), server.recognizerToken())
    {
    }
    FakeRecognizer(quint16 port, const QByteArray &token)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        connected = socket.waitForConnected(2000);
        if (!token.isEmpty())
            send("{\"token\" : \"" + token + "\"}");
    }
    void say(const QString &text)
    {
        socket.write(QStringLiteral("{\"text\" : \"%1\"}").arg(text).toUtf8());
        socket.flush();
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    QTcpSocket socket;
    bool connected = false;
};

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    void listens_on_loopback_only();
    void connection_without_the_secret_is_refused_data();
    void connection_without_the_secret_is_refused();
    void secret_reaches_the_recogniser_only_through_its_environment();
    void newest_connection_is_read_and_older_ones_released();
    void grammar_after_registering_snapshot_and_video();
    void grammar_escapes_quotes_and_backslashes();
    void recognizer_arguments_and_end_by_pid();
    void recognizer_that_keeps_ending_is_given_up();
    void deleting_the_server_waits_for_no_recogniser();
    void english_grammar_goes_to_its_own_folder();
    void held_port_is_named_and_tried_again_data();
    void held_port_is_named_and_tried_again();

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
        QTRY_COMPARE(flood.socket.state(), QAbstractSocket::UnconnectedState);
    }
    {
        FakeRecognizer junk(*server);
        QVERIFY(junk.connected);
        junk.send("фото\n{\"text\" : \"фото\"}");
        QTRY_COMPARE(junk.socket.state(), QAbstractSocket::UnconnectedState);
    }
    QCOMPARE(fired.count(), 0);
    // A recogniser that connects again is heard.
    FakeRecognizer next(*server);
    QVERIFY(next.connected);
    next.say(QStringLiteral("фото"));
    QTRY_COMPARE(fired.count(), 1);
}

void TestSpeechServer::listens_on_loopback_only()
{
    QHostAddress outside;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            outside = address;
    }
    if (outside.isNull())
        QSKIP("this machine has no address but the loopback one");
    QTcpSocket socket;
    socket.connectToHost(outside, server->listeningPort());
    QVERIFY(!socket.waitForConnected(1000));
}

void TestSpeechServer::connection_without_the_secret_is_refused_data()
{
    QTest::addColumn<QByteArray>("first_bytes");
    const QByteArray token = server->recognizerToken();
    QTest::newRow("no secret, a phrase at once") << QByteArray("{\"text\" : \"фото\"}");
    QTest::newRow("a wrong secret") << QByteArray("{\"token\" : \"" + QByteArray(token.size(), 'a') + "\"}");
    QTest::newRow("the secret cut short") << QByteArray("{\"token\" : \"" + token.left(token.size() - 1) + "\"}");
    QTest::newRow("the secret and more") << QByteArray("{\"token\" : \"" + token + "0\"}");
    QTest::newRow("an empty secret") << QByteArray("{\"token\" : \"\"}");
    QTest::newRow("the secret as a number") << QByteArray("{\"token\" : 12345}");
    QTest::newRow("the secret after a phrase")
        << QByteArray("{\"text\" : \"фото\"}{\"token\" : \"" + token + "\"}");
    QTest::newRow("not JSON") << QByteArray("фото\n");
    // Let go once the wait for the secret is over.
    QTest::newRow("nothing at all") << QByteArray();
}

void TestSpeechServer::connection_without_the_secret_is_refused()
{
    QFETCH(QByteArray, first_bytes);
    QAction control(QStringLiteral("Контроль"));
    QVERIFY(server->setAction(QStringLiteral("zz_kc"), &control));
    QSignalSpy fired(server.get(), &SpeechServer::sayCommSignal);
    FakeRecognizer recognizer(*server);
    QVERIFY(recognizer.connected);
    recognizer.say(QStringLiteral("видео старт"));
    QTRY_COMPARE(fired.count(), 1);

    FakeRecognizer stranger(server->listeningPort(), QByteArray());
    QVERIFY(stranger.connected);
    if (!first_bytes.isEmpty()) {
        stranger.send(first_bytes);
        stranger.send("{\"text\" : \"фото\"}");
    }
    QCOMPARE(SpeechServer::token_wait_ms, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(stranger.socket.state(), QAbstractSocket::UnconnectedState, 3 * SpeechServer::token_wait_ms);
    // The recogniser in charge is still heard, and only it.
    recognizer.say(QStringLiteral("контроль"));
    QTRY_VERIFY(!fired.isEmpty() && text_of(fired.last()) == QStringLiteral("Контроль"));
    QStringList texts;
    for (const QVariantList &signal : qAsConst(fired))
        texts.append(text_of(signal));
    QCOMPARE(texts, (QStringList{QStringLiteral("Видео старт"), QStringLiteral("Контроль")}));
    QCOMPARE(recognizer.socket.state(), QAbstractSocket::ConnectedState);
    server->setAction(QStringLiteral("zz_kc"), nullptr);
}

void TestSpeechServer::secret_reaches_the_recogniser_only_through_its_environment()
{
    RecordingLauncher launcher;
    SpeechServer voice(false, nullptr, 0);
    SpeechServer other(false, nullptr, 0);
    // Long enough not to be guessed, and each server's own.
    QVERIFY(voice.recognizerToken().size() >= 32);
    QVERIFY(voice.recognizerToken() != other.recognizerToken());
    QCOMPARE(voice.recognizerEnvironment().value(QString::fromLatin1(SpeechServer::token_variable)).toLatin1(),
             voice.recognizerToken());
    QVERIFY(voice.startRecognizer(0));
    const auto call = launcher.detached_calls().first();
    QVERIFY(!call.arguments.join(QLatin1Char(' ')).contains(QString::fromLatin1(voice.recognizerToken())));
    QCOMPARE(launcher.detached_environments().first().value(QString::fromLatin1(SpeechServer::token_variable)).toLatin1(),
             voice.recognizerToken());
    // Asking whether it can hear needs no connection, and no secret either.
    voice.recognitionProblem(0);
    QVERIFY(!launcher.calls().last().arguments.join(QLatin1Char(' ')).contains(QString::fromLatin1(voice.recognizerToken())));
}

void TestSpeechServer::newest_connection_is_read_and_older_ones_released()
{
    QSignalSpy fired(server.get(), &SpeechServer::sayCommSignal);
    FakeRecognizer first(*server);
    QVERIFY(first.connected);
    FakeRecognizer second(*server);
    QVERIFY(second.connected);
    // The older connection is closed by the server.
    QTRY_COMPARE(first.socket.state(), QAbstractSocket::UnconnectedState);
    second.say(QStringLiteral("видео старт"));
    QTRY_COMPARE(fired.count(), 1);
    // The released connection's end does not touch the current one.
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
                               voice.phrasesPath(), QStringLiteral("-p"),
                               QString::number(voice.listeningPort()), QStringLiteral("-f"),
                               SpeechServer::phrasePipePath(), QStringLiteral("--language"), QStringLiteral("ru")};
    QCOMPARE(call.arguments, expected);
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
    QCOMPARE(launcher.detached_calls().first().arguments.last(), QStringLiteral("en"));
    // Ended with the server: a recogniser left running would talk to the
    // next run's server.
}

void TestSpeechServer::held_port_is_named_and_tried_again_data()
{
    QTest::addColumn<bool>("through_environment");
    QTest::newRow("given port") << false;
    QTest::newRow("ORVANTA_VOICE_PORT") << true;
}

void TestSpeechServer::held_port_is_named_and_tried_again()
{
    QFETCH(bool, through_environment);
    RecordingLauncher launcher;
    auto holder = std::make_unique<QTcpServer>();
    QVERIFY(holder->listen(QHostAddress::LocalHost, 0));
    const quint16 held = holder->serverPort();
    if (through_environment)
        qputenv(SpeechServer::port_variable, QByteArray::number(held));
    SpeechServer voice(false, nullptr, through_environment ? SpeechServer::default_port : held);
    qunsetenv(SpeechServer::port_variable);
    QCOMPARE(voice.listeningPort(), quint16(0));
    const QString problem = voice.recognitionProblem(0);
    QCOMPARE(problem, QStringLiteral("порт голосовых команд %1 занят другой программой").arg(held));
    // Not worth asking the recogniser: it would have no one to tell.
    QVERIFY(launcher.calls().isEmpty());
    // Freed: the next switching on listens there.
    holder.reset();
    QCOMPARE(voice.recognitionProblem(0), QString());
    QCOMPARE(voice.listeningPort(), held);
    FakeRecognizer recognizer(voice, held);
    QVERIFY(recognizer.connected);
    QSignalSpy fired(&voice, &SpeechServer::sayCommSignal);
    QVERIFY(voice.setAction(QStringLiteral("snap_kc"), &snap));
    recognizer.say(QStringLiteral("фото"));
    QTRY_COMPARE(fired.count(), 1);
}

QTEST_MAIN(TestSpeechServer)
#include "test_speech_server.moc"
