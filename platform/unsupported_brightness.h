#pragma once

#include "monitor_brightness.h"

// No monitor control on this system: reads fail, nothing is changed.
class UnsupportedBrightness : public MonitorBrightness
{
public:
    bool is_supported() const override;
    std::optional<int> brightness() override;
    bool set_brightness(int value) override;
};
