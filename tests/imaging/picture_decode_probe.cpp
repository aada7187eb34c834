// Decodes each picture file named on its command line the way outside
// pictures are taken in, and prints one line for each: what both roads make
// of it (see picture_memory_fill.h). Its first line is the digest of a
// picture made and never filled, which shows whether the allocator's fill
// reaches new pictures in this process at all.
//   picture_decode_probe <file>...
#include "picture_memory_fill.h"
#include "regular_file_read.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    std::printf("fresh %s\n", picture_fill::pixels_digest(picture_fill::unfilled()).constData());
    for (const QString &file : application.arguments().mid(1)) {
        QByteArray bytes;
        QString fault;
        const QByteArray line = read_regular_file(file, outside_picture_file_byte_limit, &bytes, &fault)
                                    ? picture_fill::decoded(bytes)
                                    : QByteArrayLiteral("unread: ") + fault.toUtf8();
        std::printf("%s\n", line.constData());
    }
    std::fflush(stdout);
    return 0;
}
