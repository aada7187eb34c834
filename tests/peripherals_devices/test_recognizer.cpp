/*
 * Checks the voice recogniser from its parts up to the running program. The parts are the capture
 * device list, pronunciation rules, vocabulary and grammar, and line splitter; synthetic speech
 * then measures how well the decoder separates commands from other words. The remaining tests run
 * the real program, mostly with a SpeechServer in this process: a phrase enters through a named
 * pipe or a recording, crosses the link to the server and comes out as sayCommSignal with the
 * matching QAction. The server needs this thread's event loop, so waits have to keep it turning.
 */
#include "capture_devices.h"
#include "command_grammar.h"
#include "decoder_setup.h"
#include "filler_words.h"
#include "recognizer_session.h"
#include "russian_phones.h"
#include "globals.h"
#include "helper_process.h"
#include "line_splitter.h"
#include "missing_tool.h"
#include "silent_wave.h"
#include "speech_server.h"
#include "wave_file.h"

#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The environment variable names the folder of the built programs. Without it they are expected
// beside the test itself.
QString bin_file(const QString &name)
{
    return qEnvironmentVariable("ORVANTA_BIN_DIR", QCoreApplication::applicationDirPath()) + QLatin1Char('/') + name;
}

QString recognizer_program() { return bin_file(QStringLiteral("orvanta-recognizer")); }

// Whether the process still runs (a zombie that nobody reaps has ended).
bool process_runs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that is gone has no stat file, so failing to open it means it has ended.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter follows the program name, which stands in parentheses and may contain a
    // parenthesis itself. Searching from the end finds the one that closes the name.
    const int close = text.lastIndexOf(')');
    // In "123 (name) S 1" the state is two places after the closing parenthesis. Z marks a zombie
    // and X a dead process.
    return close > 0 && text.size() > close + 2 && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
}

// Hands the child the descriptor of a link (close-on-exec in the test).
class LinkedProcess : public QProcess
{
public:
    // Must be set before start(), because the child inherits the descriptor under this very
    // number.
    int link = -1;

protected:
    // The override runs in the child between fork and exec. Clearing close-on-exec there leaves
    // the flag set in the test, so other processes it starts do not inherit the link. The warning
    // is silenced because Qt marks this hook as deprecated.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    void setupChildProcess() override { ::fcntl(link, F_SETFD, 0); }
    QT_WARNING_POP
};

// The recogniser as the voice server starts it, on a link of the server's,
// ended by the test.
class RunningRecognizer
{
public:
    RunningRecognizer(SpeechServer &server, const QStringList &extra = {})
    {
        // The link has to exist before the process starts, since its number goes into the
        // arguments and its descriptor into the child.
        process.link = server.openRecognizerLink();
        QStringList arguments = server.recognizerArguments(0);
        arguments << extra << QStringLiteral("--link") << QString::number(process.link);
        process.start(recognizer_program(), arguments);
        // True only when the server gave a link and the program started. Tests check it before
        // they go on.
        started = process.link >= 0 && process.waitForStarted(5000);
        // The child has its own copy by now. Closing this one leaves the recogniser holding its
        // end, so the server can notice when the recogniser goes.
        if (process.link >= 0)
            ::close(process.link);
    }
    // Also runs when a check fails halfway, so that no recogniser outlives its test. One that
    // ignores the polite request for five seconds is killed.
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
        // terminate() sends SIGTERM. A process that simply died of it would count as crashed, so a
        // normal exit with code 0 shows that the recogniser handled the signal itself.
        process.terminate();
        return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    LinkedProcess process;
    bool started = false;
};

// Another program that keeps as many connections to the voice port as it
// can, connecting again the moment one is closed.
class PortCrowd
{
public:
    PortCrowd(quint16 port, int size)
    {
        for (int i = 0; i < size; ++i) {
            // Parented to owner, so the sockets go when the crowd does.
            auto *socket = new QTcpSocket(&owner);
            // Reconnects from the event loop and not from inside the socket's own signal. A lost
            // connection can raise both errorOccurred and disconnected; the state check lets the
            // first of the two calls reconnect and makes the second do nothing.
            const auto again = [this, socket, port] {
                QTimer::singleShot(0, socket, [socket, port] {
                    if (socket->state() == QAbstractSocket::UnconnectedState)
                        socket->connectToHost(QHostAddress::LocalHost, port);
                });
            };
            // Counts connections ever made and is not lowered when one closes, so it can pass the
            // number of sockets.
            QObject::connect(socket, &QTcpSocket::connected, &owner, [this] { ++connections; });
            QObject::connect(socket, &QTcpSocket::disconnected, &owner, again);
            QObject::connect(socket, &QTcpSocket::errorOccurred, &owner, again);
            socket->connectToHost(QHostAddress::LocalHost, port);
        }
    }
    // Owns the sockets and is the context of their connections, which ends the callbacks together
    // with it.
    QObject owner;
    int connections = 0;
};

