// The recogniser's WAV reader: it takes whatever file it is pointed at. The
// input is read as a file under a bound the fuzzer can pass, and from memory
// past it; each input is resampled once, as the filter is what costs.
#include "fuzz_support.h"
#include "wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_support::bytes(data, size);
    const bool past_bound = qint64(size) > fuzz_support::file_byte_bound;
    const QByteArray from_file =
        resample_wave_file_16k(fuzz_support::as_file(bytes), fuzz_support::file_byte_bound);
    if (past_bound && !from_file.isEmpty())
        abort(); // the bound did not hold
    const QByteArray wave = from_file.isEmpty() ? resample_wave_16k(bytes) : from_file;
    if (!past_bound && from_file.isEmpty() && !wave.isEmpty())
        abort(); // a file within the bound was refused
    // At 8 kHz and up, 16 kHz gives at most twice the samples given.
    if (!wave.isEmpty() && (!wave.startsWith("RIFF") || wave.size() > 44 + 2 * qint64(size)))
        abort();
    return 0;
}
