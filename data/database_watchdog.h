#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Bounds the wait of the database worker on a server that stopped answering
// but did not go away (its processes paused, the machine frozen): the
// server's statement timeout cannot fire there, and the kernel still
// acknowledges the keep-alives, so the worker would wait for good.
//
// The worker arms the watchdog with its connection's socket while a request
// runs. A request that lasts longer than the stall time makes the watchdog
// ask the server on a connection of its own, with a short connect timeout,
// whether it still accepts connections: a busy server (a long statement, a
// lock) answers, and the request goes on under the server's own statement
// timeout; one that does not answer is taken as hung, and the watchdog shuts
// the worker's socket down, so the worker's blocked call returns with a
// broken connection and the request ends as a failure.
//
// The watchdog never closes the socket: the worker disarms it before it
// closes or replaces its connection, so a socket shut down is always the one
// armed.
class request_watchdog
{
public:
    request_watchdog();
    ~request_watchdog();
    request_watchdog(const request_watchdog &) = delete;
    request_watchdog &operator=(const request_watchdog &) = delete;

    static constexpr int default_stall_ms = 10000;
    // libpq's shortest connect timeout.
    static constexpr int default_probe_timeout_s = 2;

    // How long a request may run before the server is asked, and how long
    // the server has to answer. Tests shorten them.
    void set_limits(int stall_ms, int probe_timeout_s);
    // A request begins on this socket of a server at host:port; the time
    // runs from now.
    void arm(int socket, const QByteArray &host, int port);
    // The worker is idle, or is about to close the socket.
    void disarm();
    // Whether the armed request's socket was shut down (until the next arm).
    bool fired() const;
    // From now on a request that has run for limit_ms is ended without
    // asking the server, the one running now included: the program is
    // closing, and what it still waited for has been put aside. Called
    // from any thread.
    void give_up_after(int limit_ms);
    // Asks the server now whether it still answers, instead of once the
    // stall time has run, for the request armed now. Called from any thread.
    void check_now();

private:
    void run();
    // Called with the mutex held.
    void shut_down_armed_socket();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool armed_ = false;
    bool fired_ = false;
    bool giving_up_ = false;
    unsigned long long generation_ = 0;
    int socket_ = -1;
    QByteArray host_;
    int port_ = 0;
    std::chrono::steady_clock::time_point armed_at_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::milliseconds give_up_limit_{0};
    std::chrono::milliseconds stall_{default_stall_ms};
    int probe_timeout_s_ = default_probe_timeout_s;
    std::thread thread_;
};
