// Linked into the ThreadSanitizer build's test programs only, beside
// qt_handoffs.cpp.
//
// A thread pool takes its tasks from a queue guarded by Qt's own mutex and
// tells waitForDone() through a wait condition on it, neither of which the
// sanitizer can see: a task would race with the thread that gave it (Qt's
// image conversions give the global pool tasks whose captures the pool
// thread frees), and whatever waited for the pool with the tasks. So each
// task is wrapped: the thread starting it releases the wrapper's own
// address, the pool thread acquires it before anything else, and a task
// that ended releases its pool's marker, which waitForDone() acquires when
// the pool is done.
#include <QRunnable>
#include <QThreadPool>
#include "handoffs.h"

#include <functional>
#include <utility>

namespace {

void *pool_done_marker(QThreadPool *pool) { return reinterpret_cast<char *>(pool) + 5; }

class pooled_task
{
public:
    pooled_task(std::function<void()> task, QThreadPool *pool) : task_(std::move(task)), pool_(pool) {}

    // Runs at the address the starting thread released: nothing of this
    // object is read before the acquire.
    void operator()()
    {
        __tsan_acquire(this);
        task_();
        __tsan_release(pool_done_marker(pool_));
    }

private:
    std::function<void()> task_;
    QThreadPool *pool_;
};

// Larger than std::function's own buffer, so moving the function on (Qt
// moves it into a runnable) keeps the task where it was released.
std::function<void()> handed_over(std::function<void()> task, QThreadPool *pool)
{
    std::function<void()> wrapped = pooled_task(std::move(task), pool);
    __tsan_release(wrapped.target<pooled_task>());
    return wrapped;
}

// A runnable of ours or Qt's, run and (when the pool would) deleted by the
// wrapper.
QRunnable *handed_over(QRunnable *runnable, QThreadPool *pool)
{
    const bool delete_after = runnable->autoDelete();
    return QRunnable::create(handed_over(
        [runnable, delete_after] {
            runnable->run();
            if (delete_after)
                delete runnable;
        },
        pool));
}

} // namespace

void QThreadPool::start(QRunnable *runnable, int priority)
{
    using start_fn = void (*)(QThreadPool *, QRunnable *, int);
    static next_definition<start_fn> next("_ZN11QThreadPool5startEP9QRunnablei");
    next(this, runnable ? handed_over(runnable, this) : runnable, priority);
}

bool QThreadPool::tryStart(QRunnable *runnable)
{
    using try_start_fn = bool (*)(QThreadPool *, QRunnable *);
    static next_definition<try_start_fn> next("_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!runnable)
        return next(this, runnable);
    QRunnable *wrapper = handed_over(runnable, this);
    const bool started = next(this, wrapper);
    if (!started)
        delete wrapper;
    return started;
}

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    using start_fn = void (*)(QThreadPool *, std::function<void()>, int);
    static next_definition<start_fn> next("_ZN11QThreadPool5startESt8functionIFvvEEi");
    next(this, handed_over(std::move(functionToRun), this), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    using try_start_fn = bool (*)(QThreadPool *, std::function<void()>);
    static next_definition<try_start_fn> next("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    return next(this, handed_over(std::move(functionToRun), this));
}

bool QThreadPool::waitForDone(int msecs)
{
    using wait_fn = bool (*)(QThreadPool *, int);
    static next_definition<wait_fn> next("_ZN11QThreadPool11waitForDoneEi");
    const bool done = next(this, msecs);
    if (done)
        __tsan_acquire(pool_done_marker(this));
    return done;
}
