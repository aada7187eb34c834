/*
 * Runs one thread that sleeps until the armed request's deadline, then pings the server and shuts
 * the socket down if no answer comes. The public calls only change fields under one mutex, and the
 * thread rereads them on each turn of its loop. A generation counter, raised whenever a request is
 * armed or ends, tells the thread that the request it asked about is over.
 */
#include "database_watchdog.h"

#include <libpq-fe.h>
#include <sys/socket.h>

#include <algorithm>

// thread_ is the last member declared, so the mutex and flags exist before run() uses them.
request_watchdog::request_watchdog() : thread_([this] { run(); }) {}

request_watchdog::~request_watchdog()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void request_watchdog::set_limits(int stall_ms, int probe_timeout_s)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stall_ = std::chrono::milliseconds(stall_ms > 0 ? stall_ms : 1);
    probe_timeout_s_ = probe_timeout_s < 2 ? 2 : probe_timeout_s;
}

void request_watchdog::arm(int socket, const QByteArray &host, int port)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A negative socket leaves the watchdog disarmed.
        armed_ = socket >= 0;
        fired_ = false;
        ++generation_;
        socket_ = socket;
        host_ = host;
        port_ = port;
        armed_at_ = std::chrono::steady_clock::now();
        deadline_ = armed_at_ + (giving_up_ ? give_up_limit_ : stall_);
    }
    wake_.notify_all();
}

void request_watchdog::disarm()
{
    // No wake is needed: the thread finds armed_ false at the old deadline and goes back to
    // waiting.
    std::lock_guard<std::mutex> lock(mutex_);
    if (armed_) {
        armed_ = false;
        ++generation_;
    }
}

bool request_watchdog::fired() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
}

void request_watchdog::give_up_after(int limit_ms)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        giving_up_ = true;
        give_up_limit_ = std::chrono::milliseconds(limit_ms > 0 ? limit_ms : 0);
        // The limit counts from arming and can only shorten the wait: armed 3000 ms ago with a
        // limit of 5000, the request has at most 2000 ms left.
        if (armed_)
            deadline_ = std::min(deadline_, armed_at_ + give_up_limit_);
    }
    wake_.notify_all();
}

void request_watchdog::check_now()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!armed_)
            return;
        deadline_ = std::min(deadline_, std::chrono::steady_clock::now());
    }
    wake_.notify_all();
}

void request_watchdog::shut_down_armed_socket()
{
    ::shutdown(socket_, SHUT_RDWR);
    // The mutex is still held here, so the worker cannot get through disarm() and close the socket
    // in between.
    fired_ = true;
    armed_ = false;
    ++generation_;
}

void request_watchdog::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping_)
            return;
        if (!armed_) {
            wake_.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < deadline_) {
            wake_.wait_until(lock, deadline_);
            continue;
        }
        if (giving_up_) {
            shut_down_armed_socket();
            continue;
        }
        // The request has run for the stall time: is the server still there?
        const unsigned long long asked = generation_;
        const QByteArray host = host_;
        const QByteArray port = QByteArray::number(port_);
        const QByteArray timeout = QByteArray::number(probe_timeout_s_);
        // The ping may block for seconds; unlocked, it does not hold up arm() or disarm().
        lock.unlock();
        // No name, password or database is needed to learn whether the
        // server accepts connections.
        const char *const keywords[] = {"host", "port", "connect_timeout", nullptr};
        const char *const values[] = {host.isEmpty() ? nullptr : host.constData(), port.constData(),
                                      timeout.constData(), nullptr};
        const PGPing answer = PQpingParams(keywords, values, 0);
        lock.lock();
        if (!armed_ || generation_ != asked)
            continue; // the request ended meanwhile
        // giving_up_ may have been set during the ping. A server that answers but rejects
        // connections counts as alive.
        if (answer == PQPING_NO_RESPONSE || giving_up_) {
            shut_down_armed_socket();
        } else {
            // Busy, not hung: asked again after another stall time.
            deadline_ = std::chrono::steady_clock::now() + stall_;
        }
    }
}
