#pragma once

// A `database` worker in a QThread of its own, driven only by queued calls,
// with every answer it sends recorded in the test's thread in arrival order;
// and reading helpers for the suite's PostgreSQL cluster. Header only, so
// the support library itself does not depend on the data layer: include it
// from tests that link orvanta_data.

#include "central_server.h"
#include "connection_check.h"
#include "database.h"
#include "globals.h"
#include "test_pg.h"
#include "worker_settle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QVariantList>
#include <memory>

namespace worker_harness {

// Rows of a query on a database of the cluster, each row as its values
// joined by "|" (NULL as "<null>").
inline QStringList rows(const QString &database_name, const QString &sql)
{
    QStringList result;
    const QString name = QStringLiteral("harness_rows_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(test_pg::host());
        db.setPort(test_pg::port());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(database_name);
        if (!db.open()) {
            result << QStringLiteral("<cannot open: %1>").arg(db.lastError().text());
        } else {
            QSqlQuery query(db);
            if (!query.exec(sql)) {
                result << QStringLiteral("<failed: %1>").arg(query.lastError().text());
            } else {
                while (query.next()) {
                    QStringList values;
                    for (int i = 0; i < query.record().count(); ++i)
                        values << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
                    result << values.join(QLatin1Char('|'));
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

inline QString scalar(const QString &database_name, const QString &sql)
{
    const QStringList result = rows(database_name, sql);
    return result.isEmpty() ? QString() : result.first();
}

// Values of settings.ini's "Main" and "Installation" groups.
inline void set_main(const QString &key, const QVariant &value) { set_settings_value(key, value, QStringLiteral("Main")); }
inline void set_installation(const QString &key, const QVariant &value)
{
    set_settings_value(key, value, QStringLiteral("Installation"));
}

// A clean start for a case: neither the fake central server's databases nor
// the local one exist, and settings.ini holds only the cluster's installation
// settings with the main host pointing at it.
inline void start_clean(const QString &main_database)
{
    QStringList all = central_server::databases();
    all << main_database;
    test_pg::drop_databases(all);
    QFile::remove(settings_file_path());
    test_pg::write_installation_settings();
    set_main(QStringLiteral("hostname"), test_pg::host());
}

// One answer of the worker: the signal's name and its arguments.
struct event
{
    QString name;
    QVariantList args;
};

class Worker
{
public:
    Worker()
    {
        db = new database;
        db->moveToThread(&thread);
        record(&database::database_warned, QStringLiteral("warned"));
        record(&database::database_failed, QStringLiteral("failed"));
        record(&database::database_connected, QStringLiteral("connected"));
        record(&database::query_started, QStringLiteral("started"));
        record(&database::query_finished, QStringLiteral("finished"));
        thread.start();
    }

    ~Worker()
    {
        thread.quit();
        thread.wait();
        delete db;
    }

    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Records every emission of a signal of the worker under a name; the
    // arguments arrive queued in the test's thread.
    template <typename Signal> void record(Signal signal, const QString &name)
    {
        const bool ok = bool(QObject::connect(db, signal, &receiver, [this, name](auto... args) {
            events.append(event{name, QVariantList{QVariant::fromValue(args)...}});
        }));
        check_connected(ok, Q_FUNC_INFO);
    }

    // Queues a call in the worker's thread, as a request signal would.
    template <typename F> void request(F f)
    {
        database *worker = db;
        QMetaObject::invokeMethod(db, [worker, f] { f(worker); }, Qt::QueuedConnection);
    }

    // Waits until the worker has handled everything sent so far; false when
    // it did not finish within the time.
    bool settle(int timeout_ms = 120000) { return settle_worker(db, timeout_ms); }

    template <typename F> void in_worker(F f) { QMetaObject::invokeMethod(db, f, Qt::BlockingQueuedConnection); }

    void initialize()
    {
        request([](database *w) { w->initialize_db(); });
        settle();
        events.clear();
    }

    // The names of the recorded answers, in order.
    QStringList names() const
    {
        QStringList result;
        for (const event &e : events)
            result << e.name;
        return result;
    }

    // The recorded answers with their text arguments, for failure messages.
    QString describe() const
    {
        QStringList lines;
        for (const event &e : events) {
            QStringList args;
            for (const QVariant &arg : e.args)
                args << arg.toString();
            lines << e.name + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return lines.join(QLatin1Char('\n'));
    }

    // The recorded answers of one name.
    QList<QVariantList> of(const QString &name) const
    {
        QList<QVariantList> result;
        for (const event &e : events) {
            if (e.name == name)
                result << e.args;
        }
        return result;
    }

    QThread thread;
    database *db = nullptr;
    QObject receiver;
    QList<event> events;
};

} // namespace worker_harness
