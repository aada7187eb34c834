// The worker that takes heavy work off the GUI thread: jobs run on its own
// thread one at a time, answers come back in the order of the jobs, an
// answer to a receiver gone is dropped, and finishing loses no job.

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
