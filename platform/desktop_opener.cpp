#include "desktop_opener.h"

#include "program_lookup.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

DesktopOpener::DesktopOpener(QObject *parent) : QObject(parent) {}

void DesktopOpener::open(const QString &path, std::function<void()> not_opened)
{
    const QString opener = find_system_program(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Without xdg-open Qt may still know another launcher (a portal);
        // it answers at once whether it found one.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            not_opened();
        return;
    }
    // Its exit code tells whether a program took the file; on a desktop
    // without one of its own it waits for the program it started, so it is
    // watched, not waited for. Its own words stay on the terminal.
    auto *process = new QProcess(this);
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [process, not_opened](int code, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || code != 0)
                    not_opened();
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this, [process, not_opened](QProcess::ProcessError error) {
        // Only a failed start ends without finished().
        if (error != QProcess::FailedToStart)
            return;
        not_opened();
        process->deleteLater();
    });
    process->start();
}
