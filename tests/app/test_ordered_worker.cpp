// The worker that takes heavy work off the GUI thread: jobs run on its own
// thread one at a time, answers come back in the order of the jobs, an
// answer to a receiver gone is dropped, and finishing loses no job, also one
// given after it.

#include "ordered_worker.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>

#include <memory>

class test_ordered_worker : public QObject
{
    Q_OBJECT

private slots:
    void jobs_run_elsewhere_and_answer_in_order()
    {
        OrderedWorker worker(QStringLiteral("test"));
        QObject receiver;
        QList<int> answers;
        QList<QThread *> job_threads;
        QList<QThread *> answer_threads;
        QMutex mutex;
        for (int i = 0; i < 50; ++i) {
            worker.run(
                &receiver,
                [i, &mutex, &job_threads] {
                    // Early jobs take longer: a worker that overlapped them
                    // would answer out of order.
                    if (i < 5)
                        QThread::msleep(20 - 4 * i);
                    QMutexLocker lock(&mutex);
                    job_threads << QThread::currentThread();
                    return i * 10;
                },
                [&](int result) {
                    answers << result;
                    answer_threads << QThread::currentThread();
                });
        }
        QCOMPARE(worker.pending(), 50);
        QTRY_COMPARE(answers.size(), 50);
        QCOMPARE(worker.pending(), 0);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(answers.at(i), i * 10);
        QVERIFY(!job_threads.contains(QThread::currentThread()));
        QCOMPARE(answer_threads.count(QThread::currentThread()), 50);
    }

    void answers_to_a_receiver_gone_are_dropped()
    {
        OrderedWorker worker(QStringLiteral("test"));
        auto receiver = std::make_unique<QObject>();
        QObject other;
        QAtomicInt ran(0);
        bool answered = false;
        bool later_answered = false;
        worker.run(receiver.get(), [&ran] { ran.ref(); }, [&answered] { answered = true; });
        receiver.reset();
        worker.run(&other, [&ran] { ran.ref(); }, [&later_answered] { later_answered = true; });
        QTRY_VERIFY(later_answered);
        QCOMPARE(ran.loadAcquire(), 2);
        QVERIFY(!answered);
        QCOMPARE(worker.pending(), 0);
    }

    void finishing_runs_every_job_and_delivers_its_answer()
    {
        OrderedWorker worker(QStringLiteral("test"));
        QObject receiver;
        QList<int> answers;
        for (int i = 0; i < 5; ++i) {
            worker.run(
                &receiver,
                [i] {
                    QThread::msleep(10);
                    return i;
                },
                [&answers](int result) { answers << result; });
        }
        // No event loop ran: finish() itself waits and delivers.
        worker.finish();
        QCOMPARE(answers, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(worker.pending(), 0);
    }

    // What reaches the worker as the program closes: given after finish(),
    // by the caller or by an answer finish() delivers, each job still runs
    // and answers, in order, before its run() returns.
    void jobs_given_after_finishing_still_run()
    {
        OrderedWorker worker(QStringLiteral("test"));
        QObject receiver;
        QStringList events;
        worker.run(
            &receiver, [] { return QStringLiteral("before"); },
            [&](const QString &result) {
                events << result;
                // Given while finish() delivers.
                worker.run(&receiver, [] { return QStringLiteral("from an answer"); },
                           [&events](const QString &later) { events << later; });
            });
        worker.finish();
        QThread *job_thread = nullptr;
        worker.run(
            &receiver,
            [&job_thread] {
                job_thread = QThread::currentThread();
                return QStringLiteral("after");
            },
            [&events](const QString &result) { events << result; });
        events << QStringLiteral("run returned");
        QCOMPARE(events, (QStringList{QStringLiteral("before"), QStringLiteral("from an answer"),
                                      QStringLiteral("after"), QStringLiteral("run returned")}));
        QCOMPARE(job_thread, QThread::currentThread());
        QCOMPARE(worker.pending(), 0);

        // A job without a result, and one whose receiver is gone: it runs,
        // its answer is dropped.
        bool ran = false;
        bool answered = false;
        {
            QObject gone;
            worker.run(&gone, [&ran] { ran = true; }, [&answered] { answered = true; });
        }
        QVERIFY(ran);
        QVERIFY(answered);
        auto receiver_gone = std::make_unique<QObject>();
        QPointer<QObject> watch(receiver_gone.get());
        bool dropped_answer = false;
        worker.run(watch.data(), [&receiver_gone] { receiver_gone.reset(); }, [&dropped_answer] { dropped_answer = true; });
        QVERIFY(!watch);
        QVERIFY(!dropped_answer);
    }

    void destruction_lets_given_jobs_run()
    {
        QAtomicInt ran(0);
        {
            OrderedWorker worker(QStringLiteral("test"));
            QObject receiver;
            for (int i = 0; i < 5; ++i)
                worker.run(&receiver, [&ran] { QThread::msleep(5); ran.ref(); }, [] {});
        }
        QCOMPARE(ran.loadAcquire(), 5);
    }
};

QTEST_GUILESS_MAIN(test_ordered_worker)
#include "test_ordered_worker.moc"
