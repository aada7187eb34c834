/*
 * Holds the constructor and destructor shared by the volume watchers.
 */
#include "volume_watcher.h"

VolumeWatcher::VolumeWatcher(QObject *parent)
    : QObject(parent)
{
}

VolumeWatcher::~VolumeWatcher() = default;
