// The voice port's message reader: the recogniser's stream, cut into reads
// as the input chooses.
#include "fuzz_support.h"
#include "voice_message_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VoiceMessageReader reader;
    size_t at = 0;
    while (at < size) {
        const size_t piece = qMin<size_t>(size - at - 1, size_t(data[at]) * 17);
        reader.append(fuzz_support::bytes(data + at + 1, piece));
        QByteArray object;
        while (reader.next(&object)) {
            if (object.size() > VoiceMessageReader::max_message_bytes)
                abort();
            VoiceMessageReader::command_text(object);
        }
        at += piece + 1;
    }
    return 0;
}
