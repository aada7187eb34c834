// The whole-picture check and the bounded reader: every picture file from a
// drive, a file dialog or the atlas goes through them before it is decoded.
#include "bounded_picture_reader.h"
#include "fuzz_support.h"
#include "picture_integrity.h"

#include <QImage>
#include <QString>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_support::bytes(data, size);
    QString reason;
    picture_integrity::structure_fault(bytes);
    QImage whole;
    picture_integrity::decode_whole(bytes, &whole, &reason);
    const QImage bounded = read_outside_picture_data(bytes, &reason);
    if (!bounded.isNull() && qint64(bounded.width()) * bounded.height() > outside_picture_pixel_limit)
        abort(); // the bound did not hold
    return 0;
}