// The environment of a running process, one entry a string.
QSet<QByteArray> environment_of(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    // An unreadable file gives an empty set, which the caller has to tell from a good result.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QByteArray> entries;
    // The kernel separates the entries by zero bytes and ends with one, so the split leaves an
    // empty last piece that is skipped.
    for (const QByteArray &entry : file.readAll().split('\0')) {
        if (!entry.isEmpty())
            entries.insert(entry);
    }
    return entries;
}

// Writes a line into the recogniser's pipe once it is there and read.
bool write_to_pipe(const QString &path, const QByteArray &line)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        // Opening a pipe for writing without O_NONBLOCK would block this thread until a reader
        // came. With it the call fails at once while nobody reads, and the loop tries again for up
        // to 30 seconds.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            // Open once a reader is there; then the whole line, however long.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            qint64 written = 0;
            // A write may take part of the line or be interrupted by a signal. The loop goes on
            // from the byte reached and gives up on another error, which makes the result false.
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
        // Turns the event loop instead of sleeping, so that the server living on this thread can
        // go on serving the recogniser it waits for.
        QTest::qWait(20);
    }
    return false;
}

// The share of spoken commands recognised as exactly themselves that the
// recogniser must keep on synthetic speech, while taking at most one in fifty
// other words for a command. With the English acoustic model it reaches
// about 74% in Russian and 78% in English at that rate of false commands;
// the aim is 90%, which this model does not reach without many more false
// commands (93% in Russian at one other word in eight).
constexpr int minimum_accepted_percent = 70;

} // namespace

// The order runs from the parts to the whole program, so a broken rule shows up in its own test
// before it shows as speech that is not recognised.
class TestRecognizer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lists_capture_devices_as_the_window_reads_them();
    void grammar_words_for_the_decoder();
    void russian_words_in_the_model_phones_data();
    void russian_words_in_the_model_phones();
    void stress_variants_where_the_stress_is_unknown();
    void vocabulary_of_phrases_in_either_script();
    void spoken_phrases_are_recognised_and_other_words_rejected_data();
    void spoken_phrases_are_recognised_and_other_words_rejected();
    void check_says_why_nothing_can_be_recognised();
    void piped_phrase_reaches_the_server();
    void program_recognizer_is_heard_while_a_stranger_crowds_the_port();
    void recognizer_environment_holds_no_secret();
    void over_long_line_is_dropped_alone_data();
    void over_long_line_is_dropped_alone();
    void over_long_piped_line_keeps_the_phrases_around_it();
    void english_speech_is_recognised_through_the_grammar();
    void ends_with_a_killed_workstation();
};

void TestRecognizer::initTestCase()
{
    // Lets QSignalSpy record the QAction pointer carried by sayCommSignal.
    qRegisterMetaType<QAction *>();
    // A failure here makes Qt Test skip all other tests, which saves a row of failures with the
    // same cause.
    QVERIFY2(QFileInfo::exists(recognizer_program()), qPrintable(recognizer_program()));
}

void TestRecognizer::lists_capture_devices_as_the_window_reads_them()
{
    // Three devices, one of which has no capture side. It must be left out, so the USB device is
    // at index 1 although it is third in the text.
    const QList<capture_device> devices = parse_alsa_pcm(QStringLiteral(
        "00-00: ALC3246 Analog : ALC3246 Analog : playback 1 : capture 1\n"
        "00-03: HDMI 0 : HDMI 0 : playback 1\n"
        "01-00: USB Audio : USB Audio : capture 1\n"));
    QCOMPARE(devices.size(), 2);
    // Card and device numbers lose their leading zeros: "01-00" becomes plughw:1,0.
    QCOMPARE(devices.at(1).alsa_name, QStringLiteral("plughw:1,0"));
    // The text counts from 1 in list order, not by card number: the USB device on card 1 is number
    // 2.
    QCOMPARE(device_list_text(devices),
             QStringLiteral("1 Microphone (ALC3246 Analog)\n2 Microphone (USB Audio)\n"));

    // The program writes the system's list (possibly empty) into the file.
    const QString file = data_folder_path + QStringLiteral("/ad.txt");
    QCOMPARE(QProcess::execute(recognizer_program(), {QStringLiteral("-l"), file}), 0);
    QVERIFY(QFileInfo::exists(file));
}

void TestRecognizer::grammar_words_for_the_decoder()
{
    // With the C++ escapes removed, the second item is written "\"odd\\" and must be read as a
    // quote, the word odd and a backslash. The empty item is kept here; dropping it is left to
    // build_vocabulary.
    const QString list = QStringLiteral("[\"photo\", \"\\\"odd\\\\\", \"\", \"video\"]");
    const QStringList words{"photo", "\"odd\\", "", "video"};
    QCOMPARE(parse_word_list(list), words);
}

