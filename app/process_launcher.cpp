#include "process_launcher.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {
ProcessLauncher *installed = nullptr;

// Programs started detached that have ended and been reaped: their ids may
// already belong to someone else, so they are never signalled again. Never
// destroyed: a program let go at the close may be reaped while the
// program's statics are going.
QMutex &reaped_mutex = *new QMutex;
QSet<qint64> &reaped_ids = *new QSet<qint64>;

// The argument or environment strings of a start, made before the spawn:
// posix_spawn runs nothing but async-signal-safe calls in the child, so every
// allocation happens here, in the parent.
class CStrings
{
public:
    explicit CStrings(const QStringList &strings)
    {
        storage_.reserve(size_t(strings.size()));
        for (const QString &s : strings)
            storage_.push_back(s.toLocal8Bit());
        for (QByteArray &s : storage_)
            pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    char **data() { return pointers_.data(); }

private:
    std::vector<QByteArray> storage_;
    std::vector<char *> pointers_;
};

// The program as an absolute path: a bare name is looked up on PATH, a
// relative path is taken from the current folder (not the child's).
QString resolved_program(const QString &program)
{
    if (program.isEmpty())
        return QString();
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    return QFileInfo(program).absoluteFilePath();
}

// Attributes every start shares: signal mask emptied and the signals the
// caller may have ignored back to their defaults.
struct SpawnAttributes
{
    posix_spawnattr_t attr;
    explicit SpawnAttributes(bool own_session)
    {
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGQUIT);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGHUP);
        sigaddset(&defaults, SIGCHLD);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (own_session)
            flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&attr, flags);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
};

struct FileActions
{
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

pid_t spawn(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
            FileActions &files, bool own_session)
{
    const QString path = resolved_program(program);
    if (path.isEmpty())
        return 0;
    const QByteArray native_path = QFile::encodeName(path);
    CStrings argv(QStringList{program} + arguments);
    CStrings envp(environment.isEmpty() ? QStringList() : environment.toStringList());
    SpawnAttributes attributes(own_session);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, native_path.constData(), &files.actions, &attributes.attr, argv.data(),
                                  environment.isEmpty() ? environ : envp.data());
    return error == 0 ? pid : 0;
}

// Waits for a detached program to end so that it never stays a zombie;
// ended, when given, hears its exit code.
void reap_when_ended(pid_t pid, std::function<void(int)> ended = {})
{
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        {
            QMutexLocker lock(&reaped_mutex);
            reaped_ids.insert(pid);
        }
        if (ended)
            ended(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
}

bool reaped(qint64 pid)
{
    QMutexLocker lock(&reaped_mutex);
    return reaped_ids.contains(pid);
}

} // namespace

qint64 ProcessLauncher::start_detached(const QString &program, const QStringList &arguments,
                                       const QString &workingDirectory, const QProcessEnvironment &environment)
{
    return start_reaped(program, arguments, {}, workingDirectory, environment, {});
}

qint64 ProcessLauncher::start_handing(const QString &program, const QStringList &arguments, const QList<int> &handed,
                                      const QString &workingDirectory, const QProcessEnvironment &environment)
{
    return start_reaped(program, arguments, handed, workingDirectory, environment, {});
}

qint64 ProcessLauncher::start_watched(const QString &program, const QStringList &arguments,
                                      std::function<void(int exit_code)> ended)
{
    return start_reaped(program, arguments, {}, QString(), QProcessEnvironment(), std::move(ended));
}

qint64 ProcessLauncher::start_reaped(const QString &program, const QStringList &arguments, const QList<int> &handed,
                                     const QString &workingDirectory, const QProcessEnvironment &environment,
                                     std::function<void(int)> ended)
{
    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Duplicated onto itself, a descriptor loses close-on-exec in the child
    // alone: the parent's copy keeps it.
    for (const int fd : handed) {
        if (fd <= STDERR_FILENO || posix_spawn_file_actions_adddup2(&files.actions, fd, fd) != 0)
            return 0;
    }
    QByteArray folder;
    if (!workingDirectory.isEmpty()) {
        folder = QFile::encodeName(workingDirectory);
        posix_spawn_file_actions_addchdir_np(&files.actions, folder.constData());
    }
    // A session of its own: no terminal signal of the starter reaches it.
    const pid_t pid = spawn(program, arguments, environment, files, true);
    if (pid <= 0)
        return 0;
    {
        QMutexLocker lock(&reaped_mutex);
        reaped_ids.remove(pid);
    }
    reap_when_ended(pid, std::move(ended));
    QMutexLocker lock(&started_mutex());
    started_.insert(pid);
    return pid;
}

int ProcessLauncher::run(const QString &program, const QStringList &arguments, int timeoutMs, QByteArray *output)
{
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return -1;
    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files.actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files.actions, pipe_fds[1], STDERR_FILENO);
    const pid_t pid = spawn(program, arguments, QProcessEnvironment(), files, false);
    ::close(pipe_fds[1]);
    if (pid <= 0) {
        ::close(pipe_fds[0]);
        return -1;
    }

    // Read the output while waiting, in short slices: a program that leaves
    // a child holding the pipe still ends the wait when it exits itself.
    QByteArray collected;
    QDeadlineTimer deadline(timeoutMs);
    int status = 0;
    bool ended = false;
    bool pipe_open = true;
    while (!ended) {
        if (pipe_open) {
            pollfd readable{pipe_fds[0], POLLIN, 0};
            const int wait = int(qBound<qint64>(0, deadline.remainingTime(), 50));
            if (::poll(&readable, 1, wait) > 0) {
                char chunk[4096];
                const ssize_t got = ::read(pipe_fds[0], chunk, sizeof chunk);
                if (got > 0)
                    collected.append(chunk, int(got));
                else if (got == 0 || errno != EINTR)
                    pipe_open = false;
            }
        } else {
            QThread::msleep(10);
        }
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            ended = true;
        else if (deadline.hasExpired())
            break;
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(pipe_fds[0]);
        return -1;
    }
    // What the program wrote just before it ended.
    ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    for (char chunk[4096];;) {
        const ssize_t got = ::read(pipe_fds[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        collected.append(chunk, int(got));
    }
    ::close(pipe_fds[0]);
    if (output)
        *output = collected;
    if (!WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool ProcessLauncher::end(qint64 pid, int graceMs)
{
    {
        QMutexLocker lock(&started_mutex());
        if (pid <= 0 || !started_.remove(pid))
            return false;
    }
    if (reaped(pid) || ::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        return true; // already gone
    QDeadlineTimer deadline(graceMs);
    while (!deadline.hasExpired()) {
        if (reaped(pid))
            return true;
        QThread::msleep(20);
    }
    if (!reaped(pid))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    // The reaper collects it; wait briefly so a port it held is free again.
    QDeadlineTimer killed(1000);
    while (!reaped(pid) && !killed.hasExpired())
        QThread::msleep(10);
    return true;
}

bool ProcessLauncher::let_end(qint64 pid)
{
    {
        QMutexLocker lock(&started_mutex());
        if (pid <= 0 || !started_.remove(pid))
            return false;
    }
    if (!reaped(pid))
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    return true;
}

bool ProcessLauncher::has_ended(qint64 pid) const { return pid > 0 && reaped(pid); }

QMutex &ProcessLauncher::started_mutex()
{
    static QMutex mutex;
    return mutex;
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
