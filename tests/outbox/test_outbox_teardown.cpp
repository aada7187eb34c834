// An outbox closed while the database's worker answers stores leaves
// nothing behind. What such a close lost is memory, so the sanitizer's leak
// check at this program's exit is what fails it (the suite runs under it).

#include "capture_row.h"
#include "database.h"
#include "outbox.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

class TestOutboxTeardown : public QObject
{
    Q_OBJECT

private slots:
    void outbox_closed_while_the_worker_answers_leaves_nothing_behind()
    {
        database db;
        QTemporaryDir root;
        QVERIFY(root.isValid());
        std::atomic<bool> stop{false};
        std::atomic<long> answers{0};
        // Answers of stores of other stations, as the worker's thread gives
        // them: each goes to every outbox connected at that moment.
        std::thread worker([&db, &stop, &answers] {
            while (!stop) {
                emit db.capture_stored(QStringLiteral("00000000-0000-4000-8000-000000000000"),
                                       capture_store_result::stored, 1, 1, QString(), 0);
                ++answers;
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        for (int i = 0; i < 500; ++i) {
            Outbox outbox;
            QVERIFY(outbox.open(root.filePath(QStringLiteral("outbox"))));
            outbox.connect_database(&db);
            outbox.close();
        }
        stop = true;
        worker.join();
        QVERIFY(answers > 0);
    }
};

QTEST_GUILESS_MAIN(TestOutboxTeardown)
#include "test_outbox_teardown.moc"
