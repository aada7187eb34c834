#include "recognizer_session.h"

#include "command_grammar.h"
#include "capture_devices.h"
#include "wave_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString system_model = QStringLiteral("/usr/share/pocketsphinx/model/en-us");

QString decoder_program() { return QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")); }

} // namespace

RecognizerSession::RecognizerSession(recognizer_options options, QObject *parent)
    : QObject(parent), options(std::move(options))
{
    reconnect_timer.setInterval(1000);
    connect(&reconnect_timer, &QTimer::timeout, this, &RecognizerSession::connect_to_server);
    connect(&server, &QTcpSocket::connected, this, [this] {
        reconnect_timer.stop();
        const QStringList waiting = pending;
        pending.clear();
        for (const QString &text : waiting)
            send(text);
    });
    connect(&server, &QTcpSocket::disconnected, this, [this] { reconnect_timer.start(); });
    connect(&server, &QTcpSocket::errorOccurred, this, [this] {
        if (server.state() != QAbstractSocket::ConnectedState)
            reconnect_timer.start();
    });
    connect(&decoder, &QProcess::readyReadStandardOutput, this, &RecognizerSession::read_decoder);
}

RecognizerSession::~RecognizerSession()
{
    // The socket is destroyed after the reconnect timer and reports its
    // disconnection while it goes: nothing of ours may answer by then.
    server.disconnect(this);
    stop();
}

QByteArray RecognizerSession::message(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("{\"text\" : \"%1\"}").arg(escaped).toUtf8();
}

bool RecognizerSession::start()
{
    connect_to_server();
    bool any = false;
    if (!options.pipe_path.isEmpty())
        any |= open_pipe();
    if (options.language == QLatin1String("en"))
        any |= start_decoder();
    return any;
}

void RecognizerSession::stop()
{
    if (decoder.state() != QProcess::NotRunning) {
        decoder.terminate();
        if (!decoder.waitForFinished(1000))
            decoder.kill();
        decoder.waitForFinished(1000);
    }
    delete pipe_notifier;
    pipe_notifier = nullptr;
    if (pipe_fd >= 0)
        ::close(pipe_fd);
    pipe_fd = -1;
    if (!work_folder.isEmpty())
        QDir(work_folder).removeRecursively();
    work_folder.clear();
}

void RecognizerSession::connect_to_server()
{
    if (server.state() != QAbstractSocket::UnconnectedState)
        server.abort();
    server.connectToHost(QHostAddress::LocalHost, options.port);
}

void RecognizerSession::send(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    if (server.state() != QAbstractSocket::ConnectedState) {
        // Kept for the moment the server is back; a handful at most.
        pending.append(trimmed);
        while (pending.size() > 8)
            pending.removeFirst();
        return;
    }
    server.write(message(trimmed));
    server.flush();
}

bool RecognizerSession::open_pipe()
{
    const QByteArray path = QFile::encodeName(options.pipe_path);
    struct stat info {};
    const bool exists = ::stat(path.constData(), &info) == 0;
    if (exists && !S_ISFIFO(info.st_mode))
        return false;
    if (!exists && ::mkfifo(path.constData(), 0600) != 0)
        return false;
    // Read and write: the pipe stays open between writers and never
    // reports an end.
    pipe_fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (pipe_fd < 0)
        return false;
    pipe_notifier = new QSocketNotifier(pipe_fd, QSocketNotifier::Read, this);
    connect(pipe_notifier, &QSocketNotifier::activated, this, &RecognizerSession::read_pipe);
    return true;
}

void RecognizerSession::read_pipe()
{
    // A writer that never pauses must not hold the event loop: at most this
    // much per wake-up, the rest at the next.
    char chunk[4096];
    for (int round = 0; round < 64; ++round) {
        const ssize_t n = ::read(pipe_fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (const QByteArray &line : pipe_lines.feed(QByteArray::fromRawData(chunk, int(n))))
            send(QString::fromUtf8(line));
    }
}

bool RecognizerSession::start_decoder()
{
    const QString program = decoder_program();
    if (program.isEmpty())
        return false;
    QFile grammar_file(options.grammar_path);
    if (!grammar_file.open(QIODevice::ReadOnly))
        return false;
    const QString model = QFileInfo::exists(options.model_folder + QStringLiteral("/en-us/mdef"))
                              ? options.model_folder
                              : system_model;
    const QString dictionary = model + QStringLiteral("/cmudict-en-us.dict");
    const QByteArray jsgf =
        jsgf_grammar(parse_word_list(QString::fromUtf8(grammar_file.readAll())), dictionary_words(dictionary));
    if (jsgf.isEmpty())
        return false;
    work_folder = QDir::tempPath() + QStringLiteral("/orvanta-recognizer-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(work_folder);
    QFile grammar(work_folder + QStringLiteral("/commands.jsgf"));
    if (!grammar.open(QIODevice::WriteOnly) || grammar.write(jsgf) != jsgf.size())
        return false;
    grammar.close();

    QStringList arguments{QStringLiteral("-hmm"),    model + QStringLiteral("/en-us"),
                          QStringLiteral("-dict"),   dictionary,
                          QStringLiteral("-jsgf"),   grammar.fileName(),
                          QStringLiteral("-logfn"),  QStringLiteral("/dev/null")};
    if (!options.wave_path.isEmpty()) {
        const QString wave = work_folder + QStringLiteral("/input.wav");
        if (!resample_wave_16k(options.wave_path, wave))
            return false;
        arguments << QStringLiteral("-infile") << wave;
    } else {
        arguments << QStringLiteral("-inmic") << QStringLiteral("yes");
        if (options.device > 0) {
            for (const capture_device &device : system_capture_devices()) {
                if (device.number == options.device)
                    arguments << QStringLiteral("-adcdev") << device.alsa_name;
            }
        }
    }
    decoder.setProcessChannelMode(QProcess::SeparateChannels);
    decoder.setStandardErrorFile(QProcess::nullDevice());
    decoder.start(program, arguments);
    return decoder.waitForStarted(5000);
}

void RecognizerSession::read_decoder()
{
    decoder_buffer += decoder.readAllStandardOutput();
    int end;
    while ((end = decoder_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(decoder_buffer.left(end)).trimmed();
        decoder_buffer.remove(0, end + 1);
        // The decoder's own notices start with a capital word and a colon.
        if (!line.isEmpty() && !line.contains(QLatin1Char(':')))
            send(line);
    }
}
