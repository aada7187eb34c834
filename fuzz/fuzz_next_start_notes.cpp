// The notes a closing run keeps for the next start (said_at_next_start.txt in
// the data folder): whatever the file holds, no more notes than lines come
// out of it, and a note written after a spoilt line (a close cut off by a
// full disk) reads back whole, as it was kept.
#include "fuzz_support.h"
#include "next_start_notes.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_support::bytes(data, size);
    const QList<next_start_note> notes = next_start_notes::parse(bytes);
    if (notes.size() > bytes.count('\n') + 1) {
        std::fprintf(stderr, "fuzz_next_start_notes: %d notes from %d lines\n", notes.size(), bytes.count('\n') + 1);
        abort();
    }
    // The input's halves as the title and the text of a note kept after it.
    const int half = bytes.size() / 2;
    const next_start_note kept{QString::fromUtf8(bytes.left(half)), QString::fromUtf8(bytes.mid(half))};
    const QByteArray line = next_start_notes::line_of(kept);
    if (line.count('\n') != 1 || !line.endsWith('\n')) {
        std::fprintf(stderr, "fuzz_next_start_notes: a note takes more than one line\n");
        abort();
    }
    const QList<next_start_note> after = next_start_notes::parse(bytes + '\n' + line);
    if (after.isEmpty() || after.last().title != kept.title || after.last().text != kept.text) {
        std::fprintf(stderr, "fuzz_next_start_notes: the note after the input does not read back\n");
        abort();
    }
    return 0;
}
