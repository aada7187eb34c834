// The ThreadSanitizer build's canary for a connection made in one thread
// while another thread emits a signal of the same sender. Qt hands the new
// connection to the emissions that call it; an emission of another signal,
// whose slot is called directly and under no lock of Qt's, is ordered after
// nothing the connecting thread did. A plain int written before the connect
// and after that emission must be reported. A bridge that orders every
// emission of a sender after every earlier connect on it hides it, and then
// this program ends without a report, which the suite takes as a failure.
//
// The race runs in rounds (canary_rounds.h).

#include <QAtomicInt>
#include <QThread>
#include <QtTest>
#include "canary_rounds.h"

#include <atomic>

namespace {

// The races, one per round: written by the connecting thread, then read and
// written by the emitting one.
canary_tally connection_tally[canary_rounds];

class relay : public QObject
{
    Q_OBJECT

signals:
    void passed(int value);
    void noted(int value);
};

class counting_receiver : public QObject
{
public:
    QAtomicInt received;

    void take(int) { received.ref(); }
};

} // namespace

class test_tsan_canary_connection : public QObject
{
    Q_OBJECT

private slots:
    void connect_orders_nothing_for_other_signals()
    {
        run_canary_rounds(connection_tally, race_once);
    }

private:
    static void race_once(int &racy)
    {
        relay sender;
        counting_receiver receiver;
        connect(&sender, &relay::passed, &receiver, &counting_receiver::take, Qt::DirectConnection);
        // A relaxed flag only keeps the accesses apart in time.
        std::atomic<bool> connected{false};
        QScopedPointer<QThread> connecting(QThread::create([&] {
            racy = 1;
            connect(&sender, &relay::noted, &receiver, &counting_receiver::take, Qt::DirectConnection);
            connected.store(true, std::memory_order_relaxed);
        }));
        QScopedPointer<QThread> emitting(QThread::create([&] {
            while (!connected.load(std::memory_order_relaxed))
                QThread::yieldCurrentThread();
            emit sender.passed(2);
            racy += 1;
        }));
        connecting->start();
        emitting->start();
        QVERIFY(connecting->wait(30000));
        QVERIFY(emitting->wait(30000));
        QCOMPARE(receiver.received.loadRelaxed(), 1);
    }
};

QTEST_GUILESS_MAIN(test_tsan_canary_connection)
#include "test_tsan_canary_connection.moc"
