#pragma once

#include <QList>
#include <QMutex>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Every external program is started here: a program path and an argument
// list, never a command string for a shell. A started program can be ended
// only by the process id remembered here. Tests replace the instance.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;

    // Starts the program detached; its id, or 0 when it could not start.
    virtual qint64 start_detached(const QString &program, const QStringList &arguments,
                                  const QString &workingDirectory = QString(),
                                  const QProcessEnvironment &environment = QProcessEnvironment());

    // Starts the program detached, as start_detached, handing it the open
    // descriptors of handed under their own numbers. The caller opens them
    // close-on-exec, so no other program started meanwhile (by another
    // thread) inherits them; only this start does.
    virtual qint64 start_handing(const QString &program, const QStringList &arguments, const QList<int> &handed,
                                 const QString &workingDirectory = QString(),
                                 const QProcessEnvironment &environment = QProcessEnvironment());

    // Starts the program detached, as start_detached, and hands its exit
    // code (-1 when a signal ended it) to ended once it has ended, in a
    // thread of the launcher's own. Its id, or 0 when it could not start
    // (then ended is never called).
    virtual qint64 start_watched(const QString &program, const QStringList &arguments,
                                 std::function<void(int exit_code)> ended);

    // Runs the program and waits up to timeoutMs; its exit code, or -1 when it
    // did not start, crashed or timed out (then it is killed). Standard output
    // and error go to *output when given.
    virtual int run(const QString &program, const QStringList &arguments, int timeoutMs,
                    QByteArray *output = nullptr);

    // Ends a program this launcher started (terminate, then kill after
    // graceMs). False for an id it did not start.
    virtual bool end(qint64 pid, int graceMs = 1000);

    // Asks a program this launcher started to end (terminate) and waits for
    // nothing; the reaper collects it. For a program with a lifeline, which
    // ends with its starter anyway. False for an id it did not start.
    virtual bool let_end(qint64 pid);

    // Whether a program started detached here has ended on its own (or was
    // ended); false while it runs, and for an id this launcher never started.
    virtual bool has_ended(qint64 pid) const;

    static ProcessLauncher &instance();
    // Tests install a fake; nullptr restores the real launcher. Not owned.
    static void set_instance(ProcessLauncher *launcher);

protected:
    qint64 start_reaped(const QString &program, const QStringList &arguments, const QList<int> &handed,
                        const QString &workingDirectory, const QProcessEnvironment &environment,
                        std::function<void(int)> ended);

    // Started and ended from more than one thread (the voice thread, the
    // GUI thread): touched only under started_mutex().
    QSet<qint64> started_;
    static QMutex &started_mutex();
};
