#pragma once

#include <QString>
#include <QStringList>

// The clinic's central replication server and update server, played in tests
// by databases on the suite's throwaway cluster (tests/support/central_server.sql).
namespace central_server {

// Company whose replication database the fixture holds ("Orvanta_42 DB").
inline QString company_id() { return QStringLiteral("42"); }
inline QString company_database() { return QStringLiteral("Orvanta_42 DB"); }

// The databases the fixture creates.
QStringList databases();

// Drops those databases and creates them anew from the fixture script.
// False (with a printed error) when a statement fails.
bool create();

} // namespace central_server
