#pragma once

#include "pty_pair.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

// A light controller on the far side of a pseudo-terminal: the port thread
// opens port_path() like the USB-serial port, and this side collects every
// frame it receives and, unless told to stay silent, answers each one.
// The answering runs on a thread of its own, as prompt as the real
// controller: the port thread gives up on an answer after 50 ms, and a test
// thread busy elsewhere (or a loaded machine) must not make a healthy
// controller look silent. What was received reaches `frames` and `bytes`
// in the test's thread, from its event loop.
class FakeLightController
{
public:
    FakeLightController() : master(pty.master_fd())
    {
        if (!pty.ok())
            return;
        reader = std::thread([this] { read_and_answer(); });
    }
    ~FakeLightController()
    {
        stop_streaming();
        reading = false;
        if (reader.joinable())
            reader.join();
    }
    FakeLightController(const FakeLightController &) = delete;
    FakeLightController &operator=(const FakeLightController &) = delete;

    bool ok() const { return pty.ok(); }
    QString port_path() const { return pty.slave_path(); }

    // Frames in arrival order, each with its end byte; and all bytes.
    // Only the test's thread touches them.
    QList<QByteArray> frames;
    QByteArray bytes;
    std::atomic<bool> silent{false};

    // Sends bytes without pause until stopped, like a device gone mad.
    void start_streaming()
    {
        streaming = true;
        streamer = std::thread([this] {
            const QByteArray noise(64, 'x');
            while (streaming) {
                if (::write(master, noise.constData(), size_t(noise.size())) < 0)
                    usleep(1000);
                usleep(500);
            }
        });
    }
    void stop_streaming()
    {
        streaming = false;
        if (streamer.joinable())
            streamer.join();
    }

private:
    void read_and_answer()
    {
        const QByteArray answer("OK\0tail", 7);
        char chunk[512];
        while (reading) {
            pollfd watched{master, POLLIN, 0};
            if (::poll(&watched, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0)
                continue;
            for (ssize_t i = 0; i < n; ++i)
                if (uchar(chunk[i]) == 0xC0 && !silent && !streaming)
                    (void)!::write(master, answer.constData(), size_t(answer.size()));
            {
                std::lock_guard<std::mutex> lock(inbox_mutex);
                inbox.append(chunk, int(n));
            }
            QMetaObject::invokeMethod(&in_test_thread, [this] { take_inbox(); }, Qt::QueuedConnection);
        }
    }

    // Splits what arrived into frames exactly as it came, in the test's thread.
    void take_inbox()
    {
        QByteArray arrived;
        {
            std::lock_guard<std::mutex> lock(inbox_mutex);
            arrived.swap(inbox);
        }
        for (const char byte : arrived) {
            pending.append(byte);
            bytes.append(byte);
            if (uchar(byte) == 0xC0) {
                frames.append(pending);
                pending.clear();
            }
        }
    }

    PtyPair pty;
    const int master;
    QObject in_test_thread;
    QByteArray pending;
    std::mutex inbox_mutex;
    QByteArray inbox;
    std::atomic<bool> reading{true};
    std::atomic<bool> streaming{false};
    std::thread reader;
    std::thread streamer;
};
