// orvanta-recognizer: the workstation's speech recogniser.

#include "capture_devices.h"
#include "decoder_setup.h"
#include "recognizer_session.h"
#include "starter_watch.h"
#include "voice_link.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// on_signal writes to the second end; the notifier in main watches the first.
int signal_pipe[2] = {-1, -1};

const char usage[] =
    "orvanta-recognizer: the speech recogniser of the Orvanta workstation.\n"
    "\n"
    "  orvanta-recognizer -l FILE\n"
    "      writes the capture devices to FILE, one a line\n"
    "  orvanta-recognizer -s -dN -m MODEL_FOLDER -g GRAMMAR [--phrases PHRASES] -f PIPE\n"
    "                     --language en|ru [--wav FILE] --link FD\n"
    "      sends what it recognises from microphone N (or the recording FILE,\n"
    "      16-bit mono WAV) and the lines written to PIPE to the voice server\n"
    "      over the connected socket FD that the workstation starting it hands\n"
    "      it; ends when the server lets it go\n"
    "  orvanta-recognizer -s ... --check\n"
    "      only says (exit code 3, a line \"check: reason\") why nothing could\n"
    "      be recognised\n"
    "  orvanta-recognizer --help\n"
    "      prints this text\n";

// A signal can break in anywhere, even inside an allocation, so nothing of Qt may be called here;
// write() is among the few calls allowed. The byte's value does not matter: its arrival wakes the
// event loop, which then quits.
void on_signal(int)
{
    const char byte = 1;
    (void)!::write(signal_pipe[1], &byte, 1);
}

// The result becomes the exit code: 1 when the file cannot be opened, as with a bare -l, whose
// path is empty.
int list_devices(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    file.write(device_list_text(system_capture_devices()).toLocal8Bit());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    recognizer_options options;
    bool serve = false;
    bool check = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Takes the option's value and moves i past it, so the loop does not read the value as an
        // option. After the last argument it gives an empty string and leaves i alone.
        const auto next = [&]() { return i + 1 < args.size() ? args.at(++i) : QString(); };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == QLatin1String("-l"))
            return list_devices(next());
        // The device number is joined to its option: -d2 gives 2. A missing or unreadable number
        // becomes 0; for the link, start() then refuses it, since 0 is not above the standard
        // streams. Unknown arguments are passed over.
        if (a == QLatin1String("-s"))
            serve = true;
        else if (a.startsWith(QLatin1String("-d")))
            options.device = a.mid(2).toInt();
        else if (a == QLatin1String("-m"))
            options.model_folder = next();
        else if (a == QLatin1String("-g"))
            options.grammar_path = next();
        else if (a == QLatin1String(voice_link::link_option))
            options.link_fd = next().toInt();
        else if (a == QLatin1String("-f"))
            options.pipe_path = next();
        else if (a == QLatin1String("--language"))
            options.language = next();
        else if (a == QLatin1String("--wav"))
            options.wave_path = next();
        else if (a == QLatin1String("--phrases"))
            options.phrases_path = next();
        else if (a == QLatin1String("--check"))
            check = true;
    }
    if (!serve) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Answered before the link, the signals and the session are touched, so a check needs no
    // connected socket.
    if (check) {
        const QString problem = prepare_decoder(options).problem;
        QTextStream out(stdout);
        out.setCodec("UTF-8");
        if (!problem.isEmpty())
            out << "check: " << problem << Qt::endl;
        return problem.isEmpty() ? 0 : 3;
    }

    // Ended by the workstation with SIGTERM: the decoder goes with it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0)
        return 1;
    // A signal that comes before exec() is not lost: its byte waits in the socket, and the
    // notifier fires once the loop runs.
    QSocketNotifier ending(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&ending, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // Set only after the pair exists: an earlier signal would write to descriptor -1 and be lost.
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::signal(SIGHUP, on_signal);

    // Started by a workstation: ends with it, however it ends, so a
    // recogniser left behind never fights the next run's for the connection.
    StarterWatch starter(StarterWatch::descriptor_from_environment("ORVANTA_RECOGNIZER_LIFELINE_FD"));
    QObject::connect(&starter, &StarterWatch::starter_gone, &app, &QCoreApplication::quit);

    RecognizerSession session(options);
    QObject::connect(&session, &RecognizerSession::link_lost, &app, &QCoreApplication::quit);
    if (!session.start())
        return 1;
    // stop() ends the decoder and removes the work folder; the call from the session's destructor
    // then finds nothing left to do.
    const int code = app.exec();
    session.stop();
    return code;
}
