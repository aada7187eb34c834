#include "recognizer_session.h"

#include "decoder_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RecognizerSession::RecognizerSession(recognizer_options options, QObject *parent)
    : QObject(parent), options(std::move(options))
{
    reconnect_timer.setInterval(1000);
    connect(&reconnect_timer, &QTimer::timeout, this, &RecognizerSession::connect_to_server);
    connect(&server, &QTcpSocket::connected, this, [this] {
        reconnect_timer.stop();
        // The server hears nothing before the secret it gave.
        server.write(bounded_message(QStringLiteral("token"), QString::fromLatin1(this->options.token)));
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
    return bounded_message(QStringLiteral("text"), text);
}

QByteArray RecognizerSession::bounded_message(const QString &key, const QString &value)
{
    // Escaped by the JSON writer, control characters too; a text that
    // escaping makes too long for the server is not sent at all, since the
    // server would drop the connection and the phrases after it.
    const QByteArray object = QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
    return object.size() <= voice_link::max_message_bytes ? object : QByteArray();
}

bool RecognizerSession::start()
{
    bool any = false;
    if (!options.pipe_path.isEmpty())
        any |= open_pipe();
    // Whatever the interface language: the phrases are spelled by their
    // own script.
    any |= start_decoder();
    // Connected only now: the server closes a connection that presents no
    // secret within seconds, and reading the model's dictionary can take
    // that long on a busy machine, during which the secret could not be
    // written; the phrases sent on such a connection were lost.
    connect_to_server();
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
    const QByteArray bytes = message(trimmed);
    if (bytes.isEmpty()) {
        qWarning("orvanta-recognizer: a text too long for the voice server is dropped");
        return;
    }
    server.write(bytes);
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
    work_folder = QDir::tempPath() + QStringLiteral("/orvanta-recognizer-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(work_folder);
    const decoder_setup setup = prepare_decoder(options, work_folder);
    if (!setup.problem.isEmpty()) {
        qWarning("orvanta-recognizer: %s", qUtf8Printable(setup.problem));
        return false;
    }
    vocabulary = setup.vocabulary;
    decoder.setProcessChannelMode(QProcess::SeparateChannels);
    decoder.setStandardErrorFile(QProcess::nullDevice());
    decoder.start(setup.program, setup.arguments);
    return decoder.waitForStarted(5000);
}

void RecognizerSession::read_decoder()
{
    decoder_buffer += decoder.readAllStandardOutput();
    int end;
    while ((end = decoder_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(decoder_buffer.left(end));
        decoder_buffer.remove(0, end + 1);
        // Fillers and the decoder's own notices are no commands.
        const QString command = vocabulary.command_of(line);
        if (!command.isEmpty())
            send(command);
    }
}
