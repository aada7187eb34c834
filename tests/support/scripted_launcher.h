#pragma once

#include "fake_launcher.h"

#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

// A fake launcher that answers each program (matched by its file name) with
// an output and exit code of its own, and records detached starts too
// instead of starting anything. Programs without a scripted answer get the
// FakeLauncher's common answer.
class ScriptedLauncher : public FakeLauncher
{
public:
    struct Answer
    {
        QByteArray output;
        int exit_code = 0;
    };

    void script(const QString &program_name, const QByteArray &output, int exit_code = 0)
    {
        QMutexLocker lock(&script_mutex_);
        answers_.insert(program_name, {output, exit_code});
    }

    int run(const QString &program, const QStringList &arguments, int timeoutMs, QByteArray *output) override
    {
        const int common = FakeLauncher::run(program, arguments, timeoutMs, output);
        QMutexLocker lock(&script_mutex_);
        const auto found = answers_.constFind(QFileInfo(program).fileName());
        if (found == answers_.cend())
            return common;
        if (output)
            *output = found->output;
        return found->exit_code;
    }

    qint64 start_detached(const QString &program, const QStringList &arguments, const QString & = QString(),
                          const QProcessEnvironment &environment = QProcessEnvironment()) override
    {
        QMutexLocker lock(&script_mutex_);
        detached_.append({program, arguments, 0});
        detached_environments_.append(environment);
        return detached_pid_;
    }

    // Recorded as a detached start; the handed descriptors are kept open in
    // a copy of their own, as a started program inherits them, for the test
    // to play that program (take_handed).
    qint64 start_handing(const QString &program, const QStringList &arguments, const QList<int> &handed,
                         const QString &workingDirectory = QString(),
                         const QProcessEnvironment &environment = QProcessEnvironment()) override
    {
        const qint64 pid = start_detached(program, arguments, workingDirectory, environment);
        QMutexLocker lock(&script_mutex_);
        if (pid == 0)
            return 0;
        for (const int fd : handed)
            handed_.append(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
        return pid;
    }

    // The copies of the descriptors handed so far, oldest first; the caller
    // closes them.
    QList<int> take_handed()
    {
        QMutexLocker lock(&script_mutex_);
        return std::exchange(handed_, {});
    }

    ~ScriptedLauncher() override
    {
        for (const int fd : qAsConst(handed_))
            ::close(fd);
    }

    // 0 makes every detached start fail.
    void set_detached_pid(qint64 pid)
    {
        QMutexLocker lock(&script_mutex_);
        detached_pid_ = pid;
    }

    QList<Call> detached_calls() const
    {
        QMutexLocker lock(&script_mutex_);
        return detached_;
    }

    QList<QProcessEnvironment> detached_environments() const
    {
        QMutexLocker lock(&script_mutex_);
        return detached_environments_;
    }

private:
    mutable QMutex script_mutex_;
    QList<QProcessEnvironment> detached_environments_;
    QHash<QString, Answer> answers_;
    QList<Call> detached_;
    QList<int> handed_;
    qint64 detached_pid_ = 4242;
};
