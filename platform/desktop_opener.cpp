#include "desktop_opener.h"

#include "process_launcher.h"
#include "program_lookup.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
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
    const QPointer<DesktopOpener> self(this);
    const auto ended = [self, not_opened](int exit_code) {
        if (exit_code == 0)
            return;
        // Heard in the launcher's thread: said in this object's, if it and
        // the program are still there.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, not_opened] {
                    if (self)
                        not_opened();
                },
                Qt::QueuedConnection);
    };
    if (ProcessLauncher::instance().start_watched(opener, {path}, ended) == 0)
        not_opened();
}
