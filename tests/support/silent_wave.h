#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes half a second of silence as a 16-bit mono 16 kHz WAV file: a
// recording for the speech recogniser to hear in place of a microphone.
inline bool write_silent_wave(const QString &path)
{
    const quint32 rate = 16000;
    const QByteArray samples(int(rate), '\0');
    QByteArray header("RIFF");
    const auto put32 = [&header](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header.append(char((v >> (8 * i)) & 0xff));
    };
    const auto put16 = [&header](quint16 v) { header.append(char(v & 0xff)).append(char(v >> 8)); };
    put32(36 + quint32(samples.size()));
    header.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    header.append("data");
    put32(quint32(samples.size()));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header + samples) == header.size() + samples.size();
}
