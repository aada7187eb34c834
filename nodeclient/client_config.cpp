/*
 * Builds the settings of a run by laying environment values over the defaults, one variable at a
 * time, so a bad value spoils only its own setting.
 */
#include "client_config.h"

#include <QString>

#include <climits>

namespace {

int positive_from_environment(const char *name, int fallback, int maximum)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    // The upper bound keeps the port's cast to quint16 from wrapping: 70000 would turn into 4464,
    // but here it gives the fallback. Text too large for an int fails in toInt.
    return ok && value > 0 && value <= maximum ? value : fallback;
}

} // namespace

ClientConfig ClientConfig::from_environment()
{
    ClientConfig config;
    config.port = static_cast<quint16>(positive_from_environment("ORVANTA_NODECLIENT_PORT", default_port, 65535));
    config.time_limit_ms = positive_from_environment("ORVANTA_NODECLIENT_TIME_LIMIT_MS", default_time_limit_ms, INT_MAX);
    config.connect_timeout_ms =
        positive_from_environment("ORVANTA_NODECLIENT_CONNECT_TIMEOUT_MS", default_connect_timeout_ms, INT_MAX);
    config.write_timeout_ms =
        positive_from_environment("ORVANTA_NODECLIENT_WRITE_TIMEOUT_MS", default_write_timeout_ms, INT_MAX);
    return config;
}
