#pragma once

#include "power_control.h"

// Counts power-off requests instead of turning the machine off.
class FakePowerControl : public PowerControl
{
public:
    bool power_off() override
    {
        ++requests;
        return accept;
    }

    int requests = 0;
    bool accept = true;
};
