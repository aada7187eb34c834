#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>

// Runs `work` in the thread of `target` and waits for it: directly when that
// is the calling thread, otherwise as a blocking queued call. The worker uses
// it to change the models the views show, which live in the GUI thread.
inline void run_in_thread_of(QObject *target, const std::function<void()> &work)
{
    if (!target || target->thread() == QThread::currentThread())
        work();
    else
        QMetaObject::invokeMethod(target, work, Qt::BlockingQueuedConnection);
}
