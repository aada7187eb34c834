#include "speech_server.h"

#include "connection_check.h"
#include "data_folder.h"
#include "globals.h"
#include "phrase_pipe.h"
#include "process_launcher.h"
#include "voice_grammar.h"

#include <QLocalSocket>
#include <QMutexLocker>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

SpeechServer::SpeechServer(bool english, QObject *parent, quint16 port)
    : QObject(parent), english(english), exeName(QStringLiteral("orvanta-recognizer")),
      modelFolder(english ? QStringLiteral("modeleng") : QStringLiteral("model")),
      tcpServer(new QTcpServer(this)), historyTimer(new QTimer(this)),
      watchTimer(new QTimer(this))
{
    // Several stations on one machine (demonstrations, tests) each take a
    // port of their own.
    bool given = false;
    const int chosen = qEnvironmentVariableIntValue(port_variable, &given);
    if (port == default_port && given && chosen >= 0 && chosen < 65536)
        port = quint16(chosen);
    wanted_port = port;
    // A run that was killed left its pipe behind: a writer would wait in it
    // for good, though voice control is off until it is switched on.
    phrase_pipe::remove_unread(phrasePipePath());
    // A port held by another program is said once in the log and tried
    // again whenever voice control is switched on; the recogniser speaks
    // over its own link, so voice control never waits for the port.
    holdPort();
    bool ok = bool(connect(tcpServer, &QTcpServer::newConnection, this, &SpeechServer::newConnection));
    historyTimer->setInterval(history_interval_ms);
    ok &= bool(connect(historyTimer, &QTimer::timeout, this, [this] { history.clear(); }));
    watchTimer->setInterval(recognizer_watch_ms);
    ok &= bool(connect(watchTimer, &QTimer::timeout, this, &SpeechServer::watchRecognizer));
    check_connected(ok, Q_FUNC_INFO);
    historyTimer->start();
}

SpeechServer::~SpeechServer()
{
    // A recogniser left running would talk to the next run's server. It is
    // let go without a wait (the program's close waited up to two seconds
    // for one that did not end): its lifeline closes as at this program's
    // end, and it is asked to end.
    if (recognizer_pid == 0)
        return;
    recognizer_lifeline.release();
    ProcessLauncher::instance().let_end(recognizer_pid);
    recognizer_pid = 0;
    phrase_pipe::remove(phrasePipePath());
}

void SpeechServer::shutdown()
{
    historyTimer->stop();
    watchTimer->stop();
    closeLink();
    tcpServer->close();
}

void SpeechServer::setHistoryInterval(int ms) { historyTimer->setInterval(ms); }
int SpeechServer::historyInterval() const { return historyTimer->interval(); }
void SpeechServer::setRecognizerWatchInterval(int ms) { watchTimer->setInterval(ms); }
int SpeechServer::recognizerWatchInterval() const { return watchTimer->interval(); }

QString SpeechServer::recognizerProgram() const { return orvanta::program_file(exeName); }

QString SpeechServer::grammarPath() const
{
    return data_folder_path + QLatin1Char('/') + modelFolder +
           (english ? QStringLiteral("/wordseng.txt") : QStringLiteral("/words.txt"));
}

QString SpeechServer::phrasesPath() const
{
    return data_folder_path + QLatin1Char('/') + modelFolder + QStringLiteral("/phrases.txt");
}

QString SpeechServer::audioDevicesFile() { return data_folder_path + QStringLiteral("/ad.txt"); }

QString SpeechServer::phrasePipePath() { return data_folder_path + QStringLiteral("/recognizer.pipe"); }

QStringList SpeechServer::recognizerArguments(int device) const
{
    QStringList arguments{QStringLiteral("-s"),
            QStringLiteral("-d%1").arg(device),
            QStringLiteral("-m"),
            orvanta::program_file(modelFolder),
            QStringLiteral("-g"),
            grammarPath(),
            QStringLiteral("--phrases"),
            phrasesPath(),
            QStringLiteral("-f"),
            phrasePipePath(),
            QStringLiteral("--language"),
            english ? QStringLiteral("en") : QStringLiteral("ru")};
    const QString recording = qEnvironmentVariable(recording_variable);
    if (!recording.isEmpty())
        arguments << QStringLiteral("--wav") << recording;
    return arguments;
}

