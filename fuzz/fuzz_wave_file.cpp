// The recogniser's WAV reader: it takes whatever file it is pointed at. The
// bytes go in from memory, the same reading the file's bytes get once the
// file has passed as a regular one of bounded size.
#include "fuzz_support.h"
#include "wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray wave = resample_wave_16k(fuzz_support::bytes(data, size));
    // At 8 kHz and up, 16 kHz gives at most twice the samples given.
    if (!wave.isEmpty() && (!wave.startsWith("RIFF") || wave.size() > 44 + 2 * qint64(size)))
        abort();
    return 0;
}
