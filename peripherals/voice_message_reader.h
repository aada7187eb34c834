#pragma once

#include "voice_link.h"

#include <QByteArray>
#include <QString>

// Splits what the recogniser sends into whole JSON objects, however the
// stream is cut into reads, and keeps none longer than a recognised phrase
// can be: a stream that is not a series of such objects is refused whole.
class VoiceMessageReader
{
public:
    // The recogniser's bound too: it never sends a longer one.
    static constexpr int max_message_bytes = voice_link::max_message_bytes;

    // False once the stream broke the form (text outside an object, an
    // object over the bound); nothing more is taken from it then.
    bool append(const QByteArray &bytes);

    // Takes the next whole object into *object; false when none is complete.
    bool next(QByteArray *object);

    bool broken() const { return broken_; }

    // The object's "text", trimmed, its blanks collapsed and lower-cased;
    // empty when the object has no text (the empty partial result among them).
    static QString command_text(const QByteArray &object);

private:
    QByteArray buffer_;
    // How far the scan of the first object got, and its state there.
    int scanned_ = 0;
    int depth_ = 0;
    bool in_string_ = false;
    bool escaped_ = false;
    bool broken_ = false;
};
