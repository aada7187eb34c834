#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (logout, shutdown, a service manager) as a close like any other:
// the signal handler only writes a byte into a socket pair, and the notifier
// on its other end raises received() in the GUI thread, where the ordinary
// close runs. One object per process; the default action comes back when it
// goes.
class TerminationSignal : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

    // False when the handler could not be installed (the default action
    // stays: the program ends at once).
    bool installed() const { return notifier != nullptr; }

signals:
    void received();

private:
    void take_signal();

    QSocketNotifier *notifier = nullptr;
};
