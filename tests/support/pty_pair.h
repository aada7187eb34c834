#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal standing in for a serial device: the code under test
// opens slave_path() like a port, the test reads what it wrote from the
// master side. The slave end stays open here so the master never sees the
// line hang up between the test's steps.
class PtyPair
{
public:
    PtyPair()
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            master = slave = -1;
            return;
        }
        path = QString::fromLocal8Bit(name);
        termios raw{};
        if (tcgetattr(slave, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(slave, TCSANOW, &raw);
        }
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return master >= 0; }
    QString slave_path() const { return path; }
    // The master side, non-blocking, for a fake device that answers.
    int master_fd() const { return master; }

    // Everything the master has received so far, without waiting.
    QByteArray read_available()
    {
        QByteArray all;
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, int(n));
        }
        return all;
    }

private:
    int master = -1;
    int slave = -1;
    QString path;
};
