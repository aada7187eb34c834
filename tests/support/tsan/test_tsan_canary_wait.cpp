// The ThreadSanitizer build's second canary: a QThread::wait() that timed
// out saw nothing of the thread, which is still running. A plain int the
// thread wrote (and then made a hand-off of its own) and the waiting thread
// writes after the timed-out wait must be reported; a bridge that takes
// every wait for the thread's end hides it, and then this program ends
// without a report, which the suite takes as a failure.

#include <QObject>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// The race: written by the thread, then by the thread that waited for it in
// vain.
int waited_tally = 0;

} // namespace

class test_tsan_canary_wait : public QObject
{
    Q_OBJECT

private slots:
    void timed_out_wait_orders_nothing()
    {
        QObject receiver;
        // Relaxed flags only keep the accesses apart in time.
        std::atomic<bool> written{false};
        std::atomic<bool> let_go{false};
        QScopedPointer<QThread> worker(QThread::create([&] {
            waited_tally = 1;
            QMetaObject::invokeMethod(&receiver, [] {}, Qt::QueuedConnection);
            written.store(true, std::memory_order_relaxed);
            while (!let_go.load(std::memory_order_relaxed))
                QThread::msleep(1);
        }));
        worker->start();
        while (!written.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
        const bool ended = worker->wait(50);
        waited_tally += 1;
        let_go.store(true, std::memory_order_relaxed);
        QVERIFY(!ended);
        QVERIFY(worker->wait(30000));
    }
};

QTEST_GUILESS_MAIN(test_tsan_canary_wait)
#include "test_tsan_canary_wait.moc"
