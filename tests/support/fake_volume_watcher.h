#pragma once

#include "volume_watcher.h"

// A volume watcher that tests drive by hand.
class FakeVolumeWatcher : public VolumeWatcher
{
public:
    void start() override { started = true; }
    void stop() override { started = false; }

    void simulate_mount(const QString &path) { emit volume_mounted(path); }
    void simulate_removal(const QString &path) { emit volume_removed(path); }

    bool started = false;
};
