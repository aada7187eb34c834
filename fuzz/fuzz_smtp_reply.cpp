// The relay's reading of an SMTP server's replies, a line at a time, and the
// extensions of an EHLO reply.
#include "fuzz_support.h"
#include "smtp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> lines = fuzz_support::bytes(data, size).split('\n');
    SmtpReply reply;
    QString error;
    for (QByteArray line : lines) {
        while (line.endsWith('\r'))
            line.chop(1);
        const SmtpReply::Step step = reply.take_line(line, &error);
        if (reply.lines.size() > SmtpReply::max_lines + 1)
            abort();
        if (step == SmtpReply::Step::more)
            continue;
        if (step == SmtpReply::Step::done) {
            QStringList keywords;
            QStringList mechanisms;
            reply.extensions(&keywords, &mechanisms);
            reply.text();
        }
        reply = SmtpReply();
    }
    return 0;
}