void TestRecognizer::russian_words_in_the_model_phones_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("phones");
    // The acute accent fixes the stress, so each row has one pronunciation.
    const QString a = QString(QChar(0x0301));
    // An apostrophe after the stressed vowel is turned into the combining accent, which keeps the
    // rows readable. The row's name keeps the apostrophe.
    const auto row = [&](const char *word, const char *phones) {
        QTest::newRow(word) << QString::fromUtf8(word).replace(QLatin1Char('\''), a) << QString::fromLatin1(phones);
    };
    // The default phrases.
    row("фо'то", "F AO T AH");
    // An unstressed о is reduced to AH, while a stressed one, as in the row above, is AO.
    row("ви'део", "V IY D IH AH");
    row("ста'рт", "S T AA R T");
    row("зени'т", "Z IH N IY T");
    row("микроско'п", "M IH K R AH S K AO P");
    row("беспрово'дный", "B IH S P R AH V AO D N IH Y");
    // ц has no phone of its own in the model and is written as T S.
    row("цифрово'й", "T S IH F R AH V AO Y");
    row("ка'мера", "K AA M IH R AH");
    row("эндоско'п", "IH N D AH S K AO P");
    row("а'томный", "AA T AH M N IH Y");
    // х keeps its sound before в, which does not voice the consonant before it.
    row("захва'т", "Z AH HH V AA T");
    // Voiced obstruents lose their voice at the end and before a voiceless
    // one, and take it before a voiced one; в only gives way.
    row("хле'б", "HH L EH P");
    row("гла'з", "G L AA S");
    row("дру'г", "D R UW K");
    // д before the voiceless к becomes T.
    row("ло'дка", "L AO T K AH");
    row("сде'лать", "Z D EH L AH T");
    // к before the voiced з becomes G.
    row("вокза'л", "V AH G Z AA L");
    // в gives way to the voiceless т and becomes F. In the next row it stands after т and changes
    // nothing.
    row("авто'бус", "AH F T AO B UW S");
    row("тво'й", "T V AO Y");
    // Glides, signs, hard hissing sounds, doubled letters.
    row("я'блоко", "Y AA B L AH K AH");
    // After a soft sign я begins with a glide, Y AH, as it does at the start of a word.
    row("се'мья", "S EH M Y AH");
    // After the hard ж a stressed и is IH, not the IY heard in "зени'т".
    row("жи'знь", "ZH IH Z N");
    // The doubled с gives one phone.
    row("ка'сса", "K AA S AH");
    row("поя'с", "P AH Y AA S");
    // Has no accent mark, yet only one pronunciation: ё carries the stress by itself.
    row("ёлка", "Y AO L K AH");
    // Capitals must give the same phones as the small letters further up.
    row("ЗЕНИ'Т", "Z IH N IY T");
}

void TestRecognizer::russian_words_in_the_model_phones()
{
    QFETCH(QString, word);
    QFETCH(QString, phones);
    const QList<QStringList> variants = russian_phones::pronunciations(word);
    // A second variant would mean that the stress mark was ignored.
    QCOMPARE(variants.size(), 1);
    QCOMPARE(variants.first().join(QLatin1Char(' ')), phones);
}

void TestRecognizer::stress_variants_where_the_stress_is_unknown()
{
    // One pronunciation for each place the stress can fall.
    const QList<QStringList> photo = russian_phones::pronunciations(QStringLiteral("фото"));
    // Two vowels, so two variants, ordered by the place of the stress from the start of the word.
    QCOMPARE(photo.size(), 2);
    QCOMPARE(photo.at(0).join(QLatin1Char(' ')), QStringLiteral("F AO T AH"));
    QCOMPARE(photo.at(1).join(QLatin1Char(' ')), QStringLiteral("F AH T AO"));
    // A single vowel leaves no choice, while the four in "беспроводный" give four variants.
    QCOMPARE(russian_phones::pronunciations(QStringLiteral("старт")).size(), 1);
    QCOMPARE(russian_phones::pronunciations(QStringLiteral("беспроводный")).size(), 4);
    // Seven vowels would give more variants than are allowed, so the list stops at max_variants.
    QCOMPARE(russian_phones::pronunciations(QStringLiteral("достопримечательность")).size(),
             russian_phones::max_variants);
    // Other letters are not the rules' to spell.
    QVERIFY(russian_phones::pronunciations(QStringLiteral("photo")).isEmpty());
    QVERIFY(russian_phones::pronunciations(QStringLiteral("фото1")).isEmpty());
    // One foreign letter is enough to refuse the word, even where it looks the same as the Russian
    // one.
    QVERIFY(russian_phones::pronunciations(QStringLiteral("фoтo")).isEmpty()); // Latin o inside
    QVERIFY(russian_phones::pronunciations(QString()).isEmpty());
}

