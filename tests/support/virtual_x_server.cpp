/*
 * Runs Xvfb as a child process; the display number it prints both names the display and shows that
 * the server came up, so an empty first line counts as a failed start.
 */
#include "virtual_x_server.h"

#include "helper_process.h"

#include <QStandardPaths>

bool VirtualXServer::start(const QList<QSize> &screens)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        failure_reason = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // Xvfb writes the display number it took to descriptor 1.
    QStringList arguments{"-displayfd", "1", "-nolisten", "tcp"};
    // The list index is the X screen number; a first size of 1920 by 1080 gives -screen 0
    // 1920x1080x24.
    for (int i = 0; i < screens.size(); ++i) {
        const QSize size = screens.at(i);
        arguments << "-screen" << QString::number(i)
                  << QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height());
    }
    server.start(xvfb, arguments);
    const QByteArray number = first_output_line(server);
    if (number.isEmpty()) {
        failure_reason = QStringLiteral("the virtual X server did not start");
        stop();
        return false;
    }
    display_name = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

void VirtualXServer::stop()
{
    stop_process(server);
}
