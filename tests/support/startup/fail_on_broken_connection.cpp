// Linked into every test program: a signal connection that could not be made
// ends the test as a failure instead of passing with a dead feature.
#include "connection_check.h"

#include <QtGlobal>

namespace {
void fail_test(const char *where)
{
    qFatal("Test failed: a signal connection could not be made in %s", where ? where : "(unknown place)");
}

const bool installed = (set_connection_failure_hook(&fail_test), true);
}
