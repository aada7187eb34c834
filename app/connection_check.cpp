/*
 * A failed connection is logged first and then passed to the hook, which sits in an atomic so that
 * one thread may swap it while another reports.
 */
#include "connection_check.h"

#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<connection_failure_hook> failure_hook{nullptr};
}

connection_failure_hook set_connection_failure_hook(connection_failure_hook hook)
{
    return failure_hook.exchange(hook);
}

bool check_connected(bool connected, const char *where)
{
    if (connected)
        return true;
    qCritical("A signal connection could not be made in %s", where ? where : "(unknown place)");
    if (const connection_failure_hook hook = failure_hook.load())
        hook(where);
    return false;
}
