/*
 * Turns the kernel's list of ALSA devices into numbered microphones: the list is read, its capture
 * lines are parsed, and the result can be printed one device per line. A list that cannot be
 * opened gives no devices, just like one without capture lines.
 */
#include "capture_devices.h"

#include <QFile>
#include <QRegularExpression>

QList<capture_device> parse_alsa_pcm(const QString &pcm_text)
{
    // "00-01: ALC3246 Analog : ALC3246 Analog : playback 1 : capture 1"
    static const QRegularExpression line(QStringLiteral("^(\\d+)-(\\d+):\\s*([^:]*?)\\s*:"));
    QList<capture_device> devices;
    for (const QString &text : pcm_text.split(QLatin1Char('\n'))) {
        if (!text.contains(QStringLiteral("capture")))
            continue;
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        capture_device device;
        // Counts accepted lines only, so the numbers have no gaps and are unrelated to the card
        // number.
        device.number = devices.size() + 1;
        device.name = match.captured(3);
        // Going through toInt drops the leading zeros: "00-01" becomes plughw:0,1.
        device.alsa_name = QStringLiteral("plughw:%1,%2").arg(match.captured(1).toInt()).arg(match.captured(2).toInt());
        devices.append(device);
    }
    return devices;
}

QList<capture_device> system_capture_devices()
{
    QFile pcm(QStringLiteral("/proc/asound/pcm"));
    if (!pcm.open(QIODevice::ReadOnly))
        return {};
    return parse_alsa_pcm(QString::fromLocal8Bit(pcm.readAll()));
}

QString device_list_text(const QList<capture_device> &devices)
{
    QString text;
    for (const capture_device &device : devices)
        text += QStringLiteral("%1 Microphone (%2)\n").arg(device.number).arg(device.name);
    return text;
}
