#pragma once

#include <QByteArray>
#include <QList>

// Cuts a byte stream into lines. A line longer than the bound is dropped
// alone, as it arrives, so what is kept never grows past the bound however
// long a writer goes on without a line end, and the lines around it stay.
class LineSplitter
{
public:
    static constexpr int max_line_bytes = 64 * 1024;

    // The lines that the bytes complete, without their line ends.
    QList<QByteArray> feed(const QByteArray &bytes);

    int kept() const { return partial_.size(); }

private:
    QByteArray partial_;
    // Inside an over-long line: everything up to its end goes.
    bool dropping_ = false;
};
