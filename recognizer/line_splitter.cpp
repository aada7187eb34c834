/*
 * Cuts a byte stream into lines, holding an unfinished one in partial_ until a later feed brings
 * its newline.
 */
#include "line_splitter.h"

QList<QByteArray> LineSplitter::feed(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    int from = 0;
    while (from < bytes.size()) {
        const int end = bytes.indexOf('\n', from);
        const int stop = end < 0 ? bytes.size() : end;
        if (!dropping_) {
            partial_.append(bytes.constData() + from, stop - from);
            // An overlong line is discarded up to its newline, even across calls, which keeps
            // partial_ from growing without end.
            if (partial_.size() > max_line_bytes) {
                partial_.clear();
                dropping_ = true;
            }
        }
        if (end < 0)
            break;
        if (!dropping_)
            lines.append(partial_);
        partial_.clear();
        dropping_ = false;
        from = end + 1;
    }
    return lines;
}