void TestRecognizer::vocabulary_of_phrases_in_either_script()
{
    const QHash<QString, QList<QStringList>> english{{"photo", {{"F", "OW", "T", "OW"}}}, {"yes", {{"Y", "EH", "S"}}}};
    const command_vocabulary vocabulary = build_vocabulary(
        {"Фото", "  Видео   старт ", "photo", "zoom2", "фото", "Поля", ""}, english);
    // Phrases are put in lower case, blanks are trimmed and joined, and repeats and empty ones are
    // dropped. Of the seven given, four remain, "zoom2" goes to the unspellable ones, "фото" is a
    // repeat and the last is empty.
    QCOMPARE(vocabulary.phrases, (QStringList{"фото", "видео старт", "photo", "поля"}));
    QCOMPARE(vocabulary.unspellable, QStringList{"zoom2"});
    const QString dictionary = QString::fromUtf8(vocabulary.dictionary);
    // A second pronunciation of the same word is entered with (2) after it. Words come in the
    // order of the phrases.
    QVERIFY(dictionary.startsWith(QStringLiteral("фото F AO T AH\nфото(2) F AH T AO\nвидео V IY D IH AH\n")));
    QVERIFY(dictionary.contains(QStringLiteral("\nphoto F OW T OW\n")));
    QVERIFY(dictionary.contains(QStringLiteral("\nyes Y EH S\n")));
    const QString grammar = QString::fromUtf8(vocabulary.grammar);
    QVERIFY2(grammar.contains(QStringLiteral("public <utterance> = <command> | <filler> | <sounds> ;\n"
                                             "<command> = фото | видео старт | photo | поля ;\n")),
             qPrintable(grammar));
    // Other sounds: any run of the model's phones, each a word of its own
    // that no phrase can be.
    QVERIFY2(grammar.contains(QStringLiteral("<sounds> = <phone>+ ;\n<phone> = ph_aa | ph_ae |")), qPrintable(grammar));
    QVERIFY(dictionary.contains(QStringLiteral("\nph_zh ZH\n")));
    // The phone words exist to catch other sounds, so hearing one must not count as a command.
    QVERIFY(vocabulary.command_of(QStringLiteral("ph_aa")).isEmpty());
    // Fillers: ordinary words, but none that sounds nearly like a command.
    QVERIFY(grammar.contains(QStringLiteral(" да |")));
    // "поле" differs from the phrase "поля" in its last vowel alone. As a filler it would draw
    // away speech meant as that command.
    QVERIFY(!grammar.contains(QStringLiteral(" поле ")));
    // A decoded line is brought to the same form as the phrases before the lookup, so doubled
    // blanks and capitals do no harm.
    QCOMPARE(vocabulary.command_of(QStringLiteral("видео  старт")), QStringLiteral("видео старт"));
    QCOMPARE(vocabulary.command_of(QStringLiteral("PHOTO")), QStringLiteral("photo"));
    QVERIFY(vocabulary.command_of(QStringLiteral("да")).isEmpty());
    // Part of a phrase is no command: "видео" alone must not start what "видео старт" does.
    QVERIFY(vocabulary.command_of(QStringLiteral("видео")).isEmpty());
    // Nothing the rules can spell: no grammar at all.
    const command_vocabulary none = build_vocabulary({"zoom2", "x-ray"}, english);
    // With no phrases left the grammar is empty too, and the refused words are kept so that a
    // message can name them.
    QVERIFY(none.phrases.isEmpty());
    QVERIFY(none.grammar.isEmpty());
    QCOMPARE(none.unspellable, (QStringList{"zoom2", "x-ray"}));
}

