/*
 * Carries SIGTERM into the event loop over a socket pair kept in a file-wide array. The
 * constructor makes the pair, installs the handler and then watches the reading end. The handler
 * writes a byte, the notifier wakes take_signal(), and that takes one byte and emits received().
 */
#include "termination_signal.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_sockets[2] = {-1, -1};

extern "C" void on_termination_signal(int)
{
    // Only what is safe in a signal handler.
    const char byte = 1;
    const ssize_t written = ::write(signal_sockets[0], &byte, 1);
    (void)written;
}

} // namespace

TerminationSignal::TerminationSignal(QObject *parent) : QObject(parent)
{
    // A descriptor other than -1 means another object holds the pair, so this one stays without a
    // notifier and its destructor leaves the pair alone.
    if (signal_sockets[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_sockets) != 0) {
        qWarning("SIGTERM stays the default: no socket pair for it");
        return;
    }
    struct sigaction action = {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0) {
        qWarning("SIGTERM stays the default: the handler could not be installed");
        ::close(signal_sockets[0]);
        ::close(signal_sockets[1]);
        signal_sockets[0] = signal_sockets[1] = -1;
        return;
    }
    notifier = new QSocketNotifier(signal_sockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignal::take_signal);
}

TerminationSignal::~TerminationSignal()
{
    if (!notifier)
        return;
    // The default action returns before the descriptors close, or a late SIGTERM would write to a
    // closed or reused one.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    delete notifier;
    ::close(signal_sockets[0]);
    ::close(signal_sockets[1]);
    signal_sockets[0] = signal_sockets[1] = -1;
}

void TerminationSignal::take_signal()
{
    char byte = 0;
    const ssize_t taken = ::read(signal_sockets[1], &byte, 1);
    (void)taken;
    emit received();
}
