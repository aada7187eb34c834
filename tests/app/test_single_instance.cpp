/*
 * Starts real processes and checks through their output, exit codes and the kernel's lock table
 * that one copy at a time runs on a data folder. Each test launches programs through start(),
 * which keeps them in processes_, then reads their standard output with wait_for_line() until a
 * copy reports RUNNING or a refusal. cleanup() kills whatever a test leaves behind, so the next
 * one begins with the lock free. Both programs are looked up in the folder named by
 * ORVANTA_BIN_DIR.
 */
#include "globals.h"
#include "missing_tool.h"
#include "single_instance_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <memory>

// Every start here is a real process: the probe runs the workstation's own
// start-up steps (data folders, guard, refusal) with a presenter that prints
// the refusal; the last test starts the workstation itself.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void second_start_is_refused();
    void start_after_previous_copy_ended_data();
    void start_after_previous_copy_ended();
    void simultaneous_starts_leave_one_running();
    void detached_child_does_not_keep_the_lock();
    void workstation_creates_its_folders_and_holds_the_lock();

private:
    QProcess *start(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    QProcess *start_probe(const QString &mode = QStringLiteral("hold"));
    static bool wait_for_line(QProcess *process, const QByteArray &prefix, QByteArray *line = nullptr,
                              int timeoutMs = 60000);
    static void verify_refused(QProcess *process);

    // Owns every started process until cleanup(). Growing the vector moves the unique_ptrs, not
    // the QProcess objects, so pointers returned earlier by start() stay valid within a test.
    std::vector<std::unique_ptr<QProcess>> processes_;
};

static QString probe_path()
{
    return qEnvironmentVariable("ORVANTA_BIN_DIR") + QStringLiteral("/instance_probe");
}

// True when the kernel lists a flock of the process on the file.
static bool holds_flock(qint64 pid, const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // The leading colon makes the match cover the whole inode number: ":23" fits "08:01:23" but
    // not "08:01:123".
    const QByteArray inode = ':' + QByteArray::number(qulonglong(info.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // The kernel pads its columns, so runs of spaces are collapsed first to keep the field
        // indexes fixed. A process still waiting for a lock has an extra "->" field before FLOCK,
        // which shifts the rest, so only a held lock matches.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE <pid> <maj>:<min>:<inode> 0 EOF"
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[4] == QByteArray::number(pid)
            && fields[5].endsWith(inode))
            return true;
    }
    return false;
}

// The exact line the probe prints on a refusal: the word MESSAGE, the icon's number, the title and
// the text, separated by tabs. Both texts are compared as UTF-8 bytes, so a changed wording fails
// the tests.
static QByteArray refusal_line()
{
    return "MESSAGE\t" + QByteArray::number(int(QMessageBox::Warning)) + '\t'
           + QStringLiteral("Приложение уже запущено").toUtf8() + '\t'
           + QStringLiteral("Вы можете запустить только один экземпляр приложения").toUtf8();
}

void TestSingleInstance::init()
{
    QVERIFY2(QFileInfo(probe_path()).isExecutable(), qPrintable(probe_path()));
}

// Qt Test calls this after each test row, also when a failed check made the test return early, so
// a running copy cannot hold the lock into the next row.
void TestSingleInstance::cleanup()
{
    for (auto &process : processes_) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    processes_.clear();
}

QProcess *TestSingleInstance::start(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    // Standard error goes straight to the test's own, leaving only standard output for
    // wait_for_line() and readAll().
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

QProcess *TestSingleInstance::start_probe(const QString &mode)
{
    return start(probe_path(), {mode});
}

// Returns true at the first line that begins with the prefix. Lines before it are read and
// dropped, so callers must wait for lines in the order they are printed: CHILD before RUNNING, for
// example.
bool TestSingleInstance::wait_for_line(QProcess *process, const QByteArray &prefix, QByteArray *line, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        while (process->canReadLine()) {
            const QByteArray next = process->readLine().trimmed();
            if (next.startsWith(prefix)) {
                if (line)
                    *line = next;
                return true;
            }
        }
        // A process can end with output still in the pipe. One more read without waiting collects
        // it, and the wait is given up only when that yields no complete line.
        if (process->state() == QProcess::NotRunning && !process->canReadLine()) {
            process->waitForReadyRead(0);
            if (!process->canReadLine())
                return false;
            continue;
        }
        // Short waits let the loop look again at the process state and the overall timeout.
        process->waitForReadyRead(100);
    }
    return false;
}

void TestSingleInstance::verify_refused(QProcess *process)
{
    QVERIFY(process->waitForFinished(60000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 1);
    // Takes all output not read yet, so a caller must not have consumed the refusal with
    // wait_for_line() before.
    const QByteArray output = process->readAll();
    QVERIFY2(output.contains(refusal_line()), output.constData());
    QVERIFY(!output.contains("RUNNING"));
}

void TestSingleInstance::second_start_is_refused()
{
    QProcess *first = start_probe();
    QVERIFY(wait_for_line(first, "RUNNING"));

    // The second attempt shows that a refused start leaves the first copy's lock in place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QProcess *second = start_probe();
        verify_refused(second);
        QCOMPARE(first->state(), QProcess::Running);
    }
}

