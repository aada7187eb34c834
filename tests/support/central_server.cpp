/*
 * Rebuilds the databases that play the central server by replaying an SQL script. The old ones are
 * dropped first, then the script is read line by line and its statements are sent in batches, one
 * batch per target database. The first batch that fails ends the run with false.
 */
#include "central_server.h"

#include "test_pg.h"

#include <QFile>
#include <QTextStream>
#include <QtDebug>

namespace central_server {

QStringList databases()
{
    return {QStringLiteral("Corvessa atlas"), company_database(), QStringLiteral("Corvessa Metadata DB")};
}

bool create()
{
    test_pg::drop_databases(databases());
    QFile file(qEnvironmentVariable("ORVANTA_SOURCE_DIR") + QStringLiteral("/tests/support/central_server.sql"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "central_server: cannot read" << file.fileName();
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");

    // Statements end with ";" at the end of a line; "\connect" names the
    // database of the statements that follow.
    QString current_database;
    QStringList statements;
    QString statement;
    // An empty batch counts as success, so a "\connect" with nothing before it sends nothing.
    auto flush = [&]() {
        const bool ok = statements.isEmpty() || test_pg::exec(current_database, statements);
        statements.clear();
        return ok;
    };
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        if (trimmed.startsWith(QLatin1String("\\connect "))) {
            // The batch must go out before the name changes, or its statements would run in the
            // next database.
            if (!flush())
                return false;
            current_database = trimmed.mid(9).trimmed();
            continue;
        }
        statement += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            statements << statement.trimmed();
            statement.clear();
        }
    }
    // No "\connect" follows the last batch, so it is sent here.
    return flush();
}

} // namespace central_server