namespace {

// One utterance of synthetic speech and what it ought to be recognised as
// (empty: nothing).
struct utterance
{
    QString text;
    // Three strings in a fixed order: voice name, speed and pitch. recognised() picks them by
    // index.
    QStringList voice;
    QString expected;
};

// Each phrase in each voice: the synthesiser's voice, speed and pitch.
QList<utterance> spoken(const QStringList &phrases, const QList<QStringList> &voices, bool commands)
{
    // Commands are said by every voice, so ten phrases and eight voices give 80 utterances. Other
    // words are said once, with the voices taken in turn: word 9 of a list gets voice 9 % 8 = 1.
    QList<utterance> all;
    for (int i = 0; i < phrases.size(); ++i) {
        if (commands) {
            for (const QStringList &voice : voices)
                all.append({phrases.at(i), voice, phrases.at(i)});
        } else {
            all.append({phrases.at(i), voices.at(i % voices.size()), QString()});
        }
    }
    return all;
}

// What the decoder made of each utterance, decoded the way the recogniser
// decodes a recording, a few at a time.
QStringList recognised(const QStringList &phrases, const QList<utterance> &utterances)
{
    const QString folder = data_folder_path + QStringLiteral("/speech");
    // Files of an earlier row would otherwise mix with this one, as the names are plain numbers.
    QDir(folder).removeRecursively();
    // The decoder's files go only into a folder no other account may write.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    const QString synthesiser = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    QStringList waves;
    for (int i = 0; i < utterances.size(); ++i) {
        const utterance &u = utterances.at(i);
        // Two files per utterance: the synthesiser's own output, then the same speech brought to
        // 16 kHz for the decoder.
        const QString raw = folder + QStringLiteral("/%1.raw.wav").arg(i);
        const QString wave = folder + QStringLiteral("/%1.wav").arg(i);
        const int code = QProcess::execute(synthesiser, QStringList{QStringLiteral("-w"), raw, QStringLiteral("-v"),
                                                                    u.voice.at(0), QStringLiteral("-s"), u.voice.at(1),
                                                                    QStringLiteral("-p"), u.voice.at(2), u.text});
        // On failure the whole result is empty, which the caller sees as a size that does not
        // match the utterances.
        if (code != 0 || !resample_wave_16k(raw, wave))
            return {};
        waves.append(wave);
    }
    QFile list(folder + QStringLiteral("/phrases.txt"));
    if (!list.open(QIODevice::WriteOnly))
        return {};
    QStringList quoted;
    // The phrases are quoted without escaping, so they must not contain a quote or a backslash.
    for (const QString &phrase : phrases)
        quoted.append(QLatin1Char('"') + phrase + QLatin1Char('"'));
    list.write((QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']')).toUtf8());
    list.close();
    recognizer_options options;
    options.phrases_path = list.fileName();
    // Preparing the decoder needs some recording. The first one holds the place in the arguments
    // and is replaced for each decoder below, so that grammar and dictionary are built once.
    options.wave_path = waves.first();
    const decoder_setup setup = prepare_decoder(options, folder);
    if (!setup.problem.isEmpty()) {
        qWarning("%s", qUtf8Printable(setup.problem));
        return {};
    }
    // Position of the value that follows -infile.
    const int infile = setup.arguments.indexOf(QStringLiteral("-infile")) + 1;
    QStringList results;
    const int parallel = 4;
    // Batches of four keep the machine busy without starting a process for every recording at
    // once. qMin shortens the last batch.
    for (int first = 0; first < waves.size(); first += parallel) {
        std::vector<std::unique_ptr<QProcess>> decoders;
        for (int i = first; i < qMin(first + parallel, waves.size()); ++i) {
            QStringList arguments = setup.arguments;
            arguments[infile] = waves.at(i);
            decoders.push_back(std::make_unique<QProcess>());
            // The decoder logs on standard error; the log is dropped, and the recognised lines are
            // read from standard output.
            decoders.back()->setStandardErrorFile(QProcess::nullDevice());
            decoders.back()->start(setup.program, arguments);
        }
        // Waited for in the order they were started, not the order they finish in, so that results
        // stay in step with the utterances.
        for (auto &decoder : decoders) {
            decoder->waitForFinished(60000);
            QStringList commands;
            for (const QString &line : QString::fromUtf8(decoder->readAllStandardOutput()).split(QLatin1Char('\n'))) {
                // Fillers, phone words and blank lines give an empty string here and drop out.
                const QString command = setup.vocabulary.command_of(line);
                if (!command.isEmpty())
                    commands.append(command);
            }
            // One entry per recording even when nothing was heard, or later indexes would shift.
            // Two commands heard in one utterance are joined and so match no single phrase.
            results.append(commands.join(QStringLiteral(" | ")));
        }
    }
    return results;
}

} // namespace

void TestRecognizer::spoken_phrases_are_recognised_and_other_words_rejected_data()
{
    // Commands are spoken in all voices, the others in one voice each. The others are expected to
    // give nothing.
    QTest::addColumn<QStringList>("phrases");
    QTest::addColumn<QList<QStringList>>("voices");
    QTest::addColumn<QStringList>("others");
    const QList<QStringList> russian{{"ru", "130", "40"}, {"ru+m3", "170", "60"}, {"ru+f2", "150", "70"},
                                     {"ru+m7", "120", "30"}, {"ru+f4", "190", "55"}, {"ru+m1", "160", "45"},
                                     {"ru+m2", "140", "50"}, {"ru+f3", "125", "80"}};
    // Ordinary words, none of them among the recogniser's fillers.
    const QStringList ordinary = QStringLiteral(
        "дом окно стол рука вода книга город работа утро вечер собака кошка машина дорога улица пациент врач "
        "кресло лампа свет время деньги человек здоровье завтра сегодня хорошо спасибо пожалуйста неделя минута "
        "бумага ручка телефон компьютер экран очередь кабинет больница анализ результат осмотр давление "
        "температура таблетка рецепт шприц перчатки халат стул дверь").split(QLatin1Char(' '));
    // 10 phrases in 8 voices make 80 commands. The 51 other words allow one false command, since 1
    // * 50 <= 51 holds and 2 * 50 <= 51 does not.
    QTest::newRow("Russian")
        << QStringList{"фото", "видео старт", "зенит", "микроскоп", "беспроводный", "цифровой", "камера",
                       "эндоскоп", "атомный", "захват"}
        << russian << ordinary;
    const QList<QStringList> english{{"en-us", "140", "50"}, {"en", "170", "40"}, {"en-us+f3", "150", "70"},
                                     {"en+m3", "120", "35"}};
    // 8 phrases in 4 voices make 32 commands. With 25 other words, even one false command fails
    // the row.
    QTest::newRow("English") << QStringList{"photo", "video start", "zenith", "microscope", "camera", "endoscope",
                                            "capture", "digital"}
                             << english << QStringList(ordinary.mid(0, 25));
}

