#include "wave_file.h"

#include "private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace {

QByteArray wave_header(int samples, int rate)
{
    QByteArray h;
    const auto u32 = [&h](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        h.append(b, 4);
    };
    const auto u16 = [&h](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        h.append(b, 2);
    };
    h.append("RIFF");
    u32(quint32(36 + samples * 2));
    h.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(rate));
    u32(quint32(rate * 2));
    u16(2);
    u16(16);
    h.append("data");
    u32(quint32(samples * 2));
    return h;
}

// A microphone never gives exact digital silence, which synthesisers and
// gated recorders write into pauses and stop closures: its log energy lies
// far below anything the acoustic model heard, and the decoder then takes the
// speech around it for silence. A faint low-pitched hiss at about -60 dBFS,
// the same for every run, stands in for the room.
void add_noise_floor(QByteArray &pcm, int first_sample, int count)
{
    constexpr double level = 30.0;  // RMS in 16-bit steps
    constexpr double smoothing = 0.9;
    quint32 state = 0x2545F491u;
    const auto white = [&state] {
        // Sum of uniform draws: near enough to a normal distribution.
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            state = state * 1664525u + 1013904223u;
            sum += (state >> 8) / double(1u << 24) - 0.5;
        }
        return sum * std::sqrt(3.0);
    };
    // The one-pole filter's output has this RMS for unit input.
    const double gain = level * std::sqrt(1 - smoothing * smoothing);
    double hiss = 0;
    for (int i = 0; i < count; ++i) {
        hiss = smoothing * hiss + white();
        char *at = pcm.data() + 2 * (first_sample + i);
        const double sample = qFromLittleEndian<qint16>(at) + gain * hiss;
        qToLittleEndian(qint16(qBound(-32768.0, std::round(sample), 32767.0)), at);
    }
}

} // namespace

QByteArray resample_wave_16k(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return QByteArray();
    // Every size is the file's word, read as an unsigned 32-bit number and
    // held against what is really there in 64 bits, so that no sum wraps.
    const qint64 total = bytes.size();
    int rate = 0;
    int channels = 0;
    int bits = 0;
    QByteArray data;
    for (qint64 pos = 12; pos + 8 <= total;) {
        const QByteArray id = bytes.mid(int(pos), 4);
        const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qint64 body = pos + 8;
        const qint64 present = total - body;
        if (id == "data") {
            // A recorder that streams leaves the length open (or too long):
            // the samples that are there are taken.
            data = bytes.mid(int(body), int(qMin(size, present)));
        } else if (size > present) {
            break;
        } else if (id == "fmt ") {
            if (size < 16)
                return QByteArray();
            channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            const quint32 given_rate = qFromLittleEndian<quint32>(bytes.constData() + body + 4);
            rate = given_rate >= quint32(min_wave_rate) && given_rate <= quint32(max_wave_rate) ? int(given_rate) : 0;
            bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
        }
        pos = body + size + (size & 1);
    }
    const int count = data.size() / 2;
    if (channels != 1 || bits != 16 || rate == 0 || count == 0)
        return QByteArray();
    std::vector<qint16> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[std::size_t(i)] = qFromLittleEndian<qint16>(data.constData() + 2 * i);
    if (rate > 16000) {
        // What lies above the new rate's half would fold back onto the
        // speech band: a windowed-sinc low pass takes it away first.
        const double cutoff = 7600.0 / rate;
        const int taps = 31;
        const int half = taps / 2;
        std::vector<double> kernel(taps);
        double sum = 0;
        for (int k = 0; k < taps; ++k) {
            const double n = k - half;
            const double sinc = n == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * n) / (M_PI * n);
            kernel[std::size_t(k)] = sinc * (0.54 - 0.46 * std::cos(2 * M_PI * k / (taps - 1)));
            sum += kernel[std::size_t(k)];
        }
        std::vector<qint16> filtered(samples.size());
        for (int i = 0; i < count; ++i) {
            double acc = 0;
            for (int k = 0; k < taps; ++k) {
                const int j = i + k - half;
                if (j >= 0 && j < count)
                    acc += kernel[std::size_t(k)] * samples[std::size_t(j)];
            }
            filtered[std::size_t(i)] = qint16(qBound(-32768.0, acc / sum, 32767.0));
        }
        samples.swap(filtered);
    }
    const double ratio = double(rate) / 16000.0;
    // The rate's bounds hold this to twice the samples given at most.
    const int out_count = int(qint64(count) * 16000 / rate);
    // No padding of digital silence: a stretch of exact zeros throws the
    // decoder's level tracking off and costs recognitions.
    const int pad = 0;
    QByteArray out(2 * (out_count + 2 * pad), '\0');
    for (int i = 0; i < out_count; ++i) {
        const double x = i * ratio;
        const int j = qMin(int(x), count - 1);
        const double f = x - j;
        const int a = samples[std::size_t(j)];
        const int b = samples[std::size_t(qMin(j + 1, count - 1))];
        qToLittleEndian(qint16(a + (b - a) * f), out.data() + 2 * (pad + i));
    }
    add_noise_floor(out, pad, out_count);
    return wave_header(out_count + 2 * pad, 16000) + out;
}

QByteArray resample_wave_file_16k(const QString &in_path, qint64 byte_limit)
{
    // Only a regular file: a pipe or a device named .wav would hold the
    // recogniser, or give without end.
    const QFileInfo info(in_path);
    if (!info.isFile() || info.size() > byte_limit)
        return QByteArray();
    QFile in(in_path);
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    // A file grown since its size was looked at is refused all the same.
    const QByteArray wave = in.read(byte_limit + 1);
    if (wave.size() > byte_limit)
        return QByteArray();
    return resample_wave_16k(wave);
}

bool resample_wave_16k(const QString &in_path, const QString &out_path)
{
    const QByteArray wave = resample_wave_file_16k(in_path);
    if (wave.isEmpty())
        return false;
    // Into the recogniser's own folder: a name that exists is no one's to
    // overwrite.
    return private_files::write_new_file(out_path, wave);
}
