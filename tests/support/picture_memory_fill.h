#pragma once

// Whether an outside picture's pixels all come from its file. A decoder that
// leaves a row unfilled hands out whatever the memory held before, which no
// test of the picture's size or success shows. Decoded once in a process whose
// allocator fills new memory with one byte and once with another, the two
// answers agree only when nothing of that memory reached the picture. The
// fill is set where each process starts: in AddressSanitizer's options
// (max_malloc_fill_size, as it fills only the first 4 KB of a block by
// default), or in glibc's MALLOC_PERTURB_ in a build without the sanitizer.
// ThreadSanitizer's allocator has no fill.

#include "bounded_picture_reader.h"
#include "picture_integrity.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QProcessEnvironment>
#include <QString>

namespace picture_fill {

#if defined(__SANITIZE_ADDRESS__)
#define ORVANTA_FILL_BY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTA_FILL_BY_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ORVANTA_FILL_NONE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVANTA_FILL_NONE 1
#endif
#endif

// Why this build cannot fill new memory; empty when it can.
inline QString unavailable()
{
#ifdef ORVANTA_FILL_NONE
    return QStringLiteral("ThreadSanitizer's allocator does not fill new memory");
#else
    return QString();
#endif
}

// The environment of a process whose allocator fills every new block with
// `byte`; the rest of `environment` is kept.
inline QProcessEnvironment filling(QProcessEnvironment environment, uchar byte)
{
#ifdef ORVANTA_FILL_BY_ASAN
    QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!options.isEmpty())
        options += QLatin1Char(':');
    options += QStringLiteral("malloc_fill_byte=%1:max_malloc_fill_size=%2").arg(byte).arg(0x7fffffff);
    environment.insert(QStringLiteral("ASAN_OPTIONS"), options);
#else
    // glibc fills new blocks with the complement of the byte it is given,
    // and 0 turns the fill off: 0xff cannot be asked of it.
    environment.insert(QStringLiteral("MALLOC_PERTURB_"), QString::number(uchar(~byte)));
#endif
    return environment;
}

// A picture made and never filled: what it shows is the allocator's fill.
inline QImage unfilled()
{
    return QImage(64, 64, QImage::Format_ARGB32);
}

// The picture's size and a digest of its pixels as 32-bit colours, so that
// the unused bits of a row's last byte and the padding of rows never count.
inline QByteArray pixels_digest(const QImage &picture)
{
    if (picture.isNull())
        return QByteArrayLiteral("null");
    const QImage colours = picture.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < colours.height(); ++y)
        hash.addData(reinterpret_cast<const char *>(colours.constScanLine(y)), colours.width() * 4);
    return QByteArray::number(colours.width()) + 'x' + QByteArray::number(colours.height()) + ' ' +
           hash.result().toHex();
}

// What both roads an outside picture takes in make of the bytes: the
// digest of the picture, or the reason it is refused. One line. The
// bounded reader's picture is left in `outside` when asked for.
inline QByteArray decoded(const QByteArray &bytes, QImage *outside = nullptr)
{
    QImage whole;
    QString fault;
    const QByteArray checked = picture_integrity::decode_whole(bytes, &whole, &fault)
                                   ? pixels_digest(whole)
                                   : QByteArrayLiteral("refused: ") + fault.toUtf8();
    QString reason;
    const QImage read = read_outside_picture_data(bytes, &reason);
    if (outside)
        *outside = read;
    return "decode_whole " + checked + "; read_outside_picture_data " +
           (read.isNull() ? QByteArrayLiteral("refused: ") + reason.toUtf8() : pixels_digest(read));
}

// Whether either road took the picture in.
inline bool accepted(const QByteArray &line)
{
    return !line.startsWith("decode_whole refused") || !line.contains("read_outside_picture_data refused");
}

} // namespace picture_fill
