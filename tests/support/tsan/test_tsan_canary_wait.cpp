// The ThreadSanitizer build's second canary: a QThread::wait() that timed
// out saw nothing of the thread, which is still running. A plain int the
// thread wrote (and then made a hand-off of its own) and the waiting thread
// writes after the timed-out wait must be reported; a bridge that takes
// every wait for the thread's end hides it, and then this program ends
// without a report, which the suite takes as a failure.
//
// The race runs in rounds (canary_rounds.h).

#include <QObject>
#include <QThread>
#include <QtTest>
#include "canary_rounds.h"

#include <atomic>

namespace {

// The races, one per round: written by the thread, then by the thread that
// waited for it in vain.
canary_tally waited_tally[canary_rounds];

} // namespace

class test_tsan_canary_wait : public QObject
{
    Q_OBJECT

private slots:
    void timed_out_wait_orders_nothing()
    {
        run_canary_rounds(waited_tally, race_once);
    }

private:
    static void race_once(int &racy)
    {
        QObject receiver;
        // Relaxed flags only keep the accesses apart in time.
        std::atomic<bool> written{false};
        std::atomic<bool> let_go{false};
        QScopedPointer<QThread> worker(QThread::create([&] {
            racy = 1;
            QMetaObject::invokeMethod(&receiver, [] {}, Qt::QueuedConnection);
            written.store(true, std::memory_order_relaxed);
            while (!let_go.load(std::memory_order_relaxed))
                QThread::msleep(1);
        }));
        worker->start();
        while (!written.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
        const bool ended = worker->wait(50);
        racy += 1;
        let_go.store(true, std::memory_order_relaxed);
        QVERIFY(!ended);
        QVERIFY(worker->wait(30000));
    }
};

QTEST_GUILESS_MAIN(test_tsan_canary_wait)
#include "test_tsan_canary_wait.moc"
