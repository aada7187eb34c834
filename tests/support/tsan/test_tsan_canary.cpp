// The ThreadSanitizer build's canary. Two threads share a plain int with
// nothing between them; each makes hand-offs of its own (a queued signal, a
// posted event, a queued call) to objects the other never touches. The
// sanitizer must report the int: a hand-off bridge that orders unrelated
// hand-offs hides every race of the suite, and then this program ends
// without a report, which the suite takes as a failure.
//
// The race runs in rounds (canary_rounds.h).

#include <QAtomicInt>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QtTest>
#include "canary_rounds.h"

#include <atomic>

namespace {

// The races, one per round: written by one thread, then read and written
// by the other.
canary_tally racy_tally[canary_rounds];

class relay : public QObject
{
    Q_OBJECT

signals:
    void passed(int value);
};

class counting_receiver : public QObject
{
public:
    QAtomicInt received;

    void take(int) { received.ref(); }

protected:
    void customEvent(QEvent *) override { received.ref(); }
};

// A queued signal, a posted event and a queued call from the calling thread.
void hand_off(relay &from, counting_receiver &to, int value)
{
    emit from.passed(value);
    QCoreApplication::postEvent(&to, new QEvent(QEvent::User));
    QMetaObject::invokeMethod(&to, [&to] { to.received.ref(); }, Qt::QueuedConnection);
}

} // namespace

class test_tsan_canary : public QObject
{
    Q_OBJECT

private slots:
    void unrelated_hand_offs_order_nothing()
    {
        run_canary_rounds(racy_tally, race_once);
    }

private:
    static void race_once(int &racy)
    {
        relay relay_a;
        relay relay_b;
        counting_receiver receiver_a;
        counting_receiver receiver_b;
        connect(&relay_a, &relay::passed, &receiver_a, &counting_receiver::take, Qt::QueuedConnection);
        connect(&relay_b, &relay::passed, &receiver_b, &counting_receiver::take, Qt::QueuedConnection);

        // A relaxed flag only keeps the accesses apart in time; the sanitizer
        // takes it as no ordering at all, as it should.
        std::atomic<bool> first_done{false};
        QScopedPointer<QThread> first(QThread::create([&] {
            racy = 1;
            hand_off(relay_a, receiver_a, 1);
            first_done.store(true, std::memory_order_relaxed);
        }));
        QScopedPointer<QThread> second(QThread::create([&] {
            while (!first_done.load(std::memory_order_relaxed))
                QThread::yieldCurrentThread();
            hand_off(relay_b, receiver_b, 2);
            racy += 1;
        }));
        first->start();
        second->start();
        QTRY_COMPARE_WITH_TIMEOUT(receiver_a.received.loadRelaxed(), 3, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(receiver_b.received.loadRelaxed(), 3, 30000);
        QVERIFY(first->wait(30000));
        QVERIFY(second->wait(30000));
    }
};

QTEST_GUILESS_MAIN(test_tsan_canary)
#include "test_tsan_canary.moc"
