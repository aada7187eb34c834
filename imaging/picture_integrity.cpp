#include "picture_integrity.h"

#include "bounded_picture_reader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace picture_integrity {
namespace {

QString cut_off()
{
    return QCoreApplication::translate("picture_integrity", "файл изображения обрезан: в нём нет окончания снимка");
}

QString damaged()
{
    return QCoreApplication::translate("picture_integrity", "данные изображения повреждены и не читаются");
}

QString unsupported()
{
    return QCoreApplication::translate("picture_integrity",
                                       "файл не является изображением в формате JPEG, PNG или BMP");
}

uchar at(const QByteArray &data, int pos)
{
    return uchar(data.at(pos));
}

bool is_jpeg(const QByteArray &data)
{
    return data.size() >= 3 && at(data, 0) == 0xff && at(data, 1) == 0xd8 && at(data, 2) == 0xff;
}

bool is_png(const QByteArray &data)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    return data.startsWith(QByteArray::fromRawData(signature, 8));
}

// Markers without a length: the restart markers and TEM.
bool standalone_marker(uchar marker)
{
    return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

// Walks the segments from SOI to EOI. The entropy-coded data after each scan
// header is skipped up to the next marker (0xFF 0x00 is a stuffed byte, the
// restart markers belong to the scan); a file that ends before EOI lost its
// end. An embedded thumbnail's own EOI lies inside an APP segment, which is
// skipped by its length, so it cannot pass for the picture's end.
bool jpeg_whole(const QByteArray &data)
{
    const int size = data.size();
    int pos = 2;
    while (pos < size) {
        if (at(data, pos) != 0xff)
            return false;
        while (pos < size && at(data, pos) == 0xff)
            ++pos;
        if (pos >= size)
            return false;
        const uchar marker = at(data, pos++);
        if (marker == 0xd9)
            return true;
        if (standalone_marker(marker))
            continue;
        if (pos + 2 > size)
            return false;
        const int length = (at(data, pos) << 8) | at(data, pos + 1);
        if (length < 2 || pos + length > size)
            return false;
        pos += length;
        if (marker != 0xda)
            continue;
        for (;;) {
            if (pos + 1 >= size)
                return false;
            if (at(data, pos) != 0xff) {
                ++pos;
                continue;
            }
            const uchar next = at(data, pos + 1);
            if (next == 0x00 || standalone_marker(next)) {
                pos += 2;
                continue;
            }
            if (next == 0xff) {
                ++pos;
                continue;
            }
            break; // the next segment's marker
        }
    }
    return false;
}

// Walks the chunks (length, type, data, CRC) to IEND.
bool png_whole(const QByteArray &data)
{
    const qint64 size = data.size();
    qint64 pos = 8;
    while (pos + 12 <= size) {
        const quint32 length = (quint32(at(data, int(pos))) << 24) | (quint32(at(data, int(pos) + 1)) << 16) |
                               (quint32(at(data, int(pos) + 2)) << 8) | quint32(at(data, int(pos) + 3));
        const QByteArray type = data.mid(int(pos) + 4, 4);
        const qint64 end = pos + 12 + qint64(length);
        if (end > size)
            return false;
        if (type == "IEND")
            return true;
        pos = end;
    }
    return false;
}


bool is_bmp(const QByteArray &data)
{
    return data.startsWith("BM");
}

quint32 u32le(const QByteArray &data, int pos)
{
    return quint32(at(data, pos)) | (quint32(at(data, pos + 1)) << 8) | (quint32(at(data, pos + 2)) << 16) |
           (quint32(at(data, pos + 3)) << 24);
}

quint16 u16le(const QByteArray &data, int pos)
{
    return quint16(at(data, pos) | (at(data, pos + 1) << 8));
}

// The largest side a BMP may claim; the pixel bound of the bounded reader
// judges the area later, this only keeps the row arithmetic small.
constexpr qint64 bmp_side_limit = 1 << 16;

enum bmp_compression : quint32 { bmp_rgb = 0, bmp_rle8 = 1, bmp_rle4 = 2, bmp_bitfields = 3 };

enum class rle_walk { whole, cut, gap };

// Walks run-length coded pixels to their end-of-picture code, following
// where each code puts its pixels. Qt's decoder leaves every pixel the codes
// pass over (a jump, a row ended early, the picture ended before its last
// row) as the memory held it, and a row coded past its width is clipped,
// after which the decoder's place in the codes is no longer ours: a whole
// picture codes each row to exactly its width.
rle_walk bmp_rle_walk(const QByteArray &data, qint64 pos, qint64 width, qint64 height, bool four_bits)
{
    const qint64 size = data.size();
    qint64 x = 0;
    qint64 y = 0;
    while (pos + 2 <= size) {
        const uchar count = at(data, int(pos));
        const uchar code = at(data, int(pos) + 1);
        pos += 2;
        if (count == 0 && code == 1) // end of picture, which may stand for the last row's end
            return y == height || (y == height - 1 && x == width) ? rle_walk::whole : rle_walk::gap;
        if (y == height)
            return rle_walk::gap; // codes past the last row
        if (count == 0 && code == 0) { // end of row
            if (x != width)
                return rle_walk::gap;
            x = 0;
            ++y;
            continue;
        }
        if (count == 0 && code == 2) // a jump right and down
            return rle_walk::gap;
        // A run of count pixels of one value, or code literal pixels padded
        // to a 16-bit boundary.
        const qint64 pixels = count != 0 ? count : code;
        if (x + pixels > width)
            return rle_walk::gap;
        x += pixels;
        if (count == 0) {
            const qint64 bytes = four_bits ? (code + 1) / 2 : code;
            pos += bytes + (bytes & 1);
        }
    }
    return rle_walk::cut;
}

// The file header, the picture header, the colour table and every pixel
// row the header promises are in the data, and the header describes a
// picture the decoder can make. Qt's decoder reads a short BMP into rows it
// never filled: the program's own memory would be stored as a picture.
QString bmp_fault(const QByteArray &data)
{
    constexpr int file_header = 14;
    const qint64 size = data.size();
    if (size < file_header + 4)
        return cut_off();
    const quint32 pixel_offset = u32le(data, 10);
    const quint32 header = u32le(data, file_header);
    const bool core = header == 12;
    if (!core && header != 40 && header != 52 && header != 56 && header != 108 && header != 124)
        return damaged();
    if (size < file_header + qint64(header))
        return cut_off();
    const int h = file_header + 4;
    qint64 width = 0;
    qint64 height = 0;
    quint16 planes = 0;
    quint16 depth = 0;
    quint32 compression = bmp_rgb;
    quint32 colours_used = 0;
    if (core) {
        width = u16le(data, h);
        height = u16le(data, h + 2);
        planes = u16le(data, h + 4);
        depth = u16le(data, h + 6);
    } else {
        width = qint32(u32le(data, h));
        height = qint32(u32le(data, h + 4));
        planes = u16le(data, h + 8);
        depth = u16le(data, h + 10);
        compression = u32le(data, h + 12);
        colours_used = u32le(data, h + 28);
    }
    height = height < 0 ? -height : height; // negative: rows stored top down
    if (planes != 1 || width <= 0 || height <= 0 || width > bmp_side_limit || height > bmp_side_limit)
        return damaged();
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return damaged();
    const bool rle = compression == bmp_rle8 || compression == bmp_rle4;
    if ((compression == bmp_rle8 && depth != 8) || (compression == bmp_rle4 && depth != 4) ||
        (compression == bmp_bitfields && depth != 16 && depth != 32) || compression > bmp_bitfields)
        return damaged();
    // The masks of a bit-field picture follow the short header. The decoder
    // reads the masks and the colours first and the pixels only from their
    // end on: an offset into either would have it read past the file's end
    // and leave the last rows unfilled.
    qint64 table = file_header + qint64(header);
    if (compression == bmp_bitfields && header == 40)
        table += 12;
    if (depth <= 8) {
        const qint64 most = qint64(1) << depth;
        if (colours_used > most)
            return damaged();
        table += (colours_used ? colours_used : most) * (core ? 3 : 4);
    }
    if (table > size)
        return cut_off();
    if (pixel_offset < table || pixel_offset >= size)
        return pixel_offset >= size ? cut_off() : damaged();
    if (rle) {
        switch (bmp_rle_walk(data, pixel_offset, width, height, compression == bmp_rle4)) {
        case rle_walk::whole:
            return QString();
        case rle_walk::cut:
            return cut_off();
        case rle_walk::gap:
            return damaged();
        }
    }
    const qint64 row = (width * depth + 31) / 32 * 4;
    return qint64(pixel_offset) + row * height <= size ? QString() : cut_off();
}

// libjpeg reports a scan that runs out of data only as a warning, and
// carries on with zeros; a fatal error would leave through error_exit,
// which must not return.
struct scan_watch
{
    jpeg_error_mgr manager;
    std::jmp_buf leave;
    bool data_missing;
};

void leave_decoding(j_common_ptr decoder)
{
    std::longjmp(reinterpret_cast<scan_watch *>(decoder->err)->leave, 1);
}

void note_message(j_common_ptr decoder, int level)
{
    // Level -1 is a warning about the data; the others are traces.
    const int code = decoder->err->msg_code;
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF))
        reinterpret_cast<scan_watch *>(decoder->err)->data_missing = true;
}