void SpeechServer::holdPort()
{
    if (tcpServer->isListening())
        return;
    // Held for voice commands, and on this machine only.
    if (tcpServer->listen(QHostAddress::LocalHost, wanted_port)) {
        port_ = tcpServer->serverPort();
        if (!historyTimer->isActive())
            historyTimer->start();
        return;
    }
    port_ = 0;
    if (port_problem_told)
        return;
    port_problem_told = true;
    if (tcpServer->serverError() == QAbstractSocket::AddressInUseError)
        qWarning("SpeechServer: the voice port %u is held by another program; voice control works without it",
                 unsigned(wanted_port));
    else
        qWarning("SpeechServer: the voice port %u cannot be opened (%s); voice control works without it",
                 unsigned(wanted_port), qUtf8Printable(tcpServer->errorString()));
}

void SpeechServer::holdPortFromAnyThread()
{
    if (thread() == QThread::currentThread()) {
        holdPort();
        return;
    }
    if (thread()->isRunning())
        QMetaObject::invokeMethod(this, [this] { holdPort(); }, Qt::BlockingQueuedConnection);
}

QString SpeechServer::recognitionProblem(int device)
{
    // The voice port is taken when it has come free; whoever holds it,
    // the recogniser is heard over its own link.
    holdPortFromAnyThread();
    QByteArray output;
    const int code = ProcessLauncher::instance().run(
        recognizerProgram(), recognizerArguments(device) << QStringLiteral("--check"), listing_timeout_ms, &output);
    if (code == 0)
        return QString();
    // The answer is the line the recogniser marks; anything else it printed
    // (warnings of the libraries) is not the user's to read.
    QString reason;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("check: ")))
            reason = line.mid(7).trimmed();
    }
    return reason.isEmpty() ? QStringLiteral("программа распознавания речи %1 не запускается").arg(recognizerProgram())
                            : reason;
}

bool SpeechServer::killRecognizning()
{
    watchTimer->stop();
    if (recognizer_pid == 0)
        return true;
    const bool ended = ProcessLauncher::instance().end(recognizer_pid, 1000);
    recognizer_pid = 0;
    recognizer_lifeline.release();
    closeLink();
    // No one reads the pipe any more: it goes with its reader, and the next
    // recogniser makes its own.
    phrase_pipe::remove(phrasePipePath());
    return ended;
}

bool SpeechServer::startRecognizer(int device)
{
    killRecognizning();
    quick_ends = 0;
    recognizer_device = device;
    return launchRecognizer();
}

bool SpeechServer::launchRecognizer()
{
    const int link = openRecognizerLink();
    if (link < 0) {
        qWarning("SpeechServer: no link to the recogniser can be made");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!recognizer_lifeline.prepare(&environment, QString::fromLatin1(lifeline_variable)))
        qWarning("SpeechServer: no lifeline for the recogniser; it runs until it is ended");
    const QStringList arguments = recognizerArguments(recognizer_device)
                                  << QString::fromLatin1(voice_link::link_option) << QString::number(link);
    recognizer_pid = ProcessLauncher::instance().start_handing(recognizerProgram(), arguments, {link},
                                                               data_folder_path, environment);
    ::close(link);
    recognizer_lifeline.started();
    if (recognizer_pid == 0) {
        recognizer_lifeline.release();
        closeLink();
        return false;
    }
    recognizer_started.start();
    watchTimer->start();
    return true;
}

