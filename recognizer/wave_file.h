#pragma once

#include <QByteArray>
#include <QString>

// Recordings up to this size are taken: about seventeen minutes at 16 kHz.
constexpr qint64 max_wave_file_bytes = 32 * 1024 * 1024;
// Sample rates from telephone speech to studio recordings.
constexpr int min_wave_rate = 8000;
constexpr int max_wave_rate = 192000;

// A 16-bit PCM mono WAV file brought to the decoder's 16 kHz by linear
// interpolation, as a whole WAV file; empty when the bytes are no such WAV
// within the bounds above.
QByteArray resample_wave_16k(const QByteArray &wave);
// The same for a regular file of at most `byte_limit` bytes.
QByteArray resample_wave_file_16k(const QString &in_path, qint64 byte_limit = max_wave_file_bytes);
// ... written to a new file out_path (never over a name that exists);
// false when the file is no such WAV or out_path exists.
bool resample_wave_16k(const QString &in_path, const QString &out_path);
