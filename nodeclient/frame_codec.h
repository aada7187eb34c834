#pragma once

#include "message_code.h"

#include <QByteArray>
#include <QString>
#include <optional>

// One message of the enrolment protocol: the code byte and the text bytes.
struct EnrolmentMessage
{
    quint8 code = 0;
    QByteArray text;

    // The text as the peer meant it: UTF-8, cut at the first zero byte.
    QString decoded_text() const;
};

// A frame on the wire: signed 32-bit little-endian length of what follows,
// then the message (code byte and text).
QByteArray encode_frame(const QByteArray &message);
QByteArray encode_message(MessageCode code, const QByteArray &text);

// Reassembles messages from bytes as they arrive, in any split or merge.
class FrameDecoder
{
public:
    // Longest frame taken (code and text), far above any real reply: a longer
    // announced length comes from a faulty or hostile server, and buffering
    // for it could take up to 2 GB.
    static constexpr qint32 max_frame_length = 64 * 1024;

    void feed(const QByteArray &bytes);

    // The next complete message, or nothing until more bytes arrive.
    std::optional<EnrolmentMessage> next();

    // A negative length, or one above max_frame_length, was read: nothing of
    // this connection can be trusted any more, no further message is handed
    // out and no further byte is kept.
    bool broken() const { return isBroken; }

private:
    // Read frames stay in the buffer until they are at least half of it:
    // cutting each from the front would move the rest every time, and a
    // buffer of many small frames would take quadratic time.
    QByteArray receiveBuffer;
    int readPosition = 0;
    // Length of the frame being awaited; 0 means that the next 4 bytes are a length.
    qint32 expectedLength = 0;
    bool isBroken = false;
};
