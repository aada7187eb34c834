#pragma once

#include <QMetaObject>

// One check for signal connections that must exist. A connection that could
// not be made is reported in every build (a critical message naming the place),
// never only by an assertion that Release builds drop; the test programs
// install a hook that makes such a report fail the test.
using connection_failure_hook = void (*)(const char *where);

// Replaces the hook run after the report (nullptr: report only); returns the
// hook it replaced.
connection_failure_hook set_connection_failure_hook(connection_failure_hook hook);

// Returns `connected`; reports when it is false. `where` names the place,
// usually Q_FUNC_INFO.
bool check_connected(bool connected, const char *where);

inline bool check_connected(const QMetaObject::Connection &connection, const char *where)
{
    return check_connected(bool(connection), where);
}
