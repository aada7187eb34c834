// SIGTERM as a close like any other: the signal reaches the GUI thread's
// event loop as received(), the process goes on (to close in order), and
// once the object is gone the default action is back.

#include "next_start_notes.h"
#include "globals.h"
#include "termination_signal.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

class TestTerminationSignal : public QObject
{
    Q_OBJECT

private slots:
    void sigterm_becomes_a_close()
    {
        TerminationSignal termination;
        QVERIFY(termination.installed());
        QSignalSpy received(&termination, &TerminationSignal::received);
        QCOMPARE(::raise(SIGTERM), 0);
        // Told through the event loop, not from the handler.
        QCOMPARE(received.count(), 0);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(received.count(), 2);
    }

    void the_default_comes_back()
    {
        {
            TerminationSignal termination;
        }
        struct sigaction now = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &now), 0);
        QVERIFY(now.sa_handler == SIG_DFL);
        // A second object installs it again.
        TerminationSignal again;
        QVERIFY(again.installed());
    }

    // What a closing run could not say: kept in order, taken once.
    void notes_are_kept_for_the_next_start()
    {
        QVERIFY(ensure_data_folders());
        QFile::remove(next_start_notes::file_path());
        QVERIFY(next_start_notes::take().isEmpty());
        next_start_notes::keep(QStringLiteral("Снимок"), QStringLiteral("первый\nв две строки"));
        next_start_notes::keep(QStringLiteral("Снимок"), QStringLiteral("второй"));
        const QList<next_start_note> notes = next_start_notes::take();
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes.at(0).text, QStringLiteral("первый\nв две строки"));
        QCOMPARE(notes.at(1).text, QStringLiteral("второй"));
        QVERIFY(next_start_notes::take().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignal)
#include "test_termination_signal.moc"