void SpeechServer::watchRecognizer()
{
    if (recognizer_pid == 0 || !ProcessLauncher::instance().has_ended(recognizer_pid))
        return;
    const bool quick = recognizer_started.elapsed() < quick_end_ms;
    quick_ends = quick ? quick_ends + 1 : 0;
    killRecognizning();
    if (quick_ends >= quick_ends_to_give_up) {
        // Started again it would only end again: the user is told, and
        // voice control goes off rather than looking on and hearing nothing.
        qWarning("SpeechServer: the recogniser ends right after every start; it is not started again");
        emit recognizerFailed(
            QStringLiteral("программа распознавания речи %1 завершается сразу после запуска").arg(recognizerProgram()));
        return;
    }
    qWarning("SpeechServer: the recogniser ended; it is started again");
    launchRecognizer();
}

bool SpeechServer::stopRecognizer() { return killRecognizning(); }

bool SpeechServer::listAudioDevices()
{
    ProcessLauncher::instance().run(recognizerProgram(), {QStringLiteral("-l"), audioDevicesFile()},
                                    listing_timeout_ms);
    return true;
}

bool SpeechServer::setAction(QString com, QAction *act)
{
    QStringList phrases;
    {
        QMutexLocker lock(&tableMutex);
        commandActions.insert(com, act);
        for (QAction *action : qAsConst(commandActions)) {
            if (action && !action->text().isEmpty())
                phrases.append(action->text());
        }
    }
    const bool written = voice_grammar::write_atomically(grammarPath(), voice_grammar::word_list(phrases));
    return voice_grammar::write_atomically(phrasesPath(), voice_grammar::phrase_list(phrases)) && written;
}

int SpeechServer::openRecognizerLink()
{
    closeLink();
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    auto *link = new QLocalSocket(this);
    if (!link->setSocketDescriptor(ends[0])) {
        delete link;
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    bool ok = bool(connect(link, &QLocalSocket::readyRead, this, &SpeechServer::serverRead));
    ok &= bool(connect(link, &QLocalSocket::disconnected, this, &SpeechServer::clientDisconnected));
    check_connected(ok, Q_FUNC_INFO);
    socket = link;
    reader = VoiceMessageReader();
    return ends[1];
}

void SpeechServer::closeLink()
{
    history.clear();
    if (!socket)
        return;
    QLocalSocket *link = socket;
    socket = nullptr;
    link->disconnect(this);
    link->abort();
    link->deleteLater();
}

void SpeechServer::newConnection()
{
    // The recogniser speaks over its own link: whoever connects here is
    // another program, and is let go at once rather than given a place to
    // wait in.
    while (tcpServer->hasPendingConnections()) {
        QTcpSocket *client = tcpServer->nextPendingConnection();
        client->abort();
        client->deleteLater();
    }
}

void SpeechServer::clientDisconnected()
{
    // The recogniser ended, or broke its link: the watch starts it again.
    closeLink();
}

void SpeechServer::serverRead()
{
    if (!socket || sender() != socket)
        return;
    if (!reader.append(socket->readAll()))
        return;
    QByteArray message;
    while (reader.next(&message)) {
        // The empty partial result and anything else without a text never
        // enter the history.
        receivedText = VoiceMessageReader::command_text(message);
        if (receivedText.isEmpty())
            continue;
        if (!history.isEmpty() && history.last() == receivedText && historyTimer->isActive()) {
            historyTimer->start(historyTimer->interval());
            continue;
        }
        history.append(receivedText);
        QList<QAction *> fired;
        {
            QMutexLocker lock(&tableMutex);
            for (QAction *action : qAsConst(commandActions)) {
                if (action && action->text().simplified().toLower() == receivedText)
                    fired.append(action);
            }
        }
        for (QAction *action : qAsConst(fired))
            emit sayCommSignal(action);
        if (history.size() > history_limit)
            history.removeFirst();
    }
    if (reader.broken()) {
        // Not the recogniser's form: the link is let go; the recogniser,
        // without it, ends, and the watch starts it again on a new one.
        qWarning("SpeechServer: the recogniser sent no bounded JSON message; its link is closed");
        closeLink();
    }
}
