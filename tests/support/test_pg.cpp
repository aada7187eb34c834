/*
 * Finds the test PostgreSQL server through the state file named by ORVANTA_PG_STATE and runs SQL
 * on it as the postgres user. The file is read once, at the first call that needs the host or
 * port, so the variable must be set before then. Without a readable file the port stays 0, which
 * available() reports as no server.
 */
#include "test_pg.h"

#include "globals.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>
#include <QtDebug>

namespace test_pg {
namespace {

struct State
{
    QString host;
    int port = 0;
};

State read_state()
{
    State state;
    QFile file(qEnvironmentVariable("ORVANTA_PG_STATE"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return state;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Splits at the first '=' only: PGTEST_HOST=a=b would give the host a=b.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (name == QLatin1String("PGTEST_PORT"))
            state.port = value.toInt();
        else if (name == QLatin1String("PGTEST_HOST"))
            state.host = value;
    }
    return state;
}

const State &state()
{
    static const State s = read_state();
    return s;
}

} // namespace

bool available() { return state().port > 0; }
QString host() { return state().host; }
int port() { return state().port; }

void write_installation_settings()
{
    set_settings_value(QStringLiteral("local_host"), host(), QStringLiteral("Installation"));
    set_settings_value(QStringLiteral("local_port"), port(), QStringLiteral("Installation"));
    set_settings_value(QStringLiteral("local_user"), QStringLiteral("postgres"), QStringLiteral("Installation"));
    set_settings_value(QStringLiteral("server_port"), port(), QStringLiteral("Installation"));
    set_settings_value(QStringLiteral("server_user"), QStringLiteral("postgres"), QStringLiteral("Installation"));
}

bool exec(const QString &database, const QStringList &statements)
{
    // Qt keeps connections by name, and adding one under a name in use replaces it, hence a fresh
    // name per call.
    const QString name = QStringLiteral("test_pg_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        // The connection and its queries must be gone before removeDatabase() below, so they live
        // in this inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host());
        db.setPort(port());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(database);
        if (!db.open()) {
            qWarning() << "test_pg: cannot open" << database << db.lastError().text();
            ok = false;
        } else {
            // Without a transaction in the list, statements before a failed one stay in effect.
            for (const QString &statement : statements) {
                QSqlQuery query(db);
                if (!query.exec(statement)) {
                    qWarning() << "test_pg: failed" << statement << query.lastError().text();
                    ok = false;
                    break;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void drop_databases(const QStringList &names)
{
    QStringList statements;
    // FORCE ends sessions still open on the database, which would otherwise block the drop.
    for (const QString &db : names)
        statements << QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db);
    exec(QStringLiteral("postgres"), statements);
}

} // namespace test_pg
