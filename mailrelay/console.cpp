/*
 * Writes whole UTF-8 lines to standard output, one caller at a time, behind a single
 * function-local mutex.
 */
#include "console.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace console {

void print_line(const QString& line)
{
    static QMutex mutex;
    const QByteArray bytes = line.toUtf8() + '\n';
    QMutexLocker lock(&mutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace console
