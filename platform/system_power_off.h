#pragma once

#include "power_control.h"

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

// Orderly power-off through the system's own tools, tried in turn until one
// accepts: "systemctl poweroff", "loginctl poweroff", "shutdown -h now".
// Run by the process launcher with argument lists; never with a forcing or
// inhibitor-ignoring option.
class SystemPowerOff : public PowerControl
{
public:
    struct Command
    {
        QString program;   // a name looked up in the system's program folders
        QStringList arguments;
    };

    // lookup: finds a program's full path (empty when missing); the system
    // program folders by default.
    using Lookup = std::function<QString(const QString &)>;
    explicit SystemPowerOff(Lookup lookup = Lookup());

    bool power_off() override;

    // The commands in the order they are tried.
    static QList<Command> commands();

    static constexpr int timeout_ms = 10000;

private:
    Lookup lookup_;
};
