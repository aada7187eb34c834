#pragma once

// What the benchmarks that time the GUI thread share: the thread's own
// processor time, and an application that dispatches an event without
// timing it again when another one is timed around it.

#include <QApplication>

#include <ctime>

namespace bench {

// The calling thread's own processor time (ms): what it spent working, not
// the time it waited for a processor on a loaded machine.
inline double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Counts how deep the GUI thread is inside dispatches, so only the events
// dispatched at the top level are timed.
class nesting_application : public QApplication
{
public:
    using QApplication::QApplication;

protected:
    bool plain_notify(QObject *receiver, QEvent *event)
    {
        ++depth;
        const bool result = QApplication::notify(receiver, event);
        --depth;
        return result;
    }
    int depth = 0;
};

} // namespace bench
