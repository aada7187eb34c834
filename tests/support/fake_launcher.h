#pragma once

#include "process_launcher.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

// Stands in for the process launcher: records every run and answers with a
// preset output and exit code instead of starting a program. Installed for
// its lifetime. Runs may come from a worker thread, hence the lock.
class FakeLauncher : public ProcessLauncher
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        int timeout_ms;
    };

    FakeLauncher() { ProcessLauncher::set_instance(this); }
    ~FakeLauncher() override { ProcessLauncher::set_instance(nullptr); }

    int run(const QString &program, const QStringList &arguments, int timeoutMs, QByteArray *output) override
    {
        QMutexLocker lock(&mutex_);
        calls_.append({program, arguments, timeoutMs});
        if (output)
            *output = output_;
        return exit_code_;
    }

    void set_answer(const QByteArray &output, int exit_code = 0)
    {
        QMutexLocker lock(&mutex_);
        output_ = output;
        exit_code_ = exit_code;
    }

    QList<Call> calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

private:
    mutable QMutex mutex_;
    QList<Call> calls_;
    QByteArray output_;
    int exit_code_ = 0;
};
