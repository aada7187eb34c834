// Linked into the ThreadSanitizer build's test programs only.
//
// Debian's Qt is not built with ThreadSanitizer, and its event queues are
// guarded by futex-based mutexes the sanitizer cannot see: every value handed
// to another thread through a queued signal or a posted event would be
// reported as a race. This file tells the sanitizer about those hand-offs,
// each on a marker of its own, so that hand-offs between other threads or to
// other queues order nothing:
// - a post to a thread's event queue is a release of that queue's marker,
//   and delivering an event is an acquire of the delivering thread's queue,
//   which is what Qt's queue mutex gives (the queue is taken under it just
//   before each delivery);
// - a blocking queued call is a release by the receiver once it ran and an
//   acquire by the caller once it returned, on a marker of that one call;
// - a connection made hands its slot to the calls of that one connection:
//   the slot travels in a wrapper whose marker the connecting thread releases
//   and each call acquires, whether the emitting thread calls it or a queue
//   delivers it, and nothing else;
// - a queued signal's post is its wake-up of the receiving thread, which
//   comes after the argument copies Qt makes inside the emission; a delivery
//   of a sender's signal that a busy machine lets run before that wake-up
//   waits (briefly) for the emissions of that sender still running in other
//   threads before it acquires the receiving thread's markers, so that it
//   is ordered after its own emission and after nothing the sender's other
//   threads did that Qt does not order;
// - a thread ended is a release of its thread's marker after all it did,
//   which QThread::wait acquires only when it saw the thread end;
// - (qt_locks.cpp) each of Qt's locks is a marker of its own, and
//   (qt_thread_pool.cpp) each task handed to a thread pool.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtGlobal>
#include "handoffs.h"

#include <QtCore/private/qobject_p.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <dlfcn.h>

// GLib's main-loop context, as far as this file needs it; the programs do not
// link GLib themselves, so its functions are looked up where Qt found them.
extern "C" {
typedef struct _GMainContext GMainContext;
}

