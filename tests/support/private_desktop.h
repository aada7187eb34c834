#pragma once

#include "virtual_x_server.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A virtual X server and a D-Bus session bus of the test's own, for tests
// that need the real desktop plumbing (the xcb platform, the accessibility
// bus). start() puts DISPLAY, DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR
// into the environment before the application object exists; the programs
// end with the object. Needs only a core application while starting.
class PrivateDesktop
{
public:
    PrivateDesktop() = default;
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop &) = delete;
    PrivateDesktop &operator=(const PrivateDesktop &) = delete;

    // False, with the reason in failure(), when a program is missing or did
    // not come up.
    bool start();
    QString failure() const { return failure_reason; }

private:
    bool start_session_bus();

    QTemporaryDir runtime;
    VirtualXServer x_server;
    QProcess session_bus;
    QString failure_reason;
};