void say_nothing(j_common_ptr)
{
}

enum class scan_result { whole, data_missing, undecodable };

// Only plain C data lives in this frame: longjmp skips destructors. The
// row buffer comes from the decoder's own pool, freed with it.
scan_result decode_scans(const unsigned char *bytes, unsigned long size)
{
    jpeg_decompress_struct decoder;
    scan_watch watch;
    decoder.err = jpeg_std_error(&watch.manager);
    watch.manager.error_exit = leave_decoding;
    watch.manager.emit_message = note_message;
    watch.manager.output_message = say_nothing;
    watch.data_missing = false;
    if (setjmp(watch.leave)) {
        jpeg_destroy_decompress(&decoder);
        return scan_result::undecodable;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, bytes, size);
    jpeg_read_header(&decoder, TRUE);
    // Every coefficient is still read at an eighth of the size; only the
    // pixels made of them are fewer.
    decoder.scale_num = 1;
    decoder.scale_denom = 8;
    decoder.dct_method = JDCT_IFAST;
    decoder.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&decoder);
    JSAMPARRAY row = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                                  decoder.output_width * decoder.output_components, 1);
    while (decoder.output_scanline < decoder.output_height && !watch.data_missing)
        jpeg_read_scanlines(&decoder, row, 1);
    jpeg_destroy_decompress(&decoder);
    return watch.data_missing ? scan_result::data_missing : scan_result::whole;
}

} // namespace

