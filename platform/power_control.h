#pragma once

// Turns the computer off in an orderly way: the system closes the programs
// and their files as at a normal shut-down; nothing is forced. Callers save
// their own work first.
class PowerControl
{
public:
    virtual ~PowerControl() = default;

    // Asks the system to power off. False when no way was accepted.
    virtual bool power_off() = 0;
};
