#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>

#include <type_traits>
#include <utility>

// Heavy work taken off the GUI thread onto a thread of its own: one job at a
// time, in the order the jobs were given, and each job's answer delivered to
// the thread of the object that made it (the GUI thread), in that same order.
// An answer whose receiver is gone by then is dropped.
//
// A job must not touch Qt objects of other threads; it gets its input by
// value (images are shared, not copied) and returns its result by value.
// On destruction every job already given still runs (a picture's disk copy
// is not lost); answers not yet delivered are dropped (see finish()). A job
// given once the worker has finished runs at once, on the caller's thread,
// and answers before run() returns: what reaches the worker as the program
// closes (a snapshot posted by a thread that is stopping) is not lost.
class OrderedWorker : public QObject
{
public:
    explicit OrderedWorker(const QString &thread_name, QObject *parent = nullptr);
    ~OrderedWorker() override;

    // job() runs on the worker's thread; answer(result) (or answer() for a
    // job without a result) then runs on this object's thread if receiver
    // still exists.
    template <typename Job, typename Answer> void run(QObject *receiver, Job job, Answer answer)
    {
        QPointer<QObject> to(receiver);
        if (finished) {
            if constexpr (std::is_void_v<decltype(job())>) {
                job();
                if (to)
                    answer();
            } else {
                auto result = job();
                if (to)
                    answer(std::move(result));
            }
            return;
        }
        ++unanswered;
        QMetaObject::invokeMethod(
            context,
            [this, to, job = std::move(job), answer = std::move(answer)]() mutable {
                if constexpr (std::is_void_v<decltype(job())>) {
                    job();
                    deliver([to, answer = std::move(answer)]() mutable {
                        if (to)
                            answer();
                    });
                } else {
                    auto result = job();
                    deliver([to, answer = std::move(answer), result = std::move(result)]() mutable {
                        if (to)
                            answer(std::move(result));
                    });
                }
            },
            Qt::QueuedConnection);
    }

    // Jobs given whose answers have not yet been delivered.
    int pending() const { return unanswered; }

    // Runs every job given, then delivers their answers now, in order; later
    // jobs run at once (see above). For the end of the program, so what a
    // job answers (a picture to be stored) still goes where it must.
    void finish();

private:
    void stop_thread();
    template <typename Delivery> void deliver(Delivery delivery)
    {
        QMetaObject::invokeMethod(
            this,
            [this, delivery = std::move(delivery)]() mutable {
                --unanswered;
                delivery();
            },
            Qt::QueuedConnection);
    }

    QThread thread;
    QObject *context = nullptr; // lives in thread
    int unanswered = 0;
    bool finished = false;
};