void TestRecognizer::spoken_phrases_are_recognised_and_other_words_rejected()
{
    QFETCH(QStringList, phrases);
    QFETCH(QList<QStringList>, voices);
    QFETCH(QStringList, others);
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("espeak-ng or pocketsphinx is not installed"));
    // Fillers are in the grammar by name and are easily told from commands. A test word among them
    // would make the rejection rate look better than it is.
    for (const QString &word : others)
        QVERIFY2(!filler_words::russian().contains(word), qPrintable(word));
    // Commands first, then the other words. recognised() keeps this order, which lets the loop
    // below compare by index.
    const QList<utterance> utterances = spoken(phrases, voices, true) + spoken(others, voices, false);
    const QStringList results = recognised(phrases, utterances);
    // Also catches the empty list returned when synthesis or the setup of the decoder failed.
    QCOMPARE(results.size(), utterances.size());
    int commands = 0, accepted = 0, wrong = 0, non_commands = 0, false_accepts = 0;
    QStringList misses;
    for (int i = 0; i < utterances.size(); ++i) {
        const utterance &u = utterances.at(i);
        if (u.expected.isEmpty()) {
            ++non_commands;
            if (!results.at(i).isEmpty()) {
                ++false_accepts;
                misses << QStringLiteral("%1 -> %2").arg(u.text, results.at(i));
            }
            continue;
        }
        ++commands;
        // The result must be the phrase and nothing else; the right command together with a second
        // one is a miss.
        if (results.at(i) == u.expected)
            ++accepted;
        else {
            // Silence is a plain miss. Another command is counted apart, since it would set off
            // the wrong action.
            wrong += results.at(i).isEmpty() ? 0 : 1;
            misses << QStringLiteral("%1 (%2) -> %3").arg(u.text, u.voice.join(QLatin1Char(' ')), results.at(i));
        }
    }
    // Printed before the checks, so that the rates are known for a failing run as well.
    qInfo("RECOGNITION %s: accepted %d of %d commands (%.1f%%), %d as another command; "
          "%d of %d other words taken for a command",
          QTest::currentDataTag(), accepted, commands, 100.0 * accepted / commands, wrong, false_accepts,
          non_commands);
    for (const QString &miss : qAsConst(misses))
        qInfo("  %s", qUtf8Printable(miss));
    // A false command is worse than a missed one: at most one in fifty.
    QVERIFY(false_accepts * 50 <= non_commands);
    // Of 80 Russian commands one may be taken for another; of 32 English ones none may.
    QVERIFY(wrong * 50 <= commands);
    // Kept in whole numbers to avoid rounding: 80 commands need 56 accepted, and 32 need 23, since
    // 22 * 100 is less than 2240.
    QVERIFY(accepted * 100 >= commands * minimum_accepted_percent);
}

void TestRecognizer::check_says_why_nothing_can_be_recognised()
{
    // Phrases none of which can be spelled.
    const QString phrases = data_folder_path + QStringLiteral("/unspellable.txt");
    QFile file(phrases);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[\"zoom2\", \"x-ray\"]");
    file.close();
    const QString wave = data_folder_path + QStringLiteral("/silence.wav");
    // The recording stands in for a microphone, so that its absence cannot be the reason reported.
    QVERIFY(write_silent_wave(wave));
    QProcess check;
    check.start(recognizer_program(), {QStringLiteral("-s"), QStringLiteral("--phrases"), phrases,
                                       QStringLiteral("--wav"), wave, QStringLiteral("--check")});
    QVERIFY(check.waitForFinished(30000));
    const QString said = QString::fromUtf8(check.readAllStandardOutput()).trimmed();
    // Without the decoder installed, its absence is what the check reports, and the phrases cannot
    // be judged. The test ends here, having checked that message.
    if (QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")).isEmpty()) {
        QCOMPARE(check.exitCode(), 3);
        QVERIFY2(said.contains(QStringLiteral("pocketsphinx")), qPrintable(said));
        return;
    }
    // The exit code is the same for a missing decoder and for unusable phrases; the text tells
    // them apart.
    QCOMPARE(check.exitCode(), 3);
    QCOMPARE(said, QStringLiteral("check: ни одну голосовую команду нельзя произнести по правилам распознавания: zoom2, x-ray"));
    // A phrase it can spell, and the recording in place of a microphone.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One phrase that can be spelled is enough for the check to pass; "zoom2" beside it does not
    // spoil it.
    file.write("[\"zoom2\", \"фото\"]");
    file.close();
    check.start(recognizer_program(), {QStringLiteral("-s"), QStringLiteral("--phrases"), phrases,
                                       QStringLiteral("--wav"), wave, QStringLiteral("--check")});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), 0);
    // No microphone where the system has none.
    if (system_capture_devices().isEmpty()) {
        // Without --wav the program needs a microphone. The phrases are good now, so the missing
        // microphone is the one reason left to report.
        check.start(recognizer_program(), {QStringLiteral("-s"), QStringLiteral("--phrases"), phrases,
                                           QStringLiteral("--check")});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.exitCode(), 3);
        QCOMPARE(QString::fromUtf8(check.readAllStandardOutput()).trimmed(), QStringLiteral("check: не найден микрофон"));
    }
}

