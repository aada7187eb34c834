/*
 * Polls a helper's standard output until one whole line has arrived, and ends helpers with bounded
 * waits.
 */
#include "helper_process.h"

#include <QDeadlineTimer>

QByteArray first_output_line(QProcess &process, int timeout_ms)
{
    if (!process.waitForStarted(5000))
        return QByteArray();
    QByteArray output;
    const QDeadlineTimer deadline(timeout_ms);
    while (!output.contains('\n') && !deadline.hasExpired() && process.state() == QProcess::Running) {
        // Waiting in 200 ms slices lets the loop recheck the deadline and the process state.
        process.waitForReadyRead(200);
        output += process.readAllStandardOutput();
    }
    // Text without a newline may be cut mid-value, so it counts as no answer.
    return output.contains('\n') ? output.left(output.indexOf('\n')).trimmed() : QByteArray();
}

void stop_process(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
