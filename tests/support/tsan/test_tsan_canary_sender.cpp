// The ThreadSanitizer build's canary for one sender emitting from two
// threads, as the camera does: its frames from the maker's callback thread,
// its other signals from its own thread, which also takes some of them back
// through its queue. Qt orders an emission before the delivery of that same
// emission only, so a plain int written by the callback thread before its
// emission and by the camera's thread after it took its own signal back
// must be reported. A bridge that orders every emission of a sender before
// every later delivery of its signals hides it, and then this program ends
// without a report, which the suite takes as a failure.
//
// The race runs in rounds (canary_rounds.h).

#include <QAtomicInt>
#include <QCoreApplication>
#include <QThread>
#include <QtTest>
#include "canary_rounds.h"

#include <atomic>

namespace {

// The races, one per round: written by the callback thread, then read and
// written by the sender's own thread.
canary_tally shared_sender_tally[canary_rounds];

class shared_sender : public QObject
{
    Q_OBJECT

signals:
    void frame(int value);
    void notice(int value);
};

class counting_receiver : public QObject
{
public:
    QAtomicInt received;

    void take(int) { received.ref(); }
};

} // namespace

class test_tsan_canary_sender : public QObject
{
    Q_OBJECT

private slots:
    void emissions_of_one_sender_order_nothing_between_its_threads()
    {
        run_canary_rounds(shared_sender_tally, race_once);
    }

private:
    static void race_once(int &racy)
    {
        shared_sender sender;
        counting_receiver viewer;
        counting_receiver own_receiver;
        std::atomic<bool> frame_sent{false};
        QScopedPointer<QThread> callback_thread(QThread::create([&] {
            racy = 1;
            emit sender.frame(1);
            // A relaxed flag only keeps the accesses apart in time.
            frame_sent.store(true, std::memory_order_relaxed);
        }));
        QScopedPointer<QThread> sender_thread(QThread::create([&] {
            while (!frame_sent.load(std::memory_order_relaxed))
                QThread::yieldCurrentThread();
            emit sender.notice(2);
            while (own_receiver.received.loadRelaxed() == 0)
                QCoreApplication::sendPostedEvents(&own_receiver);
            racy += 1;
        }));
        own_receiver.moveToThread(sender_thread.data());
        connect(&sender, &shared_sender::frame, &viewer, &counting_receiver::take, Qt::QueuedConnection);
        connect(&sender, &shared_sender::notice, &own_receiver, &counting_receiver::take, Qt::QueuedConnection);
        callback_thread->start();
        sender_thread->start();
        QTRY_COMPARE_WITH_TIMEOUT(viewer.received.loadRelaxed(), 1, 30000);
        QVERIFY(callback_thread->wait(30000));
        QVERIFY(sender_thread->wait(30000));
    }
};

QTEST_GUILESS_MAIN(test_tsan_canary_sender)
#include "test_tsan_canary_sender.moc"
