#include "recognizer_session.h"

#include "decoder_setup.h"
#include "private_files.h"

#include <QCoreApplication>
#include <QDir>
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
    connect(&server, &QLocalSocket::disconnected, this, &RecognizerSession::link_lost);
    connect(&decoder, &QProcess::readyReadStandardOutput, this, &RecognizerSession::read_decoder);
}

RecognizerSession::~RecognizerSession()
{
    // The socket reports its disconnection while it goes: nothing of ours
    // may answer by then.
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
    // server would drop the link and the phrases after it.
    const QByteArray object = QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
    return object.size() <= voice_link::max_message_bytes ? object : QByteArray();
}

bool RecognizerSession::start()
{
    // The workstation's link, or no one to tell what is heard. It is
    // connected from the start: what is sent before the server reads waits
    // in it. Nothing this program starts (the decoder) may keep it open.
    if (options.link_fd <= STDERR_FILENO || ::fcntl(options.link_fd, F_SETFD, FD_CLOEXEC) != 0 ||
        !server.setSocketDescriptor(options.link_fd)) {
        qWarning("orvanta-recognizer: no link to the voice server");
        return false;
    }
    bool any = false;
    if (!options.pipe_path.isEmpty())
        any |= open_pipe();
    // Whatever the interface language: the phrases are spelled by their
    // own script.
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

void RecognizerSession::send(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    if (server.state() != QLocalSocket::ConnectedState)
        return;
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
    // A new folder of this account's alone: a name made from the process
    // id could be made first, as a folder or a link, by another account.
    work_folder = private_files::make_private_folder(QDir::tempPath(), QStringLiteral("orvanta-recognizer-"));
    if (work_folder.isEmpty()) {
        qWarning("orvanta-recognizer: no work folder of its own can be made in %s", qUtf8Printable(QDir::tempPath()));
        return false;
    }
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
