// Linked into the ThreadSanitizer build's test programs only.
//
// Debian's Qt is not built with ThreadSanitizer, and its event queues are
// guarded by futex-based mutexes the sanitizer cannot see: every value handed
// to another thread through a queued signal or a posted event would be
// reported as a race. This file tells the sanitizer about those hand-offs:
// emitting a signal, invoking a method or posting an event from our code is a
// release, and delivering any event is an acquire, of one shared marker.
//
// The marker is coarse (one for every hand-off), so a write that happens
// before some unrelated later hand-off is taken as ordered; what stays
// visible are accesses that run truly side by side with nothing queued
// between them, which is what a shared list cleared in one thread while
// another reads it, or a buffer refilled while it is still shown, look like.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtGlobal>
#include "handoffs.h"

#include <dlfcn.h>

namespace {

char handoff_marker;

void release_handoff() { __tsan_release(&handoff_marker); }

// Delivering an event is an acquire; it is a release too, so that what the
// receiving thread did before it reaches whoever waits for that delivery.
bool acquire_on_delivery(void **)
{
    __tsan_acquire(&handoff_marker);
    release_handoff();
    return false; // never consume the event
}

template <typename F> F next_definition(const char *mangled)
{
    return reinterpret_cast<F>(tsan_next_definition(mangled));
}

const bool installed = QInternal::registerCallback(QInternal::EventNotifyCallback, &acquire_on_delivery);

} // namespace

void *tsan_handoff_marker() { return &handoff_marker; }

void *tsan_next_definition(const char *mangled)
{
    void *found = dlsym(RTLD_NEXT, mangled);
    if (!found)
        qFatal("ThreadSanitizer hand-off bridge: %s not found", mangled);
    return found;
}

// Our own classes' signals reach Qt through moc code compiled into these
// programs, so defining the entry points here puts the release in front of
// every queued hand-off they make.

void QMetaObject::activate(QObject *sender, const QMetaObject *m, int local_signal_index, void **argv)
{
    using activate_fn = void (*)(QObject *, const QMetaObject *, int, void **);
    static const auto next = next_definition<activate_fn>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    // Qt reads the connection list with an acquire that pairs with the
    // release of connectImpl below: a slot connected in another thread is
    // seen whole here.
    __tsan_acquire(&handoff_marker);
    release_handoff();
    next(sender, m, local_signal_index, argv);
    __tsan_acquire(&handoff_marker);
}

void QMetaObject::activate(QObject *sender, int signal_offset, int local_signal_index, void **argv)
{
    using activate_fn = void (*)(QObject *, int, int, void **);
    static const auto next = next_definition<activate_fn>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    __tsan_acquire(&handoff_marker);
    release_handoff();
    next(sender, signal_offset, local_signal_index, argv);
    __tsan_acquire(&handoff_marker);
}

// A connection made while the sender's thread is emitting: Qt publishes the
// new slot under its own mutex, which the sanitizer cannot see.
QMetaObject::Connection QObject::connectImpl(const QObject *sender, void **signal, const QObject *receiver,
                                             void **slot, QtPrivate::QSlotObjectBase *slotObj,
                                             Qt::ConnectionType type, const int *types,
                                             const QMetaObject *senderMetaObject)
{
    using connect_fn = QMetaObject::Connection (*)(const QObject *, void **, const QObject *, void **,
                                                   QtPrivate::QSlotObjectBase *, Qt::ConnectionType, const int *,
                                                   const QMetaObject *);
    static const auto next = next_definition<connect_fn>(
        "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    release_handoff();
    QMetaObject::Connection made = next(sender, signal, receiver, slot, slotObj, type, types, senderMetaObject);
    release_handoff();
    return made;
}

namespace {

// A queued functor released after it ran, so that a caller waiting for it
// (a blocking queued call) sees what it did. Qt signals the waiting caller
// through a semaphore the sanitizer cannot see either.
class releasing_slot : public QtPrivate::QSlotObjectBase
{
public:
    explicit releasing_slot(QtPrivate::QSlotObjectBase *inner) : QSlotObjectBase(&impl), inner_(inner) {}

private:
    static void impl(int which, QSlotObjectBase *self_base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<releasing_slot *>(self_base);
        switch (which) {
        case Destroy:
            // A blocking caller lets go of the functor inside Qt, once the
            // receiver has run it.
            __tsan_acquire(&handoff_marker);
            self->inner_->destroyIfLastRef();
            delete self;
            break;
        case Call:
            self->inner_->call(receiver, args);
            release_handoff();
            break;
        case Compare:
            if (ret)
                *ret = false;
            break;
        }
    }

    QtPrivate::QSlotObjectBase *inner_;
};

} // namespace

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                   void *ret)
{
    using invoke_fn = bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *);
    static const auto next = next_definition<invoke_fn>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    auto *wrapped = new releasing_slot(slot);
    release_handoff();
    const bool invoked = next(object, wrapped, type, ret);
    __tsan_acquire(&handoff_marker);
    return invoked;
}

bool QMetaObject::invokeMethod(QObject *obj, const char *member, Qt::ConnectionType type, QGenericReturnArgument ret,
                               QGenericArgument val0, QGenericArgument val1, QGenericArgument val2,
                               QGenericArgument val3, QGenericArgument val4, QGenericArgument val5,
                               QGenericArgument val6, QGenericArgument val7, QGenericArgument val8,
                               QGenericArgument val9)
{
    using invoke_fn = bool (*)(QObject *, const char *, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                               QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                               QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto next = next_definition<invoke_fn>(
        "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_"
        "S7_S7_S7_S7_S7_S7_S7_S7_");
    release_handoff();
    const bool invoked = next(obj, member, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
    __tsan_acquire(&handoff_marker);
    return invoked;
}

void QCoreApplication::postEvent(QObject *receiver, QEvent *event, int priority)
{
    using post_fn = void (*)(QObject *, QEvent *, int);
    static const auto next = next_definition<post_fn>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    release_handoff();
    next(receiver, event, priority);
}

// A thread that was waited for has ended: everything it did is seen. Qt
// ends its threads through a wait condition on a mutex of its own.
bool QThread::wait(QDeadlineTimer deadline)
{
    using wait_fn = bool (*)(QThread *, QDeadlineTimer);
    static const auto next = next_definition<wait_fn>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = next(this, deadline);
    __tsan_acquire(&handoff_marker);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    using wait_fn = bool (*)(QThread *, unsigned long);
    static const auto next = next_definition<wait_fn>("_ZN7QThread4waitEm");
    const bool ended = next(this, time);
    __tsan_acquire(&handoff_marker);
    return ended;
}

// Keeps the callback registration from being dropped by the linker.
bool tsan_handoff_bridge_installed() { return installed; }
