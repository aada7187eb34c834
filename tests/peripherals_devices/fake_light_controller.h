#pragma once

#include "connection_check.h"
#include "pty_pair.h"

#include <QByteArray>
#include <QList>
#include <QSocketNotifier>
#include <QString>

#include <atomic>
#include <thread>
#include <unistd.h>

// A light controller on the far side of a pseudo-terminal: the port thread
// opens port_path() like the USB-serial port, and this side collects every
// frame it receives and, unless told to stay silent, answers each one.
// It lives in the test's thread; its reading runs from the event loop.
class FakeLightController
{
public:
    FakeLightController() : master(pty.master_fd())
    {
        if (!pty.ok())
            return;
        notifier = new QSocketNotifier(master, QSocketNotifier::Read);
        check_connected(QObject::connect(notifier, &QSocketNotifier::activated, [this] { receive(); }), Q_FUNC_INFO);
    }
    ~FakeLightController()
    {
        stop_streaming();
        delete notifier;
    }
    FakeLightController(const FakeLightController &) = delete;
    FakeLightController &operator=(const FakeLightController &) = delete;

    bool ok() const { return pty.ok(); }
    QString port_path() const { return pty.slave_path(); }

    // Frames in arrival order, each with its end byte; and all bytes.
    QList<QByteArray> frames;
    QByteArray bytes;
    bool silent = false;
    QByteArray answer = QByteArray("OK\0tail", 7);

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
    void receive()
    {
        char chunk[512];
        for (;;) {
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i) {
                pending.append(chunk[i]);
                bytes.append(chunk[i]);
                if (uchar(chunk[i]) == 0xC0) {
                    frames.append(pending);
                    pending.clear();
                    if (!silent && !streaming)
                        (void)!::write(master, answer.constData(), size_t(answer.size()));
                }
            }
        }
    }

    PtyPair pty;
    const int master;
    QByteArray pending;
    QSocketNotifier *notifier = nullptr;
    std::atomic<bool> streaming{false};
    std::thread streamer;
};
