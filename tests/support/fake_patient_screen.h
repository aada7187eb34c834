#pragma once

#include "patient_screen.h"

#include <QList>

// A second display in memory: records every request to switch it.
class FakePatientScreen : public PatientScreen
{
public:
    bool has_second_display() override { return connected; }
    bool set_enabled(bool on) override
    {
        requests.append(on);
        if (!connected || !accept)
            return false;
        enabled = on;
        return true;
    }

    bool connected = true;
    bool accept = true;
    bool enabled = false;
    QList<bool> requests;
};
