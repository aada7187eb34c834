#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Hands a file to the desktop's program for its kind (xdg-open) and says
// when none took it. Qt's own opener counts a started xdg-open as success,
// though xdg-open may then find no program for the file and say so only on
// the terminal: the user would see nothing happen.
class DesktopOpener : public QObject
{
    Q_OBJECT

public:
    explicit DesktopOpener(QObject *parent = nullptr);

    // not_opened runs once, in the GUI thread, when no program could
    // be started for the file (at once, or when xdg-open has answered); never
    // after this object is gone.
    void open(const QString &path, std::function<void()> not_opened);
};