void TestSingleInstance::start_after_previous_copy_ended_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal"); // sent by the test; 0 when the copy ends itself
    QTest::newRow("kill -9") << "hold" << int(SIGKILL);
    QTest::newRow("terminated") << "hold" << int(SIGTERM);
    QTest::newRow("exit(1) as after a cancelled login") << "exit" << 0;
    QTest::newRow("crash") << "crash" << 0;
}

void TestSingleInstance::start_after_previous_copy_ended()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QProcess *first = start_probe(mode);
    QVERIFY(wait_for_line(first, "RUNNING"));
    if (signal)
        QCOMPARE(::kill(static_cast<pid_t>(first->processId()), signal), 0);
    // How the copy ended is not compared, since the rows differ: a signal, an exit code or a
    // crash. What counts is that the process is gone before the next start.
    QVERIFY(first->waitForFinished(60000));

    QProcess *next = start_probe();
    QVERIFY(wait_for_line(next, "RUNNING"));
    QCOMPARE(next->state(), QProcess::Running);
}

void TestSingleInstance::simultaneous_starts_leave_one_running()
{
    for (int round = 0; round < 4; ++round) {
        QList<QProcess *> copies;
        for (int i = 0; i < 4; ++i)
            copies << start_probe();

        QProcess *winner = nullptr;
        for (QProcess *copy : copies) {
            QByteArray line;
            // An empty prefix matches any line, so this takes whatever the copy prints first.
            QVERIFY(wait_for_line(copy, "", &line)); // the first line says which
            if (line == "RUNNING") {
                QVERIFY2(!winner, "two copies run at once");
                winner = copy;
            } else {
                QCOMPARE(line, refusal_line());
                QVERIFY(copy->waitForFinished(60000));
                QCOMPARE(copy->exitCode(), 1);
            }
        }
        QVERIFY2(winner, "no copy runs");
        QCOMPARE(winner->state(), QProcess::Running);
        // The refused copies have already ended, so killing the winner and waiting for it frees
        // the lock for the next round's four starts.
        winner->kill();
        QVERIFY(winner->waitForFinished(10000));
    }
}

void TestSingleInstance::detached_child_does_not_keep_the_lock()
{
    QProcess *first = start_probe(QStringLiteral("spawn"));
    QByteArray line;
    QVERIFY(wait_for_line(first, "CHILD", &line));
    // Skips the five letters of CHILD and one separator, so "CHILD 4711" gives 4711. Text that is
    // no number gives 0, which the next check rejects before it reaches kill(), where 0 would mean
    // the whole process group.
    const pid_t child = static_cast<pid_t>(line.mid(6).toLongLong());
    QVERIFY(child > 0);
    QVERIFY(wait_for_line(first, "RUNNING"));
    first->kill();
    QVERIFY(first->waitForFinished(10000));
    // Signal 0 delivers nothing and only reports whether the process exists.
    QCOMPARE(::kill(child, 0), 0); // the child outlives its starter

    QProcess *next = start_probe();
    // The result is kept rather than checked at once: a failing check would return before the
    // child is killed, and cleanup() does not know the child.
    const bool runs = wait_for_line(next, "RUNNING");
    ::kill(child, SIGKILL);
    QVERIFY2(runs, "a detached child still holds the instance lock");
}

void TestSingleInstance::workstation_creates_its_folders_and_holds_the_lock()
{
    const QString workstation = qEnvironmentVariable("ORVANTA_BIN_DIR") + QStringLiteral("/Orvanta");
    if (!QFileInfo(workstation).isExecutable())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("the workstation program is not built"));

    // A data folder several levels below one that exists: start-up makes all.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString dataFolder = base.path() + QStringLiteral("/a/b/Orvanta");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The same environment is given to the probe below, so both programs compete for the lock of
    // this one folder.
    environment.insert(QStringLiteral("ORVANTA_DATA_DIR"), dataFolder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess *station = start(workstation, {}, environment);
    QVERIFY(station->waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dataFolder + QStringLiteral("/images")), 30000);
    // Of the folder's permissions only these three bits are tested, and none may be set: 0700
    // passes, 0750 fails on group read.
    QCOMPARE(QFileInfo(dataFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             QFileDevice::Permissions());

    // Wait until the workstation holds the lock (seen from the kernel's lock
    // table, without touching the lock), then a probe on the same data
    // folder is refused and the workstation keeps running.
    const QString lockFile = dataFolder + QStringLiteral("/.orvanta-instance.lock");
    QTRY_VERIFY_WITH_TIMEOUT(holds_flock(station->processId(), lockFile), 30000);
    QProcess *probe = start(probe_path(), {}, environment);
    verify_refused(probe);
    QCOMPARE(station->state(), QProcess::Running);

    // SIGTERM (a logout, a shutdown) is a close like any other: the login
    // ends and the program with it, in order, not killed by the signal.
    QCOMPARE(::kill(static_cast<pid_t>(station->processId()), SIGTERM), 0);
    QVERIFY(station->waitForFinished(30000));
    // A process killed by the signal would report CrashExit here.
    QCOMPARE(station->exitStatus(), QProcess::NormalExit);
    QCOMPARE(station->exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
