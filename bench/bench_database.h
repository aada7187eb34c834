#pragma once

// A database worker for the benchmarks: pointed at scripts/bench's cluster,
// started in a thread of its own and logged in as the administrator; and a
// plain libpq connection to the same database for the baselines.

#include "bench_support.h"
#include "database.h"
#include "globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <libpq-fe.h>

namespace bench {

struct worker
{
    QThread thread;
    database *db = nullptr;
    PGconn *baseline = nullptr;

    bool start(const pg_cluster &cluster)
    {
        set_settings_value(QStringLiteral("local_host"), cluster.host, QStringLiteral("Installation"));
        set_settings_value(QStringLiteral("local_port"), cluster.port, QStringLiteral("Installation"));
        set_settings_value(QStringLiteral("local_user"), QStringLiteral("postgres"), QStringLiteral("Installation"));
        db = new database;
        db->moveToThread(&thread);
        thread.start();
        bool connected = false;
        QMetaObject::invokeMethod(db, [this, &connected] { connected = db->initialize_db(); },
                                  Qt::BlockingQueuedConnection);
        doctor_info admin;
        admin.id = 0;
        admin.src = 0;
        admin.role = 0;
        current_user.set(admin);
        const QByteArray info = "host=" + cluster.host.toUtf8() + " port=" + QByteArray::number(cluster.port) +
                                " user=postgres dbname='Corvessa Orvanta'";
        baseline = PQconnectdb(info.constData());
        return connected && PQstatus(baseline) == CONNECTION_OK;
    }

    // Runs f in the worker's thread while this thread keeps serving the
    // worker's calls into models that live here. The wait sleeps in the
    // event loop: a thread spinning on processEvents would take a processor
    // from the worker it waits for, and on a loaded machine slow it down.
    template <typename F> void run(F f)
    {
        QEventLoop loop;
        QMetaObject::invokeMethod(
            db,
            [&] {
                f(db);
                QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        loop.exec();
        QCoreApplication::sendPostedEvents();
    }

    bool sql(const char *statement)
    {
        PGresult *res = PQexec(baseline, statement);
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        if (!ok)
            std::fprintf(stderr, "%s: %s\n", statement, PQerrorMessage(baseline));
        PQclear(res);
        return ok;
    }

    ~worker()
    {
        thread.quit();
        thread.wait();
        delete db;
        if (baseline)
            PQfinish(baseline);
    }
};

// The benchmarks draw without a screen unless told otherwise; call before
// the application object is made.
inline void use_offscreen_platform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Starts w against scripts/bench's cluster. False when the worker cannot
// connect, and when there is no cluster, then with a line naming the program
// on stderr.
inline bool start_worker(worker &w, const char *program)
{
    const pg_cluster cluster = pg_cluster_from_state();
    if (!cluster.available() || !ensure_data_folders()) {
        std::fprintf(stderr, "%s: no PostgreSQL cluster (run through scripts/bench)\n", program);
        return false;
    }
    return w.start(cluster);
}

} // namespace bench
