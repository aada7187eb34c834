// The list of microphones the recogniser writes into the data folder
// (ad.txt): whatever the file holds, the menu gets entries of a device
// number the recogniser takes (0 to 99), the default one first, and the
// same from the bytes as from the file they are read from.
#include "fuzz_support.h"
#include "microphone_list.h"

#include <QString>

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_support::bytes(data, size);
    const QVector<microphone_entry> entries = parse_microphone_list(bytes);
    for (int k = 0; k < entries.size(); ++k) {
        const microphone_entry &entry = entries.at(k);
        if (entry.number < 0 || entry.number > 99 || (k == 0 && entry.number != 0)) {
            std::fprintf(stderr, "fuzz_microphone_list: entry %d has number %d\n", k, entry.number);
            abort();
        }
    }
    const QVector<microphone_entry> from_file = read_microphone_list(fuzz_support::as_file(bytes));
    const bool same = from_file.size() == entries.size() &&
                      std::equal(entries.cbegin(), entries.cend(), from_file.cbegin(),
                                 [](const microphone_entry &a, const microphone_entry &b) {
                                     return a.text == b.text && a.number == b.number;
                                 });
    if (qint64(size) <= microphone_list_byte_limit && !same)
        abort();
    return 0;
}
