#pragma once

#include <QByteArray>
#include <QString>

// A 16-bit PCM mono WAV file brought to the decoder's 16 kHz by linear
// interpolation; false when the file is no such WAV.
bool resample_wave_16k(const QString &in_path, const QString &out_path);
