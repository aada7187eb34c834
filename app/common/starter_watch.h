#pragma once

#include <QObject>

class QSocketNotifier;

// Watches the read end of a pipe whose write end only the starter holds (see
// Lifeline). When the starter ends, in any way (closed, killed, crashed), the
// system closes the write end and the pipe reads as ended: the companion
// program then ends too, so none outlives the workstation that started it
// (a mail relay keeping its port with a token no later start knows, a
// recogniser fighting the next run's for the voice connection).
class StarterWatch : public QObject
{
    Q_OBJECT

public:
    // fd < 0: nothing to watch (started by hand), the relay runs until ended.
    explicit StarterWatch(int fd, QObject *parent = nullptr);
    ~StarterWatch() override;

    // The descriptor named by the environment variable, or -1 when none or
    // malformed.
    static int descriptor_from_environment(const char *variable);

    bool watching() const { return fd_ >= 0; }

signals:
    void starter_gone();

private:
    void on_readable();

    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};