namespace {

// Markers are addresses inside the objects they belong to, so that the
// sanitizer forgets them with the object. A QObject is at least a table
// pointer and a private pointer long; each kind of marker takes a byte.
void *queue_marker(const QThread *thread) { return reinterpret_cast<char *>(const_cast<QThread *>(thread)) + 1; }
void *end_marker(const QThread *thread) { return reinterpret_cast<char *>(const_cast<QThread *>(thread)) + 2; }
// Qt's glib event dispatcher wakes a thread's context for every event
// posted to it, after the event (and a queued signal's argument copies) is
// queued.
void *context_marker(GMainContext *context) { return reinterpret_cast<char *>(context) + 1; }

GMainContext *default_context()
{
    using context_fn = GMainContext *(*)();
    static next_definition<context_fn> get("g_main_context_default");
    return get();
}

// The context of this thread's event loop: the one Qt made the thread's
// default, or in the main thread GLib's own default.
GMainContext *current_context()
{
    using context_fn = GMainContext *(*)();
    static next_definition<context_fn> get("g_main_context_get_thread_default");
    if (GMainContext *context = get())
        return context;
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread() ? default_context() : nullptr;
}

void release_to_thread_of(const QObject *receiver)
{
    if (const QThread *thread = receiver ? receiver->thread() : nullptr)
        __tsan_release(queue_marker(thread));
}

// Emissions running, counted by sender in a table of relaxed counters: the
// counters only keep a delivery waiting in time and order nothing, so
// senders sharing a slot of the table wait for each other at most. A
// thread's own emissions are kept apart: an event loop run inside one of
// them (a slot that processes events) must not wait for itself.
constexpr std::size_t emission_slots = 4096;
std::atomic<int> emissions_running[emission_slots];
thread_local std::vector<const QObject *> own_emissions;

std::size_t emission_slot(const QObject *sender)
{
    return (reinterpret_cast<std::uintptr_t>(sender) >> 4) % emission_slots;
}

// An emission orders nothing itself: Qt hands over what it does through
// the connections it calls and the wake-ups of the queues it posts to.
template <typename Emit> void bracket_emission(QObject *sender, Emit &&emit_signal)
{
    std::atomic<int> &running = emissions_running[emission_slot(sender)];
    running.fetch_add(1, std::memory_order_relaxed);
    own_emissions.push_back(sender);
    if (tsan_emission_delay_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(tsan_emission_delay_ms));
    emit_signal();
    own_emissions.pop_back();
    running.fetch_sub(1, std::memory_order_relaxed);
}

// The emission that queued this call may still be between queueing it and
// waking this thread (a busy machine can stop it there): waiting for it,
// before this thread acquires its queue's markers, is what orders its
// argument copies before the slot reads them. A slot of the emitting thread
// that waits for this thread holds the emission: the wait ends after a while
// and the delivery goes on unordered.
void await_emission_of(const QObject *sender)
{
    const std::size_t slot = emission_slot(sender);
    int own = 0;
    for (const QObject *emitting : own_emissions)
        own += emission_slot(emitting) == slot ? 1 : 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (emissions_running[slot].load(std::memory_order_relaxed) > own &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
}

// The next EventNotifyCallback of this thread is the one of the delivery this
// bridge makes itself.
thread_local bool delivering = false;

// Delivers the event itself, so that the delivery is bracketed: an acquire
// of this thread's queue before it, a release of the thread's end marker
// after it.
bool bracket_delivery(void **data)
{
    if (delivering) {
        delivering = false;
        return false;
    }
    using notify_fn = bool (*)(QObject *, QEvent *);
    static next_definition<notify_fn> deliver("_ZN16QCoreApplication15notifyInternal2EP7QObjectP6QEvent");
    auto *receiver = static_cast<QObject *>(data[0]);
    auto *event = static_cast<QEvent *>(data[1]);
    QThread *thread = QThread::currentThread();
    if (event->type() == QEvent::MetaCall) {
        if (const QObject *sender = static_cast<const QAbstractMetaCallEvent *>(event)->sender())
            await_emission_of(sender);
    }
    if (GMainContext *context = current_context())
        __tsan_acquire(context_marker(context));
    __tsan_acquire(queue_marker(thread));
    delivering = true;
    const bool result = deliver(receiver, event);
    delivering = false;
    __tsan_release(end_marker(thread));
    *static_cast<bool *>(data[2]) = result;
    return true;
}

const bool installed = QInternal::registerCallback(QInternal::EventNotifyCallback, &bracket_delivery);

} // namespace

void *tsan_next_definition(const char *mangled)
{
    void *found = dlsym(RTLD_NEXT, mangled);
    if (!found)
        qFatal("ThreadSanitizer hand-off bridge: %s not found", mangled);
    return found;
}

thread_local int tsan_wakeup_delay_ms = 0;
thread_local int tsan_emission_delay_ms = 0;

// Qt calls this for every event posted to a thread whose event loop runs,
// from inside the post: whatever posted it, a signal of ours or Qt's own
// timers and deferred deletes.
extern "C" void g_main_context_wakeup(GMainContext *context)
{
    using wakeup_fn = void (*)(GMainContext *);
    static next_definition<wakeup_fn> next("g_main_context_wakeup");
    if (tsan_wakeup_delay_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(tsan_wakeup_delay_ms));
    __tsan_release(context_marker(context ? context : default_context()));
    next(context);
}

// Our own classes' signals reach Qt through moc code compiled into these
// programs. A queued signal's own hand-off is the wake-up above; one queued
// to a thread whose event loop has not started yet wakes nothing and is not
// modelled (the emitter cannot tell its receivers' threads).
void QMetaObject::activate(QObject *sender, const QMetaObject *m, int local_signal_index, void **argv)
{
    using activate_fn = void (*)(QObject *, const QMetaObject *, int, void **);
    static next_definition<activate_fn> next("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    bracket_emission(sender, [&] { next(sender, m, local_signal_index, argv); });
}

void QMetaObject::activate(QObject *sender, int signal_offset, int local_signal_index, void **argv)
{
    using activate_fn = void (*)(QObject *, int, int, void **);
    static next_definition<activate_fn> next("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    bracket_emission(sender, [&] { next(sender, signal_offset, local_signal_index, argv); });
}

namespace {

// A slot handed to Qt from this thread, to be called in another. Qt
// publishes it, counts its references and wakes a blocking caller with
// atomics, mutexes and semaphores the sanitizer cannot see, so:
// - whatever Qt does with it (a call, a comparison, its end) comes after
//   what the handing thread did before handing it over;
// - whichever thread lets go of it last acquires what its calls did;
// - a blocking caller acquires the marker of its one call.
// Each call acquires only this slot's hand-over: two threads calling it are
// not ordered with each other.
class handed_slot : public QtPrivate::QSlotObjectBase
{
public:
    handed_slot(QtPrivate::QSlotObjectBase *inner, char *call_done)
        : QSlotObjectBase(&impl), inner_(inner), call_done_(call_done)
    {
        __tsan_release(&handed_);
    }

private:
    // Nothing of this object is read before the acquire of its hand-over:
    // the marker's address is all a thread needs.
    static void impl(int which, QSlotObjectBase *self_base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<handed_slot *>(self_base);
        __tsan_acquire(&self->handed_);
        switch (which) {
        case Destroy:
            __tsan_acquire(&self->called_);
            self->inner_->destroyIfLastRef();
            delete self;
            break;
        case Call: {
            // Nothing of this object is touched after the releases: the
            // thread that acquires them may destroy it.
            char *called = &self->called_;
            char *call_done = self->call_done_;
            self->inner_->call(receiver, args);
            __tsan_release(called);
            if (call_done)
                __tsan_release(call_done);
            break;
        }
        case Compare:
            // A disconnect or a unique connection names the slot it means.
            if (ret)
                *ret = self->inner_->compare(args);
            break;
        }
    }

    QtPrivate::QSlotObjectBase *inner_;
    char *call_done_;
    char handed_ = 0;
    char called_ = 0;
};

} // namespace

// A connection made while the sender's thread is emitting: Qt publishes the
// new slot under its own mutex, which the sanitizer cannot see, and an
// emission that began before the connect may still call it. The slot goes
// to Qt in a wrapper that orders each of its calls after the connect, and
// no emission that does not call it.
QMetaObject::Connection QObject::connectImpl(const QObject *sender, void **signal, const QObject *receiver,
                                             void **slot, QtPrivate::QSlotObjectBase *slotObj,
                                             Qt::ConnectionType type, const int *types,
                                             const QMetaObject *senderMetaObject)
{
    using connect_fn = QMetaObject::Connection (*)(const QObject *, void **, const QObject *, void **,
                                                   QtPrivate::QSlotObjectBase *, Qt::ConnectionType, const int *,
                                                   const QMetaObject *);
    static next_definition<connect_fn> next(
        "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    QtPrivate::QSlotObjectBase *handed = slotObj ? new handed_slot(slotObj, nullptr) : nullptr;
    return next(sender, signal, receiver, slot, handed, type, types, senderMetaObject);
}

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                   void *ret)
{
    using invoke_fn = bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *);
    static next_definition<invoke_fn> next(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const bool blocking = type == Qt::BlockingQueuedConnection;
    char call_done = 0;
    auto *wrapped = new handed_slot(slot, blocking ? &call_done : nullptr);
    release_to_thread_of(object);
    const bool invoked = next(object, wrapped, type, ret);
    if (blocking)
        __tsan_acquire(&call_done);
    return invoked;
}

// A blocking call by name (Qt's network library makes some) has no functor
// to carry a marker of its own: the caller acquires the receiving thread's
// end marker, which that thread released once the call's delivery was over.
bool QMetaObject::invokeMethod(QObject *obj, const char *member, Qt::ConnectionType type, QGenericReturnArgument ret,
                               QGenericArgument val0, QGenericArgument val1, QGenericArgument val2,
                               QGenericArgument val3, QGenericArgument val4, QGenericArgument val5,
                               QGenericArgument val6, QGenericArgument val7, QGenericArgument val8,
                               QGenericArgument val9)
{
    using invoke_fn = bool (*)(QObject *, const char *, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                               QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                               QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static next_definition<invoke_fn> next(
        "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_"
        "S7_S7_S7_S7_S7_S7_S7_S7_");
    const QThread *receiving = obj ? obj->thread() : nullptr;
    release_to_thread_of(obj);
    const bool invoked = next(obj, member, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
    if (type == Qt::BlockingQueuedConnection && invoked && receiving)
        __tsan_acquire(end_marker(receiving));
    return invoked;
}

// Besides the wake-up above: a post to a thread whose event loop has not
// started yet wakes nothing.
void QCoreApplication::postEvent(QObject *receiver, QEvent *event, int priority)
{
    using post_fn = void (*)(QObject *, QEvent *, int);
    static next_definition<post_fn> next("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    release_to_thread_of(receiver);
    next(receiver, event, priority);
}

// A thread's end. Qt ends a thread by emitting finished(), delivering the
// deferred deletes of its objects and then deleting its event dispatcher,
// which lets go of the thread's GLib context: that is after everything the
// thread did, slots connected to finished() included, and it is where the
// thread releases its end marker. Which thread that is, the thread learns
// from the first slot of its finished(), connected here.
namespace {

thread_local QThread *ending_thread = nullptr;

} // namespace

void QThread::start(Priority priority)
{
    using start_fn = void (*)(QThread *, Priority);
    static next_definition<start_fn> next("_ZN7QThread5startENS_8PriorityE");
    QObject::connect(this, &QThread::finished, this, [this] { ending_thread = this; }, Qt::DirectConnection);
    next(this, priority);
}

extern "C" void g_main_context_pop_thread_default(GMainContext *context)
{
    using pop_fn = void (*)(GMainContext *);
    static next_definition<pop_fn> next("g_main_context_pop_thread_default");
    if (QThread *thread = ending_thread) {
        ending_thread = nullptr;
        __tsan_release(end_marker(thread));
    }
    next(context);
}

// Qt ends its threads detached, through a wait condition on a mutex of its
// own: a wait that saw the thread end has seen all it did; one that timed out
// has seen nothing.
bool QThread::wait(QDeadlineTimer deadline)
{
    using wait_fn = bool (*)(QThread *, QDeadlineTimer);
    static next_definition<wait_fn> next("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = next(this, deadline);
    if (ended)
        __tsan_acquire(end_marker(this));
    return ended;
}

bool QThread::wait(unsigned long time)
{
    using wait_fn = bool (*)(QThread *, unsigned long);
    static next_definition<wait_fn> next("_ZN7QThread4waitEm");
    const bool ended = next(this, time);
    if (ended)
        __tsan_acquire(end_marker(this));
    return ended;
}

// Keeps the callback registration from being dropped by the linker.
bool tsan_handoff_bridge_installed() { return installed; }
