// A functor connected in one thread while another thread emits the signal
// (the camera health tests answer the camera's frames so while it streams)
// is made by the connecting thread and read by the emitting one; Qt hands
// the new connection over, and an emission that had begun before the
// connect may still call it. The bridge reports no race. The emitter sleeps
// at the start of each of its emissions, where Qt has not read the sender's
// connections yet, so that the connect lands there nearly every time.

#include "handoffs.h"

#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

class relay : public QObject
{
    Q_OBJECT

signals:
    void passed(int value);
};

// Captured by the functor: written by the connecting thread, read by the
// emitting one, by code of this program, which the sanitizer sees.
struct reading
{
    int value = 0;
};

} // namespace

class test_tsan_connect_during_emission : public QObject
{
    Q_OBJECT

private slots:
    void functor_connected_during_an_emission_is_handed_over()
    {
        relay from;
        std::atomic<int> seen{0};
        std::atomic<bool> emitting{false};
        QScopedPointer<QThread> emitter(QThread::create([&] {
            tsan_emission_delay_ms = 20;
            QElapsedTimer waited;
            waited.start();
            while (seen.load(std::memory_order_relaxed) == 0 && waited.elapsed() < 30000) {
                emitting.store(true, std::memory_order_relaxed);
                emit from.passed(1);
            }
        }));
        emitter->start();
        while (!emitting.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
        const reading made{42};
        QVERIFY(connect(&from, &relay::passed, &from,
                        [made, &seen](int) { seen.store(made.value, std::memory_order_relaxed); },
                        Qt::DirectConnection));
        QVERIFY(emitter->wait(30000));
        QCOMPARE(seen.load(std::memory_order_relaxed), 42);
    }
};

QTEST_GUILESS_MAIN(test_tsan_connect_during_emission)
#include "test_tsan_connect_during_emission.moc"
