#pragma once

// Picture files as they come from outside the program at their worst: a
// header that claims 30000 x 30000 pixels (a PNG under a .jpg name, and a
// JPEG), a JPEG cut short, BMPs whose pixel rows are missing, formats the
// program never takes in (ICO, XBM), an empty file, and text under a
// picture's name. The claiming files are a few hundred bytes: only the
// header is large. damaged_pictures() lists them for the table tests of
// every road a picture comes in by.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QVector>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

namespace hostile {

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

inline QByteArray png_chunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    const QByteArray typed = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return length + typed + crc;
}

// A valid PNG header of the given size with a few rows of pixel data.
inline QByteArray png_claiming(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA
    const QByteArray rows = qCompress(QByteArray(4096, '\0')).mid(4); // the zlib stream alone
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", rows) +
           png_chunk("IEND", QByteArray());
}

// The bits of a deflate stream, first bit lowest.
class deflate_bits
{
public:
    void put(quint32 value, int count)
    {
        for (int k = 0; k < count; ++k) {
            if (used == 0)
                bytes.append('\0');
            if (value & (1u << k))
                bytes[bytes.size() - 1] = char(uchar(bytes.at(bytes.size() - 1)) | (1u << used));
            used = (used + 1) % 8;
        }
    }
    // A Huffman code goes highest bit first.
    void code(quint32 value, int count)
    {
        for (int k = count - 1; k >= 0; --k)
            put((value >> k) & 1u, 1);
    }
    QByteArray bytes;

private:
    int used = 0;
};

// A whole PNG of the given size, 8-bit grey, every pixel black. Its one
// block of fixed codes repeats the byte before it 258 at a time, so a
// picture of 144 megapixels is under a megabyte, and every byte of it is
// real: whole by its structure, decodable to its last row.
inline QByteArray png_black(quint32 width, quint32 height)
{
    const qint64 total = qint64(height) * (qint64(width) + 1); // a filter byte before each row
    deflate_bits bits;
    bits.put(1, 1); // the last block
    bits.put(1, 2); // of fixed codes
    bits.code(0x30, 8); // the first zero, as it stands
    qint64 left = total - 1;
    for (; left >= 258; left -= 258) {
        bits.code(0xc5, 8); // 258 bytes
        bits.code(0, 5);    // from one byte back
    }
    for (; left > 0; --left)
        bits.code(0x30, 8);
    bits.code(0, 7); // end of the block
    QByteArray stream("\x78\x01", 2);
    stream += bits.bytes;
    QByteArray adler(4, '\0');
    qToBigEndian<quint32>((quint32(total % 65521) << 16) | 1u, adler.data()); // all bytes zero
    stream += adler;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 0; // grey
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", stream) +
           png_chunk("IEND", QByteArray());
}

inline QByteArray jpeg_of(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    return bytes;
}

inline QImage noise(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
    return picture;
}

// A small real JPEG whose frame header claims the given size.
inline QByteArray jpeg_claiming(quint16 width, quint16 height)
{
    QByteArray bytes = jpeg_of(noise(16, 16));
    const int frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (frame >= 0) {
        qToBigEndian<quint16>(height, bytes.data() + frame + 5);
        qToBigEndian<quint16>(width, bytes.data() + frame + 7);
    }
    return bytes;
}

// A JPEG of the given size cut off after half of its bytes.
inline QByteArray truncated_jpeg(int width, int height)
{
    const QByteArray whole = jpeg_of(noise(width, height));
    return whole.left(whole.size() / 2);
}

// The same cut JPEG with an end marker put back after the cut, as a tool
// that "repairs" a cut file writes it: whole by its markers, its lower half
// has no data.
inline QByteArray truncated_jpeg_with_end(int width, int height)
{
    return truncated_jpeg(width, height) + QByteArray("\xff\xd9", 2);
}

inline QByteArray text_file()
{
    return QByteArray("Это не снимок, а текст с расширением .jpg\n");
}