void TestRecognizer::piped_phrase_reaches_the_server()
{
    SpeechServer server(false, nullptr, 0);
    // The text of the action is the phrase to be heard. Its capital letter does not matter to the
    // match.
    QAction photo(QStringLiteral("Фото"));
    server.setAction(QStringLiteral("snap_kc"), &photo);
    // Connected before the recogniser starts, so that an early signal is not lost.
    QSignalSpy fired(&server, &SpeechServer::sayCommSignal);
    // Declared after the server and so destroyed before it: the recogniser ends while its server
    // still exists.
    RunningRecognizer recognizer(server);
    QVERIFY(recognizer.started);
    const QByteArray line = QStringLiteral("фото\n").toUtf8();
    // Returns once the recogniser has opened the pipe and the whole line is written, not when the
    // phrase has been handled.
    QVERIFY(write_to_pipe(SpeechServer::phrasePipePath(), line));
    // The recogniser reads the model's dictionary first: slow on a busy machine.
    QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 30000);
    // The pointer itself is compared: the server must hand back the very action it was given.
    QCOMPARE(fired.first().first().value<QAction *>(), &photo);
    // Still connected to the server when it is told to end.
    QVERIFY2(recognizer.ends_cleanly(), recognizer.process.readAllStandardError().constData());
}

void TestRecognizer::program_recognizer_is_heard_while_a_stranger_crowds_the_port()
{
    SpeechServer server(false, nullptr, 0);
    QAction photo(QStringLiteral("Фото"));
    server.setAction(QStringLiteral("snap_kc"), &photo);
    QSignalSpy fired(&server, &SpeechServer::sayCommSignal);
    // Another program of the machine takes every place on the voice port
    // before the recogniser starts, and keeps taking them.
    PortCrowd crowd(server.listeningPort(), 16);
    // Waits until the crowd has made as many connections as it has sockets, so the port is under
    // pressure before the recogniser starts.
    QTRY_VERIFY(crowd.connections >= 16);
    // Started by the server itself here, not by RunningRecognizer, so the way the program really
    // uses is the one tested.
    QVERIFY(server.startRecognizer(0));
    QVERIFY(write_to_pipe(SpeechServer::phrasePipePath(), QStringLiteral("фото\n").toUtf8()));
    // The recogniser reads the model's dictionary first: slow on a busy machine.
    QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 30000);
    QCOMPARE(fired.first().first().value<QAction *>(), &photo);
    QVERIFY(server.stopRecognizer());
}

void TestRecognizer::recognizer_environment_holds_no_secret()
{
    SpeechServer server(false, nullptr, 0);
    // The server's own start is needed, as the environment it hands over is what is examined.
    QVERIFY(server.startRecognizer(0));
    const qint64 pid = server.recognizerPid();
    // Read once it runs the recogniser, not the launcher's copy of this
    // program.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() ==
                                 QFileInfo(server.recognizerProgram()).canonicalFilePath(),
                             10000);
    const QSet<QByteArray> environment = environment_of(pid);
    // An empty set would pass the comparison below without showing anything.
    QVERIFY(!environment.isEmpty());
    // Nothing but this program's own environment and the number of the
    // lifeline's descriptor.
    QSet<QByteArray> own;
    // The environment of this test is what the recogniser may inherit. Whole entries are compared,
    // name and value, so a changed value counts as added.
    for (const QString &entry : QProcess::systemEnvironment())
        own.insert(entry.toLocal8Bit());
    QStringList added;
    for (const QByteArray &entry : environment) {
        // The equals sign is part of the prefix, so a variable whose name merely begins the same
        // way is not excused.
        if (!own.contains(entry) && !entry.startsWith(QByteArray(SpeechServer::lifeline_variable) + '='))
            added.append(QString::fromLocal8Bit(entry));
    }
    // The entries found are printed on failure, which names the variable at once.
    QVERIFY2(added.isEmpty(), qPrintable(added.join(QLatin1Char(' '))));
    QVERIFY(server.stopRecognizer());
}

void TestRecognizer::over_long_line_is_dropped_alone_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArrayList>("lines");
    const QByteArray longest(LineSplitter::max_line_bytes, 'a');
    // One byte over the bound, the shortest line that must be dropped.
    const QByteArray over = longest + 'a';
    QTest::newRow("phrases around an over-long line in one piece")
        << QByteArrayList{"фото\n" + over + "\nвидео старт\n"} << QByteArrayList{"фото", "видео старт"};
    // The line grows to twice the over-long length across three pieces before its end arrives. All
    // of it must be skipped, and the phrase after the line break kept.
    QTest::newRow("over-long line in many pieces")
        << QByteArrayList{"фото\n" + over.left(1000), over.mid(1000), over, "\nзенит\n"}
        << QByteArrayList{"фото", "зенит"};
    // The bound counts the bytes of the line without its line break.
    QTest::newRow("a line of the bound is kept") << QByteArrayList{longest + "\n"} << QByteArrayList{longest};
    QTest::newRow("line cut between pieces") << QByteArrayList{"фо", "то\nвид", "ео\n"} << QByteArrayList{"фото", "видео"};
    // Empty lines are handed on as empty entries; the splitter does not decide whether they
    // matter.
    QTest::newRow("empty lines") << QByteArrayList{"\n\nфото\n"} << QByteArrayList{"", "", "фото"};
}

