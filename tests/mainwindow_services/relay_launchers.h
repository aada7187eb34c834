#pragma once

#include "process_launcher.h"

#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <memory>
#include <vector>

// Installed for its lifetime in place of the process launcher.
class InstalledLauncher : public ProcessLauncher
{
public:
    InstalledLauncher() { ProcessLauncher::set_instance(this); }
    ~InstalledLauncher() override { ProcessLauncher::set_instance(nullptr); }
};

// Starts nothing: records each detached start (with its environment) and
// each end, and hands out made-up process ids.
class RecordingLauncher : public InstalledLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString working_directory;
        QProcessEnvironment environment;
        qint64 pid;
    };

    qint64 start_detached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                          const QProcessEnvironment &environment) override
    {
        const qint64 pid = next_pid++;
        starts.append({program, arguments, workingDirectory, environment, pid});
        return pid;
    }

    bool end(qint64 pid, int) override
    {
        ends.append(pid);
        return true;
    }

    QList<Start> starts;
    QList<qint64> ends;
    qint64 next_pid = 5001;
};

// Really starts what it is asked to, but as a child it can watch: the
// console lines of each started program are kept, and end() kills it.
class WatchingLauncher : public InstalledLauncher
{
public:
    struct Child
    {
        std::unique_ptr<QProcess> process;
        qint64 pid = 0;
        QByteArray output;
    };

    ~WatchingLauncher() override
    {
        for (Child &c : children)
            if (c.process->state() != QProcess::NotRunning) {
                c.process->kill();
                c.process->waitForFinished(5000);
            }
    }

    qint64 start_detached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                          const QProcessEnvironment &environment) override
    {
        Child child;
        child.process = std::make_unique<QProcess>();
        child.process->setProgram(program);
        child.process->setArguments(arguments);
        child.process->setWorkingDirectory(workingDirectory);
        child.process->setProcessEnvironment(environment);
        child.process->setProcessChannelMode(QProcess::MergedChannels);
        child.process->start();
        if (!child.process->waitForStarted(10000))
            return 0;
        child.pid = child.process->processId();
        started_.insert(child.pid);
        children.push_back(std::move(child));
        return children.back().pid;
    }

    bool end(qint64 pid, int) override
    {
        if (!started_.remove(pid))
            return false;
        for (Child &c : children)
            if (c.pid == pid) {
                c.process->kill();
                c.process->waitForFinished(5000);
            }
        return true;
    }

    bool running(int n) const { return children.at(static_cast<size_t>(n)).process->state() == QProcess::Running; }

    // Everything the program of the n-th start wrote so far.
    QString console(int n)
    {
        Child &c = children.at(static_cast<size_t>(n));
        c.output += c.process->readAll();
        return QString::fromUtf8(c.output);
    }

    std::vector<Child> children;
};
