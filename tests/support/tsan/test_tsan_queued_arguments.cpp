// A queued signal's argument is copied inside Qt and read by the slot in the
// receiving thread; Qt's queue orders the two. The emitting thread can be
// stopped between queueing the call and waking the receiver's loop (a busy
// machine does it now and then; here it sleeps there every time), and a
// receiver that delivers its posted events meanwhile must still see the copy
// as ordered: the bridge reports no race. The sleep is far longer than the
// receiver needs to take the call, and well inside the bridge's wait for the
// emission, so that a busy machine stopping the emitter a while longer does
// not outlast it.

#include "handoffs.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// A type of our own: its copy is made by code of this program, which the
// sanitizer sees, unlike the copies of Qt's own types.
struct reading
{
    int value = 0;
};

class relay : public QObject
{
    Q_OBJECT

signals:
    void passed(reading value);
};

} // namespace

Q_DECLARE_METATYPE(reading)

class test_tsan_queued_arguments : public QObject
{
    Q_OBJECT

private slots:
    void argument_copy_is_ordered_before_the_slot()
    {
        qRegisterMetaType<reading>();
        relay from;
        QObject receiver;
        std::atomic<int> seen{0};
        connect(&from, &relay::passed, &receiver, [&seen](reading r) { seen.store(r.value, std::memory_order_relaxed); },
                Qt::QueuedConnection);
        std::atomic<bool> emitted{false};
        QScopedPointer<QThread> emitter(QThread::create([&] {
            tsan_wakeup_delay_ms = 50;
            emit from.passed(reading{42});
            emitted.store(true, std::memory_order_relaxed);
        }));
        emitter->start();
        // Delivered as soon as it is queued, while the emitter sleeps before
        // its wake-up.
        QElapsedTimer waited;
        waited.start();
        while (seen.load(std::memory_order_relaxed) == 0 && waited.elapsed() < 30000)
            QCoreApplication::sendPostedEvents();
        QCOMPARE(seen.load(std::memory_order_relaxed), 42);
        QVERIFY(emitter->wait(30000));
        QVERIFY(emitted.load(std::memory_order_relaxed));
    }
};

QTEST_GUILESS_MAIN(test_tsan_queued_arguments)
#include "test_tsan_queued_arguments.moc"
