// The recogniser's line splitter, fed the input in pieces the input chooses.
#include "fuzz_support.h"
#include "line_splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LineSplitter splitter;
    size_t at = 0;
    while (at < size) {
        // The first byte of each piece sets its length.
        const size_t piece = qMin<size_t>(size - at - 1, size_t(data[at]) * 97);
        const auto lines = splitter.feed(fuzz_support::bytes(data + at + 1, piece));
        for (const QByteArray &line : lines) {
            if (line.size() > LineSplitter::max_line_bytes || line.contains('\n'))
                abort();
        }
        if (splitter.kept() > LineSplitter::max_line_bytes)
            abort();
        at += piece + 1;
    }
    return 0;
}
