#include "process_launcher.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace {
ProcessLauncher *installed = nullptr;
} // namespace

qint64 ProcessLauncher::start_detached(const QString &program, const QStringList &arguments,
                                       const QString &workingDirectory, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return 0;
    started_.insert(pid);
    return pid;
}

int ProcessLauncher::run(const QString &program, const QStringList &arguments, int timeoutMs, QByteArray *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    if (output)
        *output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

bool ProcessLauncher::end(qint64 pid, int graceMs)
{
    if (pid <= 0 || !started_.contains(pid))
        return false;
    started_.remove(pid);
#ifdef Q_OS_UNIX
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        return true; // already gone
    QDeadlineTimer deadline(graceMs);
    while (!deadline.hasExpired()) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0)
            return true;
        ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
        QThread::msleep(20);
    }
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
#else
    Q_UNUSED(graceMs)
#endif
    return true;
}

ProcessLauncher &ProcessLauncher::instance()
{
    static ProcessLauncher real;
    return installed ? *installed : real;
}

void ProcessLauncher::set_instance(ProcessLauncher *launcher)
{
    installed = launcher;
}
