// Linked into the ThreadSanitizer build's test programs only, beside
// qt_handoffs.cpp.
//
// Qt's own locks are futex-based and out of line in a library not built with
// the sanitizer: QMutexLocker locks through QMutex::lock(), and a contended
// QBasicMutex falls into lockInternal(). The sanitizer sees none of it, and
// would take every value guarded by a QMutex for a race. Each lock is a
// marker of its own, at the lock's address: unlocking releases it, locking
// acquires it, as for the pthread mutexes the sanitizer knows.
#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>
#include "handoffs.h"

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    using lock_fn = void (*)(QMutex *);
    static next_definition<lock_fn> next("_ZN6QMutex4lockEv");
    next(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    using try_lock_fn = bool (*)(QMutex *, int);
    static next_definition<try_lock_fn> next("_ZN6QMutex7tryLockEi");
    const bool locked = next(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    using unlock_fn = void (*)(QMutex *);
    static next_definition<unlock_fn> next("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    next(this);
}

// The slow paths of QBasicMutex's inline lock() and unlock(); their fast
// paths are atomics compiled into our code, which the sanitizer sees.
void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    using lock_fn = void (*)(QBasicMutex *);
    static next_definition<lock_fn> next("_ZN11QBasicMutex12lockInternalEv");
    next(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    using lock_fn = bool (*)(QBasicMutex *, int);
    static next_definition<lock_fn> next("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = next(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    using unlock_fn = void (*)(QBasicMutex *);
    static next_definition<unlock_fn> next("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    next(this);
}

// A wait lets go of the mutex and takes it again inside Qt.
bool QWaitCondition::wait(QMutex *locked, QDeadlineTimer deadline)
{
    using wait_fn = bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer);
    static next_definition<wait_fn> next("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(locked);
    const bool woken = next(this, locked, deadline);
    __tsan_acquire(locked);
    return woken;
}

bool QWaitCondition::wait(QMutex *locked, unsigned long time)
{
    using wait_fn = bool (*)(QWaitCondition *, QMutex *, unsigned long);
    static next_definition<wait_fn> next("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(locked);
    const bool woken = next(this, locked, time);
    __tsan_acquire(locked);
    return woken;
}

// What a thread did before releasing a semaphore is seen by whoever acquires
// it.
void QSemaphore::release(int n)
{
    using release_fn = void (*)(QSemaphore *, int);
    static next_definition<release_fn> next("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    next(this, n);
}

void QSemaphore::acquire(int n)
{
    using acquire_fn = void (*)(QSemaphore *, int);
    static next_definition<acquire_fn> next("_ZN10QSemaphore7acquireEi");
    next(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    using acquire_fn = bool (*)(QSemaphore *, int);
    static next_definition<acquire_fn> next("_ZN10QSemaphore10tryAcquireEi");
    const bool acquired = next(this, n);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    using acquire_fn = bool (*)(QSemaphore *, int, int);
    static next_definition<acquire_fn> next("_ZN10QSemaphore10tryAcquireEii");
    const bool acquired = next(this, n, timeout);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}