// A BMP as a camera or Qt writes it: rows bottom up after the headers, the
// masks of a bit-field picture (8 bits each of red, green and blue) and the
// colour table of one of 8 bits or fewer (a grey ramp). `pixel_bytes` < 0
// gives every row; otherwise only that many bytes of pixels follow, whatever
// the header claims. `pixel_offset` < 0 points at the first byte after the
// table; any other value is written as the offset, wherever it points.
inline QByteArray bmp_claiming(qint32 width, qint32 height, int pixel_bytes = -1, quint16 depth = 24,
                               quint32 compression = 0, qint64 pixel_offset = -1)
{
    const qint64 row = (qint64(width) * depth + 31) / 32 * 4;
    const qint64 all = row * (height < 0 ? -qint64(height) : height);
    const int pixels = pixel_bytes < 0 ? int(all) : pixel_bytes;
    QByteArray table;
    if (compression == 3) {
        table.resize(12);
        qToLittleEndian<quint32>(0x00ff0000u, table.data());
        qToLittleEndian<quint32>(0x0000ff00u, table.data() + 4);
        qToLittleEndian<quint32>(0x000000ffu, table.data() + 8);
    }
    if (depth <= 8) {
        const int colours = 1 << depth;
        for (int k = 0; k < colours; ++k) {
            const char grey = char(k * 255 / (colours - 1));
            table.append(grey).append(grey).append(grey).append('\0');
        }
    }
    const qint64 offset = pixel_offset < 0 ? 14 + 40 + table.size() : pixel_offset;
    QByteArray bytes(14 + 40, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + 40 + table.size() + pixels), bytes.data() + 2);
    qToLittleEndian<quint32>(quint32(offset), bytes.data() + 10);
    qToLittleEndian<quint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(width, bytes.data() + 18);
    qToLittleEndian<qint32>(height, bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(depth, bytes.data() + 28);
    qToLittleEndian<quint32>(compression, bytes.data() + 30);
    QByteArray rows(pixels, '\0');
    for (int k = 0; k < pixels; ++k)
        rows[k] = char(k * 7);
    return bytes + table + rows;
}

// The picture as a 24-bit BMP with its rows stored top down (a negative
// height), as some cameras and scanners write it.
inline QByteArray bmp_top_down_of(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes = bmp_claiming(rgb.width(), -rgb.height());
    const int row = (rgb.width() * 3 + 3) / 4 * 4;
    for (int y = 0; y < rgb.height(); ++y) {
        char *out = bytes.data() + 14 + 40 + y * row;
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            out[x * 3] = char(qBlue(pixel));
            out[x * 3 + 1] = char(qGreen(pixel));
            out[x * 3 + 2] = char(qRed(pixel));
        }
    }
    return bytes;
}

// A run-length coded BMP of 8 or 4 bits whose pixels are the given codes.
inline QByteArray bmp_run_length(qint32 width, qint32 height, const QByteArray &codes, quint16 depth = 8)
{
    return bmp_claiming(width, height, 0, depth, depth == 4 ? 2 : 1) + codes;
}

// A whole 16 x 16 icon file (one 32-bit picture) and its first bytes.
inline QByteArray ico_of_16()
{
    QByteArray bytes(6 + 16, '\0');
    qToLittleEndian<quint16>(1, bytes.data() + 2); // an icon
    qToLittleEndian<quint16>(1, bytes.data() + 4); // one picture
    bytes[6] = 16;
    bytes[7] = 16;
    qToLittleEndian<quint16>(1, bytes.data() + 10);
    qToLittleEndian<quint16>(32, bytes.data() + 12);
    const int dib = 40 + 16 * 16 * 4 + 16 * 4;
    qToLittleEndian<quint32>(quint32(dib), bytes.data() + 14);
    qToLittleEndian<quint32>(22, bytes.data() + 18);
    QByteArray header(40, '\0');
    qToLittleEndian<quint32>(40, header.data());
    qToLittleEndian<qint32>(16, header.data() + 4);
    qToLittleEndian<qint32>(32, header.data() + 8);
    qToLittleEndian<quint16>(1, header.data() + 12);
    qToLittleEndian<quint16>(32, header.data() + 14);
    return bytes + header + QByteArray(dib - 40, '\x40');
}

inline QByteArray xbm_of_16()
{
    QByteArray text("#define x_width 16\n#define x_height 16\nstatic char x_bits[] = {\n");
    for (int k = 0; k < 32; ++k)
        text += "0x55, ";
    return text + "};\n";
}

// One hostile picture: its bytes, the name it comes under, a piece of the
// reason it is refused with, and whether the file's structure alone shows
// the damage (otherwise only decoding it does).
struct damaged_picture
{
    const char *label;
    QString name;
    QByteArray bytes;
    QString reason;
    bool structure_tells = true;
};

inline QString cut_reason()
{
    return QStringLiteral("обрезан");
}

