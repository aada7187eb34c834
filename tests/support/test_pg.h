#pragma once

#include <QString>
#include <QStringList>

// The suite's throwaway PostgreSQL cluster (started by the CTest fixture).
namespace test_pg {

// True when the fixture's state file names a running cluster.
bool available();
QString host();
int port();

// Points this test's settings.ini (group Installation) at the cluster.
void write_installation_settings();

// Runs SQL statements on a database of the cluster through a connection of
// its own; false (with a printed error) when one fails.
bool exec(const QString &database, const QStringList &statements);

// Drops the databases if present, so each test starts from an empty cluster.
void drop_databases(const QStringList &names);

} // namespace test_pg

// Skips the calling test function when no cluster is running.
#define REQUIRE_TEST_PG()                                                       \
    do {                                                                       \
        if (!test_pg::available())                                             \
            QSKIP("no PostgreSQL test cluster (run through ctest)");           \
    } while (0)
