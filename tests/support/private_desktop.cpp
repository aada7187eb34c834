#include "private_desktop.h"

#include "helper_process.h"

#include <QFile>
#include <QStandardPaths>

PrivateDesktop::~PrivateDesktop()
{
    // The bus first: the accessibility bus it started ends with it, before
    // the display its clients were drawn on.
    stop_process(session_bus);
}

bool PrivateDesktop::start()
{
    if (!runtime.isValid()) {
        failure_reason = QStringLiteral("no folder for the session's runtime files");
        return false;
    }
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    if (!x_server.start({QSize(1600, 1000)})) {
        failure_reason = x_server.failure();
        return false;
    }
    qputenv("DISPLAY", x_server.display().toLatin1());
    return start_session_bus();
}

bool PrivateDesktop::start_session_bus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        failure_reason = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    // The daemon prints its address on its first line.
    session_bus.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    const QByteArray address = first_output_line(session_bus);
    if (address.isEmpty()) {
        failure_reason = QStringLiteral("the D-Bus session bus did not start");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    return true;
}
