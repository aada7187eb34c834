#include "system_power_off.h"

#include "process_launcher.h"
#include "program_lookup.h"

SystemPowerOff::SystemPowerOff(Lookup lookup)
    : lookup_(lookup ? std::move(lookup) : Lookup(&find_system_program))
{
}

QList<SystemPowerOff::Command> SystemPowerOff::commands()
{
    return {
        {QStringLiteral("systemctl"), {QStringLiteral("poweroff")}},
        {QStringLiteral("loginctl"), {QStringLiteral("poweroff")}},
        {QStringLiteral("shutdown"), {QStringLiteral("-h"), QStringLiteral("now")}},
    };
}

bool SystemPowerOff::power_off()
{
    // Each tool returns once the system has accepted the request; the
    // system then closes the programs, this one included, in order.
    for (const Command &command : commands()) {
        const QString program = lookup_(command.program);
        if (program.isEmpty())
            continue;
        if (ProcessLauncher::instance().run(program, command.arguments, timeout_ms) == 0)
            return true;
    }
    return false;
}