// Every picture the program must refuse however it comes in: the ones with
// missing data all get the reason of a cut JPEG.
inline QVector<damaged_picture> damaged_pictures()
{
    const QString foreign = QStringLiteral("не является изображением");
    const QString damaged = QStringLiteral("повреждены");
    const QByteArray whole_bmp = bmp_claiming(300, 200);
    return {
        {"JPEG cut in half", QStringLiteral("cut.jpg"), truncated_jpeg(320, 240), cut_reason()},
        {"JPEG cut in half, end marker put back", QStringLiteral("patched.jpg"), truncated_jpeg_with_end(320, 240),
         cut_reason(), false},
        {"BMP 4000x3000 holding 1 KB", QStringLiteral("big.bmp"), bmp_claiming(4000, 3000, 1024), cut_reason()},
        {"BMP 300x200 with 16 bytes of pixels", QStringLiteral("short.bmp"), bmp_claiming(300, 200, 16),
         cut_reason()},
        {"BMP without its last row", QStringLiteral("row.bmp"), whole_bmp.left(whole_bmp.size() - 1), cut_reason()},
        {"BMP top-down, rows missing", QStringLiteral("down.bmp"), bmp_claiming(300, -200, 900), cut_reason()},
        {"BMP headers only", QStringLiteral("head.bmp"), whole_bmp.left(30), cut_reason()},
        {"BMP run-length coded without its end", QStringLiteral("rle.bmp"),
         bmp_run_length(64, 64, QByteArray("\x04\x01", 2)), cut_reason()},
        // Whole to a check that takes the offset for the pixels' start: the
        // decoder reads the table or masks first and the pixels after them,
        // and runs out of data before the last row.
        {"BMP of 8 bits, pixels starting inside the colour table", QStringLiteral("table.bmp"),
         bmp_claiming(300, 200, 300 * 200 - 1024, 8, 0, 14 + 40), damaged},
        {"BMP of 32 bit fields, pixels starting before the masks", QStringLiteral("masks.bmp"),
         bmp_claiming(300, 200, 300 * 4 * 200 - 12, 32, 3, 14 + 40), damaged},
        // The decoder leaves the pixels the codes skip as the memory held them.
        {"BMP run-length coded, rows left out", QStringLiteral("rows.bmp"),
         bmp_run_length(64, 64, QByteArray("\x40\x01\x00\x01", 4)), damaged},
        {"BMP 0 pixels wide", QStringLiteral("flat.bmp"), bmp_claiming(0, 200), damaged},
        {"BMP of 7 bits", QStringLiteral("odd.bmp"), bmp_claiming(30, 20, -1, 7), damaged},
        {"BMP with an unknown compression", QStringLiteral("packed.bmp"), bmp_claiming(30, 20, -1, 24, 9), damaged},
        {"BMP of the lowest height", QStringLiteral("low.bmp"), bmp_claiming(30, qint32(0x80000000u), 64), damaged},
        {"PNG cut", QStringLiteral("cut.png"), png_claiming(64, 64).left(60), cut_reason()},
        {"ICO whole", QStringLiteral("icon.jpg"), ico_of_16(), foreign},
        {"ICO cut", QStringLiteral("icon.bmp"), ico_of_16().left(100), foreign},
        {"XBM", QStringLiteral("bits.jpg"), xbm_of_16(), foreign},
        {"text", QStringLiteral("text.jpg"), text_file(), foreign},
    };
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The table of files a doctor may pick that no import takes: every damaged
// picture, one too large to decode, a link to /dev/zero and a FIFO (which
// froze the window when read on its thread). Columns: name, bytes, reason.
inline void add_refused_file_rows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    for (const damaged_picture &picture : damaged_pictures())
        QTest::newRow(picture.label) << picture.name << picture.bytes << picture.reason;
    QTest::newRow("PNG claiming 30000x30000") << "huge.png" << png_claiming(30000, 30000) << "слишком велико";
    QTest::newRow("link to /dev/zero") << "zero.jpg" << QByteArray() << "не файл изображения";
    QTest::newRow("FIFO") << "fifo.jpg" << QByteArray() << "не файл изображения";
}

// Makes the file a row of that table names at `path`.
inline bool make_refused_file(const QString &path, const QString &name, const QByteArray &bytes)
{
    if (name == QLatin1String("zero.jpg"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (name == QLatin1String("fifo.jpg"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return write(path, bytes);
}

} // namespace hostile
