#pragma once

#include <QObject>

class QSocketNotifier;

// Watches the read end of a pipe whose write end only the starter holds. When
// the starter ends, in any way (closed, killed, crashed), the system closes
// the write end and the pipe reads as ended: the relay then ends too, so it
// never keeps the port with a token no later start knows.
class StarterWatch : public QObject
{
    Q_OBJECT

public:
    // The environment variable naming the inherited descriptor.
    static constexpr const char *variable = "SENDRIK_LIFELINE_FD";

    // fd < 0: nothing to watch (started by hand), the relay runs until ended.
    explicit StarterWatch(int fd, QObject *parent = nullptr);
    ~StarterWatch() override;

    // The descriptor named by the environment, or -1 when none or malformed.
    static int descriptor_from_environment();

    bool watching() const { return fd_ >= 0; }

signals:
    void starter_gone();

private:
    void on_readable();

    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};
