// The recogniser's WAV reader: it takes whatever file it is pointed at.
#include "fuzz_support.h"
#include "wave_file.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir out;
    const QString in = fuzz_support::as_file(fuzz_support::bytes(data, size));
    resample_wave_16k(in, out.filePath(QStringLiteral("16k.wav")));
    return 0;
}
