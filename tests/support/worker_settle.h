#pragma once

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <memory>

// Waits until `worker` (an object living in another thread) has handled
// everything queued to it so far, serving this thread's events meanwhile:
// a worker hands rows to models living here with blocking calls, which a
// blocking wait here would deadlock. A marker that the worker sends back
// after the last request tells when it is done; its answers, queued before
// the marker, have arrived then. False when it did not finish in time.
inline bool settle_worker(QObject *worker, int timeout_ms = 120000)
{
    auto done = std::make_shared<QAtomicInt>(0);
    QObject *here = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        worker, [here, done] { QMetaObject::invokeMethod(here, [done] { done->storeRelease(1); }, Qt::QueuedConnection); },
        Qt::QueuedConnection);
    QTimer wake; // lets the wait look at the clock while nothing arrives
    wake.start(100);
    QElapsedTimer timer;
    timer.start();
    while (!done->loadAcquire() && timer.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents();
    return done->loadAcquire() != 0;
}
