// The enrolment client's frame decoder: what the central server sends.
#include "frame_codec.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FrameDecoder decoder;
    size_t at = 0;
    while (at < size) {
        // The byte at the current position sets the piece length, capped by what is left: 2 asks
        // for 26 bytes, and 0 feeds an empty piece.
        const size_t piece = qMin<size_t>(size - at - 1, size_t(data[at]) * 13);
        decoder.feed(fuzz_support::bytes(data + at + 1, piece));
        while (const auto message = decoder.next()) {
            if (message->text.size() >= FrameDecoder::max_frame_length)
                abort();
            message->decoded_text();
        }
        // The extra 1 skips the length byte, so the loop advances even after an empty piece.
        at += piece + 1;
    }
    return 0;
}
