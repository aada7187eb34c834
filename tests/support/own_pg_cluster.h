#pragma once

// A PostgreSQL cluster of the test's own, for tests that stop and start the
// server (an outage) without disturbing the suite's shared cluster. Started
// by the suite's own script; the test's test_pg helpers are pointed at it
// (ORVANTA_PG_STATE) when it is created, before anything reads them.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtDebug>

#include <signal.h>
#include <unistd.h>

class OwnPgCluster
{
public:
    OwnPgCluster()
    {
        state_ = state_dir_.filePath(QStringLiteral("pg.state"));
        const QString script = qEnvironmentVariable("ORVANTA_SOURCE_DIR") + QStringLiteral("/scripts/pg-test-cluster");
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedChannels);
        start.start(QStringLiteral("bash"), {script, QStringLiteral("start"), state_});
        if (!start.waitForFinished(180000) || start.exitCode() != 0) {
            qWarning() << "own cluster: start failed";
            return;
        }
        QFile file(state_);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.startsWith(QLatin1String("PGTEST_DIR=")))
                dir_ = line.mid(11);
            else if (line.startsWith(QLatin1String("PGTEST_PORT=")))
                port_ = line.mid(12).toInt();
        }
        qputenv("ORVANTA_PG_STATE", state_.toLocal8Bit());
    }

    ~OwnPgCluster()
    {
        if (port_ <= 0)
            return;
        const QString script = qEnvironmentVariable("ORVANTA_SOURCE_DIR") + QStringLiteral("/scripts/pg-test-cluster");
        QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), state_});
    }

    OwnPgCluster(const OwnPgCluster &) = delete;
    OwnPgCluster &operator=(const OwnPgCluster &) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }

    // A fast shutdown, as an administrator's or a crashed server's: every
    // session is ended at once.
    bool stop() { return pg_ctl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")}); }

    // The same server again, on the same port.
    bool start()
    {
        const QString options = QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off -c max_connections=200")
                                    .arg(port_)
                                    .arg(dir_);
        return pg_ctl({QStringLiteral("-l"), dir_ + QStringLiteral("/server.log"), QStringLiteral("-w"),
                       QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), options,
                       QStringLiteral("start")});
    }

    // The state file of the cluster this process started (empty without one).
    QString state_file() const { return port_ > 0 ? state_ : QString(); }

    // Stops the cluster a process that ended without its destructor (a
    // crash, an abort, a kill) left running, paused or not, and removes it.
    static void stop_left_by(const QString &state_file)
    {
        QFile file(state_file);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.startsWith(QLatin1String("PGTEST_DIR=")))
                signal_server_in(line.mid(11), SIGCONT);
        }
        file.close();
        const QString script = qEnvironmentVariable("ORVANTA_SOURCE_DIR") + QStringLiteral("/scripts/pg-test-cluster");
        QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), state_file});
    }

    // A hung server: the postmaster and every backend paused (SIGSTOP), so
    // connections stay open and the kernel still accepts new ones, but
    // nothing answers. resume() lets them go on.
    bool pause() { return signal_server_in(dir_, SIGSTOP); }
    bool resume() { return signal_server_in(dir_, SIGCONT); }

    // Only the postmaster paused: sessions open go on, a new connection (or
    // a client's check whether the server is there) gets no answer.
    bool pause_postmaster() const
    {
        const qint64 postmaster = postmaster_pid(dir_);
        return postmaster > 0 && ::kill(pid_t(postmaster), SIGSTOP) == 0;
    }
    // A fast shutdown of a server whose postmaster is paused: nothing it
    // held back is taken once it goes on. True once it is down.
    bool stop_paused_postmaster() const
    {
        const qint64 postmaster = postmaster_pid(dir_);
        if (postmaster <= 0 || ::kill(pid_t(postmaster), SIGINT) != 0 || ::kill(pid_t(postmaster), SIGCONT) != 0)
            return false;
        for (int waited = 0; waited < 600; ++waited) {
            if (!QFile::exists(dir_ + QStringLiteral("/data/postmaster.pid")))
                return true;
            ::usleep(100000);
        }
        return false;
    }
    bool resume_postmaster() const
    {
        const qint64 postmaster = postmaster_pid(dir_);
        return postmaster > 0 && ::kill(pid_t(postmaster), SIGCONT) == 0;
    }

private:
    // The postmaster's id, from the first line of its pid file.
    static qint64 postmaster_pid(const QString &dir)
    {
        QFile file(dir + QStringLiteral("/data/postmaster.pid"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return -1;
        bool ok = false;
        const qint64 pid = QString::fromLatin1(file.readLine()).trimmed().toLongLong(&ok);
        return ok ? pid : -1;
    }

    // The postmaster first (no new backend is started once it is paused),
    // then its children.
    static bool signal_server_in(const QString &dir, int signal_number)
    {
        const qint64 postmaster = postmaster_pid(dir);
        if (postmaster <= 0 || ::kill(pid_t(postmaster), signal_number) != 0)
            return false;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool numeric = false;
            const qint64 pid = entry.toLongLong(&numeric);
            if (!numeric)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == postmaster)
                ::kill(pid_t(pid), signal_number);
        }
        return true;
    }

    static QString pg_bin()
    {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                                                             QDir::Name);
        QString found;
        for (const QString &version : versions) {
            if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(version)))
                found = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        }
        return found;
    }

    bool pg_ctl(QStringList arguments) const
    {
        arguments.prepend(dir_ + QStringLiteral("/data"));
        arguments.prepend(QStringLiteral("-D"));
        QString program = pg_bin() + QStringLiteral("/pg_ctl");
        if (geteuid() == 0) {
            // The cluster belongs to the postgres account when root runs the suite.
            arguments.prepend(program);
            arguments.prepend(QStringLiteral("--"));
            arguments.prepend(QStringLiteral("postgres"));
            arguments.prepend(QStringLiteral("-u"));
            program = QStringLiteral("runuser");
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir state_dir_;
    QString state_;
    QString dir_;
    int port_ = 0;
};
