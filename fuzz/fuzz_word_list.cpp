// The phrase lists the workstation writes into the data folder for the
// recogniser (model/words.txt, model/phrases.txt): whatever a file holds,
// every word the recogniser takes from it began at a quote of its own, and
// words written in the list's form (["word", ...], with \" and \\ escapes)
// read back as they were written.
#include "command_grammar.h"
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The list's form as its header states it.
QString written_list(const QStringList &words)
{
    QStringList items;
    for (QString word : words) {
        word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        word.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        items << QLatin1Char('"') + word + QLatin1Char('"');
    }
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz_support::bytes(data, size));
    const QStringList words = parse_word_list(text);
    if (words.size() > text.count(QLatin1Char('"'))) {
        std::fprintf(stderr, "fuzz_word_list: %d words from %d quotes\n", words.size(), text.count(QLatin1Char('"')));
        abort();
    }
    // The input's parts between NUL characters as the words of a list.
    const QStringList written = text.split(QChar(0));
    if (parse_word_list(written_list(written)) != written) {
        std::fprintf(stderr, "fuzz_word_list: a written list does not read back\n");
        abort();
    }
    return 0;
}
