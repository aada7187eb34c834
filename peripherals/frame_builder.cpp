/*
 * Builds one command frame at a time in the public frame member, from which it is taken for
 * sending. Each command goes through build, which starts the frame, stuffs the code and data bytes
 * while updating the running CRC, then adds the CRC and the end byte. Each build replaces the
 * previous frame.
 */
#include "frame_builder.h"

#include <array>

namespace {

// Entry i is the CRC of the single byte i from a zero start. For i = 1 the value 0x0100 shifts up
// to 0x8000 in seven steps, and the eighth drops that bit and leaves 0x1021.
std::array<quint16, 256> make_crc_table()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 value = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? quint16((value << 1) ^ 0x1021) : quint16(value << 1);
        table[std::size_t(i)] = value;
    }
    return table;
}

const std::array<quint16, 256> &crc_table()
{
    static const std::array<quint16, 256> table = make_crc_table();
    return table;
}

QByteArray two_bytes(uchar first, uchar second)
{
    QByteArray bytes;
    bytes.append(char(first));
    bytes.append(char(second));
    return bytes;
}

} // namespace

quint16 FrameBuilder::crcStep(quint16 crc, uchar b)
{
    return quint16((crc << 8) ^ crc_table()[std::size_t(((crc >> 8) ^ b) & 0xFF)]);
}

quint16 FrameBuilder::crc16(const QByteArray &bytes, quint16 initial)
{
    quint16 crc = initial;
    for (char c : bytes)
        crc = crcStep(crc, uchar(c));
    return crc;
}

void FrameBuilder::beginFrame()
{
    frame.clear();
    crc = 0;
    // The start byte goes in raw, past append, which would escape it; it still has to be counted
    // in the CRC.
    frame.append(char(start_byte));
    crc = crcStep(crc, start_byte);
}

// Replaces the three reserved values by pairs, so start and end bytes never occur inside a frame.
// The CRC counts bytes as sent: data 0xC0 adds both 0xDB and 0xDC.
void FrameBuilder::append(uchar b, bool counted)
{
    const auto out = [&](uchar v) {
        frame.append(char(v));
        if (counted)
            crc = crcStep(crc, v);
    };
    switch (b) {
    case end_byte: out(escape_byte); out(0xDC); break;
    case escape_byte: out(escape_byte); out(0xDD); break;
    case start_byte: out(escape_byte); out(0xDE); break;
    default: out(b);
    }
}

void FrameBuilder::putByte(uchar b) { append(b, true); }

void FrameBuilder::putCrcByte(uchar b) { append(b, false); }

void FrameBuilder::endFrame()
{
    // The CRC bytes are stuffed but not counted, high byte first; the end byte is appended raw to
    // stay recognisable.
    const quint16 sum = crc;
    putCrcByte(uchar(sum >> 8));
    putCrcByte(uchar(sum & 0xFF));
    frame.append(char(end_byte));
}

void FrameBuilder::build(uchar code, const QByteArray &data)
{
    timeout = 500;
    beginFrame();
    putByte(code);
    for (char c : data)
        putByte(uchar(c));
    endFrame();
}

void FrameBuilder::buildWriteMemStart() { build(0x02); }
void FrameBuilder::buildReadMem() { build(0x03); }
void FrameBuilder::buildWriteMemBlock(const QByteArray &block) { build(0x04, block); }

void FrameBuilder::buildConnect()
{
    build(0x11);
    // This copy outlives the next build, which overwrites frame.
    connectCommand = frame;
}

void FrameBuilder::buildInputRead() { build(0x30); }
void FrameBuilder::buildExtKeyRead() { build(0x31); }
void FrameBuilder::buildOutput(uchar output, uchar state) { build(0x40, two_bytes(output, state)); }
void FrameBuilder::buildPwm(uchar channel, uchar level) { build(0x41, two_bytes(channel, level)); }
void FrameBuilder::buildAperture(uchar position) { build(0x42, QByteArray(1, char(position))); }
void FrameBuilder::buildJog(uchar axis, qint8 speed) { build(0x43, two_bytes(axis, uchar(speed))); }
void FrameBuilder::buildAdcRead() { build(0x44); }
void FrameBuilder::buildEncoder(uchar read) { build(0x45, QByteArray(1, char(read))); }

void FrameBuilder::buildFocusSet(quint16 position)
{
    build(0x46, two_bytes(uchar(position >> 8), uchar(position & 0xFF)));
}

void FrameBuilder::buildFocusPosGet() { build(0x47); }
void FrameBuilder::buildReadWorkError() { build(0x53); }

void FrameBuilder::buildClearWorkError(quint16 value)
{
    build(0x54, two_bytes(uchar(value >> 8), uchar(value & 0xFF)));
}

// Bytes 13 to 61 stay zero but are covered by the CRC, so the fields must be written before it is
// computed. Low bytes come first: 0x11223344 is stored as 44 33 22 11, the reverse of the order
// used for frame values.
QByteArray FrameBuilder::memoryBlock(quint32 pwmFreq1, quint32 pwmFreq2, quint8 selVA, qint32 serialNum)
{
    QByteArray block(memory_block_size, '\0');
    const auto put32 = [&block](int offset, quint32 value) {
        for (int i = 0; i < 4; ++i)
            block[offset + i] = char((value >> (8 * i)) & 0xFF);
    };
    put32(0, pwmFreq1);
    put32(4, pwmFreq2);
    put32(8, quint32(serialNum));
    block[12] = char(selVA);
    const quint16 sum = crc16(block.left(62), 0x1111);
    block[62] = char(sum & 0xFF);
    block[63] = char(sum >> 8);
    return block;
}
