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
    if (!broken())
        receiveBuffer.append(bytes);
}

std::optional<EnrolmentMessage> FrameDecoder::next()
{
    while (!isBroken && expectedLength == 0 && receiveBuffer.size() >= length_size) {
        expectedLength = qFromLittleEndian<qint32>(receiveBuffer.constData());
        receiveBuffer.remove(0, length_size);
        if (expectedLength < 0 || expectedLength > max_frame_length)
            isBroken = true;
    }
    if (isBroken) {
        receiveBuffer.clear();
        return std::nullopt;
    }
    if (expectedLength == 0 || receiveBuffer.size() < expectedLength)
        return std::nullopt;

    EnrolmentMessage message;
    message.code = static_cast<quint8>(receiveBuffer.at(0));
    message.text = receiveBuffer.mid(1, expectedLength - 1);
    receiveBuffer.remove(0, expectedLength);
    expectedLength = 0;
    return message;
}
