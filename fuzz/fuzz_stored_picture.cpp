// A picture and an icon as a row of the database gives them: the bytes of
// the row's parts joined in order, or of its icon column. Rows come from
// other stations, restored backups or anyone with the database account, so
// they are taken in as a picture from a drive is: only whole, and within
// the bound. Whatever the stored road takes must be what the outside road
// (the whole-picture check) takes, pixel for pixel; what it refuses, it
// refuses with a reason.
#include "fuzz_support.h"
#include "picture_integrity.h"
#include "picture_memory_fill.h"
#include "stored_picture.h"

#include <QImage>
#include <QString>

#include <cstdio>

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &line)
{
    std::fprintf(stderr, "fuzz_stored_picture: %s\n  %s\n", what, line.constData());
    abort();
}

// The stored road against the outside one: the same picture or a refusal.
void same_as_outside(bool taken, const QImage &picture, const QString &fault, const QByteArray &bytes,
                     qint64 pixel_limit, const char *road)
{
    QImage whole;
    QString whole_fault;
    const bool whole_taken = !bytes.isEmpty() && picture_integrity::decode_whole(bytes, &whole, &whole_fault, pixel_limit);
    if (taken != whole_taken)
        fail(taken ? "a stored row was taken that is no whole picture within the bound"
                   : "a whole picture within the bound was refused",
             QByteArray(road) + ": " + fault.toUtf8() + " / " + whole_fault.toUtf8());
    if (!taken) {
        if (!picture.isNull() || fault.isEmpty())
            fail("a refused row left a picture or no reason", road);
        return;
    }
    if (qint64(whole.width()) * whole.height() > pixel_limit)
        fail("the bound did not hold", road);
    // An icon larger than its box is fitted into it.
    const bool fitted = pixel_limit == stored_picture::icon_pixel_limit &&
                        (whole.width() > stored_picture::icon_side || whole.height() > stored_picture::icon_side);
    const QImage expected = fitted ? whole.scaled(stored_picture::icon_side, stored_picture::icon_side,
                                                  Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   : whole;
    if (picture_fill::pixels_digest(picture) != picture_fill::pixels_digest(expected))
        fail("the stored road made other pixels than the whole picture", road);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_support::bytes(data, size);
    QImage picture;
    QString fault;
    const bool taken = stored_picture::decode_picture(bytes, &picture, &fault);
    same_as_outside(taken, picture, fault, bytes, outside_picture_pixel_limit, "picture");
    QImage icon;
    QString icon_fault;
    const bool icon_taken = stored_picture::decode_icon(bytes, &icon, &icon_fault);
    same_as_outside(icon_taken, icon, icon_fault, bytes, stored_picture::icon_pixel_limit, "icon");
    if (icon_taken && (icon.width() > stored_picture::icon_side || icon.height() > stored_picture::icon_side))
        fail("an icon larger than its box", "icon");
    return 0;
}
