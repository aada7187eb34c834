/*
 * Converts between messages and length-prefixed frames. Sending wraps a code and text in two
 * steps; receiving collects bytes with feed, after which the caller takes messages with next until
 * it returns nothing.
 */
#include "frame_codec.h"

#include <QtEndian>

namespace {

constexpr int length_size = 4;

} // namespace

QString EnrolmentMessage::decoded_text() const
{
    const int zero = text.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? text : text.left(zero));
}

QByteArray encode_frame(const QByteArray &message)
{
    QByteArray frame(length_size, '\0');
    // The length does not count its own four bytes: a three-byte message is sent as 03 00 00 00
    // and then the message.
    qToLittleEndian<qint32>(static_cast<qint32>(message.size()), frame.data());
    frame.append(message);
    return frame;
}

QByteArray encode_message(MessageCode code, const QByteArray &text)
{
    QByteArray message;
    message.reserve(1 + text.size());
    message.append(static_cast<char>(code));
    message.append(text);
    return message;
}

void FrameDecoder::feed(const QByteArray &bytes)
{
    if (broken())
        return;
    // With 60 of 100 bytes read, the 40 left are moved to the front; with 40 read, nothing is
    // moved yet.
    if (readPosition > 0 && readPosition >= receiveBuffer.size() - readPosition) {
        receiveBuffer.remove(0, readPosition);
        readPosition = 0;
    }
    receiveBuffer.append(bytes);
}

std::optional<EnrolmentMessage> FrameDecoder::next()
{
    // Zero-length frames carry nothing and are passed over here, all of
    // them in one pass.
    while (!isBroken && expectedLength == 0 && receiveBuffer.size() - readPosition >= length_size) {
        // The length outlives the call: after 03 00 00 00 0C it stays 3, and the message comes out
        // once two more bytes arrive.
        expectedLength = qFromLittleEndian<qint32>(receiveBuffer.constData() + readPosition);
        readPosition += length_size;
        if (expectedLength < 0 || expectedLength > max_frame_length)
            isBroken = true;
    }
    if (isBroken) {
        receiveBuffer.clear();
        readPosition = 0;
        return std::nullopt;
    }
    if (expectedLength == 0 || receiveBuffer.size() - readPosition < expectedLength)
        return std::nullopt;

    EnrolmentMessage message;
    message.code = static_cast<quint8>(receiveBuffer.at(readPosition));
    // The awaited length is at least 1 here, so the code byte exists and the text may be empty.
    message.text = receiveBuffer.mid(readPosition + 1, expectedLength - 1);
    readPosition += expectedLength;
    expectedLength = 0;
    return message;
}
