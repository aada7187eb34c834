#pragma once

#include "voice_link.h"

#include <QByteArray>
#include <QList>

// Cuts a byte stream into lines. A line longer than the bound is dropped
// alone, as it arrives, so what is kept never grows past the bound however
// long a writer goes on without a line end, and the lines around it stay.
// The bound is the voice server's: a longer line could never reach it whole.
class LineSplitter
{
public:
    static constexpr int max_line_bytes = voice_link::max_message_bytes;

    // The lines that the bytes complete, without their line ends.
    QList<QByteArray> feed(const QByteArray &bytes);

    int kept() const { return partial_.size(); }

private:
    QByteArray partial_;
    // Inside an over-long line: everything up to its end goes.
    bool dropping_ = false;
};
