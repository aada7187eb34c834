#pragma once

#include <QtGlobal>

// Port and timers of a run. The command line carries only the request
// number, so tests and odd installations set these through the environment:
//   ORVANTA_NODECLIENT_PORT              enrolment server port
//   ORVANTA_NODECLIENT_TIME_LIMIT_MS     the whole run
//   ORVANTA_NODECLIENT_CONNECT_TIMEOUT_MS waiting for the connection
//   ORVANTA_NODECLIENT_WRITE_TIMEOUT_MS  waiting for one message to be written
// A missing, non-numeric or non-positive value keeps the default.
struct ClientConfig
{
    static constexpr quint16 default_port = 35288;
    static constexpr int default_time_limit_ms = 360000;
    static constexpr int default_connect_timeout_ms = 1000;
    static constexpr int default_write_timeout_ms = 30000;

    quint16 port = default_port;
    int time_limit_ms = default_time_limit_ms;
    int connect_timeout_ms = default_connect_timeout_ms;
    int write_timeout_ms = default_write_timeout_ms;

    static ClientConfig from_environment();
};