void TestRecognizer::over_long_line_is_dropped_alone()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArrayList, lines);
    LineSplitter splitter;
    QByteArrayList got;
    for (const QByteArray &piece : pieces) {
        // The splitter carries an unfinished line from one call to the next, so the pieces must be
        // fed in order to the same object.
        got += splitter.feed(piece);
        // Checked after each piece: an endless line must not make the kept bytes grow past the
        // bound.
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
    // Two actions, so that the order of the signals shows which phrase came through on which side
    // of the long lines.
    server.setAction(QStringLiteral("video_kc"), &video);
    QSignalSpy fired(&server, &SpeechServer::sayCommSignal);
    RunningRecognizer recognizer(server);
    QVERIFY(recognizer.started);
    // Over the recogniser's own bound, and over the server's only: either
    // would cost the connection and the phrase after it.
    const QByteArray bytes = QStringLiteral("фото\n").toUtf8() + QByteArray(64 * 1024 + 10, 'x') + "\n" +
                             QByteArray(5 * 1024, 'y') + "\n" + QByteArray(2100, '"') +
                             QStringLiteral("\nвидео старт\n").toUtf8();
    // More than the 64 KiB a Linux pipe holds by default, so the write can finish only while the
    // recogniser reads. This is why write_to_pipe goes back to blocking mode once the pipe is
    // open.
    QVERIFY(write_to_pipe(SpeechServer::phrasePipePath(), bytes));
    // Both phrases must arrive, the second after all three long lines. A dropped connection would
    // leave the count at one.
    QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 2, 30000);
    QCOMPARE(fired.at(0).first().value<QAction *>(), &photo);
    QCOMPARE(fired.at(1).first().value<QAction *>(), &video);
}

void TestRecognizer::english_speech_is_recognised_through_the_grammar()
{
    const QString synthesiser = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (synthesiser.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("espeak-ng or pocketsphinx is not installed"));
    const QString wave = data_folder_path + QStringLiteral("/spoken.wav");
    // Unlike the recordings in recognised(), this one is not resampled by the test and goes to the
    // program as the synthesiser wrote it.
    QCOMPARE(QProcess::execute(synthesiser, {QStringLiteral("-w"), wave, QStringLiteral("video start")}), 0);

    // The first argument is true here, where the phrases are English, and false in the tests with
    // Russian ones.
    SpeechServer server(true, nullptr, 0);
    QAction video(QStringLiteral("Video start"));
    // A second phrase in the grammar, so that the decoder has to choose and not merely accept the
    // only command.
    QAction zenit(QStringLiteral("Zenith"));
    server.setAction(QStringLiteral("video_kc"), &video);
    server.setAction(QStringLiteral("zenit_kc"), &zenit);
    QSignalSpy fired(&server, &SpeechServer::sayCommSignal);
    RunningRecognizer recognizer(server, {QStringLiteral("--wav"), wave});
    QVERIFY(recognizer.started);
    // Waits for any signal rather than a count of one, since a second could already have come; the
    // exact count is checked below.
    QTRY_VERIFY_WITH_TIMEOUT(!fired.isEmpty(), 30000);
    QCOMPARE(fired.first().first().value<QAction *>(), &video);
    // Leaves time for a repeated signal from the same recording, which must not come.
    QTest::qWait(200);
    QCOMPARE(fired.count(), 1);
}

void TestRecognizer::ends_with_a_killed_workstation()
{
    QProcess workstation;
    // A helper process plays the workstation, because the test cannot kill itself. It prints the
    // process number of the recogniser it started.
    workstation.start(bin_file(QStringLiteral("recognizer_starter")), QStringList());
    // Text that is not a number gives 0, which the next check refuses along with an empty line.
    const qint64 pid = first_output_line(workstation).trimmed().toLongLong();
    QVERIFY2(pid > 0, workstation.readAllStandardError().constData());
    // The recogniser lives while its workstation does.
    QTest::qWait(500);
    // Shows that the recogniser did not end by itself, without which the check after the kill
    // would prove nothing.
    QVERIFY(process_runs(pid));
    ::kill(pid_t(workstation.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the workstation had no chance to stop its recogniser. The
    // recogniser has to notice the loss by itself.
    QVERIFY(workstation.waitForFinished(5000));
    // The orphan may stay a zombie if its new parent does not reap it; process_runs counts that as
    // ended.
    QTRY_VERIFY_WITH_TIMEOUT(!process_runs(pid), 10000);
}

// The tests create QAction objects, so they run with a GUI application and not with the guiless
// main.
QTEST_MAIN(TestRecognizer)
#include "test_recognizer.moc"
