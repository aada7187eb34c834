#pragma once

#include <QByteArray>
#include <QtGlobal>

// Builds the light controller's byte frames: start byte, command, data, a
// CRC-16 (XMODEM parameters) over the start byte and the stuffed command and
// data, the stuffed CRC and the end byte. Used by the GUI thread only; the
// port thread gets its frames by copy.
class FrameBuilder
{
public:
    static constexpr uchar start_byte = 0xE0;
    static constexpr uchar end_byte = 0xC0;
    static constexpr uchar escape_byte = 0xDB;
    static constexpr int memory_block_size = 64;

    quint16 crc = 0;
    QByteArray frame;
    unsigned timeout = 500;
    // The last connect frame; the port thread pauses after sending it.
    QByteArray connectCommand;

    void beginFrame();
    void putByte(uchar b);
    void putCrcByte(uchar b);
    void endFrame();

    // One builder per command of the controller.
    void buildWriteMemStart();                // 0x02
    void buildReadMem();                      // 0x03
    void buildWriteMemBlock(const QByteArray &block); // 0x04
    void buildConnect();                      // 0x11
    void buildInputRead();                    // 0x30
    void buildExtKeyRead();                   // 0x31
    void buildOutput(uchar output, uchar state); // 0x40
    void buildPwm(uchar channel, uchar level); // 0x41
    void buildAperture(uchar position);       // 0x42
    void buildJog(uchar axis, qint8 speed);   // 0x43
    void buildAdcRead();                      // 0x44
    void buildEncoder(uchar read);            // 0x45
    void buildFocusSet(quint16 position);     // 0x46
    void buildFocusPosGet();                  // 0x47
    void buildReadWorkError();                // 0x53
    void buildClearWorkError(quint16 value);  // 0x54

    // CRC-16 with polynomial 0x1021 from the given initial value.
    static quint16 crc16(const QByteArray &bytes, quint16 initial = 0);
    static quint16 crcStep(quint16 crc, uchar b);

    // The controller's 64-byte memory block, little-endian fields, with its
    // own CRC (initial value 0x1111 over bytes 0 to 61) in bytes 62 and 63.
    static QByteArray memoryBlock(quint32 pwmFreq1, quint32 pwmFreq2, quint8 selVA, qint32 serialNum);

private:
    void build(uchar code, const QByteArray &data = QByteArray());
    void append(uchar b, bool counted);
};