QString scan_data_fault(const QByteArray &data)
{
    if (!is_jpeg(data))
        return QString();
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    switch (decode_scans(bytes, static_cast<unsigned long>(data.size()))) {
    case scan_result::whole:
        return QString();
    case scan_result::data_missing:
        return cut_off();
    case scan_result::undecodable:
        return damaged();
    }
    return damaged();
}

QString structure_fault(const QByteArray &data)
{
    if (data.isEmpty())
        return cut_off();
    if (is_jpeg(data))
        return jpeg_whole(data) ? QString() : cut_off();
    if (is_png(data))
        return png_whole(data) ? QString() : cut_off();
    if (is_bmp(data))
        return bmp_fault(data);
    // Nothing else is ever taken in: a format the program has no use for is
    // not handed to a decoder at all.
    return unsupported();
}

const char *format_of(const QByteArray &data)
{
    if (is_jpeg(data))
        return "jpeg";
    if (is_png(data))
        return "png";
    if (is_bmp(data))
        return "bmp";
    return nullptr;
}

bool decode_whole(const QByteArray &data, QImage *picture, QString *fault, qint64 pixel_limit)
{
    QString reason = structure_fault(data);
    QImage decoded;
    if (reason.isEmpty()) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format_of(data));
        reader.setDecideFormatFromContent(false);
        // Whole is not enough: a header claiming gigapixels is refused
        // before the decoder allocates them.
        reason = outside_picture_fault(reader, pixel_limit);
        if (reason.isEmpty())
            reason = scan_data_fault(data);
        if (reason.isEmpty() && (!reader.read(&decoded) || decoded.isNull()))
            reason = damaged();
    }
    if (!reason.isEmpty()) {
        if (picture)
            *picture = QImage();
        if (fault)
            *fault = reason;
        return false;
    }
    if (picture)
        *picture = std::move(decoded);
    return true;
}

bool read_whole_file(const QString &path, QImage *picture, QString *fault)
{
    QByteArray bytes;
    if (!read_picture_file(path, outside_picture_file_byte_limit, &bytes, fault)) {
        if (picture)
            *picture = QImage();
        return false;
    }
    return decode_whole(bytes, picture, fault);
}

} // namespace picture_integrity
