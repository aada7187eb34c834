#include "private_desktop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

PrivateDesktop::~PrivateDesktop()
{
    // The bus first: the accessibility bus it started ends with it, before
    // the display its clients were drawn on.
    stop(session_bus);
    stop(x_server);
}

bool PrivateDesktop::start()
{
    if (!runtime.isValid()) {
        failure_reason = QStringLiteral("no folder for the session's runtime files");
        return false;
    }
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    return start_x_server() && start_session_bus();
}

bool PrivateDesktop::start_x_server()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        failure_reason = QStringLiteral("Xvfb is not installed");
        return false;
    }
    x_server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
    const QByteArray number = first_line(x_server, 15000);
    if (number.isEmpty()) {
        failure_reason = QStringLiteral("the virtual X server did not start");
        return false;
    }
    qputenv("DISPLAY", ":" + number);
    return true;
}

bool PrivateDesktop::start_session_bus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        failure_reason = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    session_bus.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    const QByteArray address = first_line(session_bus, 15000);
    if (address.isEmpty()) {
        failure_reason = QStringLiteral("the D-Bus session bus did not start");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    return true;
}

QByteArray PrivateDesktop::first_line(QProcess &process, int timeout_ms)
{
    if (!process.waitForStarted(5000))
        return QByteArray();
    QByteArray output;
    const QDeadlineTimer deadline(timeout_ms);
    while (!output.contains('\n') && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        output += process.readAllStandardOutput();
    }
    return output.contains('\n') ? output.left(output.indexOf('\n')).trimmed() : QByteArray();
}

void PrivateDesktop::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
