#pragma once

#include <QString>
#include <QStringList>

// The system's audio capture devices, as the main window reads them: one
// line each, "<number> Microphone (<name>)", numbered from 1 (0 is the
// system's default input).
struct capture_device
{
    int number = 0;
    QString name;
    // What the speech decoder opens, for example plughw:1,0.
    QString alsa_name;
};

// From the text of /proc/asound/pcm.
QList<capture_device> parse_alsa_pcm(const QString &pcm_text);
QList<capture_device> system_capture_devices();
QString device_list_text(const QList<capture_device> &devices);
