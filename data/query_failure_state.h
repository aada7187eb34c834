#pragma once

#include <QString>

// The server's SQLSTATE of the last query failure a worker reported, kept
// per thread (each worker has its own connection): tells a server's
// definite no from a lost connection or a deadline.
QString &last_query_failure_state();
