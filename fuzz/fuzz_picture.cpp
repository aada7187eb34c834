// The whole-picture check and the bounded reader: every picture file from a
// drive, a file dialog or the atlas goes through them before it is decoded.
// The file is read under a byte bound the fuzzer can pass.
// A picture either of them takes in is decoded once more by a second decoder,
// this program started again with the allocator filling new memory with
// another byte; pixels that differ between the two were never filled from
// the file.
#include "bounded_picture_reader.h"
#include "fuzz_support.h"
#include "picture_integrity.h"
#include "picture_memory_fill.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QtEndian>

#include <cstdio>
#include <unistd.h>

namespace {

const char second_decoder_variable[] = "ORVANTA_FUZZ_SECOND_DECODER";

bool read_all(int fd, char *into, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size);
        if (got <= 0)
            return false;
        into += got;
        size -= size_t(got);
    }
    return true;
}

// Asks the second decoder for the digest of a picture it never filled.
constexpr quint32 ask_for_unfilled = 0xffffffffu;

// The second decoder's life: a picture (its length, then its bytes) in on
// standard input, its line out on standard output, until the input ends.
[[noreturn]] void serve_as_second_decoder()
{
    for (;;) {
        char length[4];
        if (!read_all(0, length, sizeof length))
            ::_exit(0);
        const quint32 size = qFromLittleEndian<quint32>(length);
        QByteArray bytes(size == ask_for_unfilled ? 0 : int(size), '\0');
        if (!read_all(0, bytes.data(), size_t(bytes.size())))
            ::_exit(0);
        const QByteArray line = (size == ask_for_unfilled ? picture_fill::pixels_digest(picture_fill::unfilled())
                                                          : picture_fill::decoded(bytes)) +
                                '\n';
        if (::write(1, line.constData(), size_t(line.size())) != line.size())
            ::_exit(1);
    }
}

QByteArray ask(QProcess *second, quint32 size, const QByteArray &bytes)
{
    char length[4];
    qToLittleEndian<quint32>(size, length);
    second->write(length, sizeof length);
    second->write(bytes);
    while (!second->canReadLine()) {
        if (!second->waitForReadyRead(60000)) {
            std::fprintf(stderr, "fuzz_picture: the second decoder did not answer\n");
            abort();
        }
    }
    return second->readLine().chopped(1);
}

// What the second decoder makes of the bytes; it is started on first use
// and lives as long as this program. It must first show that new memory
// holds another byte there than here, or every comparison would pass blind.
QByteArray decoded_by_second_decoder(const QByteArray &bytes)
{
    static QProcess *second = nullptr;
    if (!second) {
        second = new QProcess;
        QProcessEnvironment environment = picture_fill::filling(QProcessEnvironment::systemEnvironment(), 0xa5);
        environment.insert(QLatin1String(second_decoder_variable), QStringLiteral("1"));
        second->setProcessEnvironment(environment);
        second->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second->start(QCoreApplication::applicationFilePath(), QStringList());
        if (!second->waitForStarted(30000)) {
            std::fprintf(stderr, "fuzz_picture: the second decoder did not start\n");
            abort();
        }
        if (ask(second, ask_for_unfilled, QByteArray()) == picture_fill::pixels_digest(picture_fill::unfilled())) {
            std::fprintf(stderr, "fuzz_picture: the allocator's fill does not reach new pictures\n");
            abort();
        }
    }
    return ask(second, quint32(bytes.size()), bytes);
}

} // namespace

// This program's own decodes find new memory filled with another byte than
// the second decoder's (AddressSanitizer fills only 4 KB of a block unless
// told otherwise).
extern "C" const char *__asan_default_options()
{
    return "malloc_fill_byte=0:max_malloc_fill_size=2147483647";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(true);
    if (qEnvironmentVariableIsSet(second_decoder_variable))
        serve_as_second_decoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_support::bytes(data, size);
    picture_integrity::structure_fault(bytes);
    QImage bounded;
    const QByteArray line = picture_fill::decoded(bytes, &bounded);
    if (!bounded.isNull() && qint64(bounded.width()) * bounded.height() > outside_picture_pixel_limit)
        abort(); // the bound did not hold
    // From a file under a byte bound the fuzzer can pass: within it, the
    // picture its bytes make (its colours: an index past the colour table
    // may differ and still show the same); past it, none.
    const QImage from_file =
        read_outside_picture(fuzz_support::as_file(bytes), nullptr, fuzz_support::file_byte_bound);
    if (qint64(size) > fuzz_support::file_byte_bound
            ? !from_file.isNull()
            : picture_fill::pixels_digest(from_file) != picture_fill::pixels_digest(bounded))
        abort();
    if (picture_fill::accepted(line)) {
        const QByteArray second = decoded_by_second_decoder(bytes);
        if (second != line) {
            std::fprintf(stderr, "fuzz_picture: the pixels depend on what the memory held before\n  %s\n  %s\n",
                         line.constData(), second.constData());
            abort();
        }
    }
    return 0;
}
