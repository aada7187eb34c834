#pragma once

#include <QByteArray>
#include <QProcess>

// Waits for a started helper program's first line of output (a display
// number, a bus address); empty when it did not start or print one in time.
QByteArray first_output_line(QProcess &process, int timeout_ms = 15000);

// Stops a helper program: politely, then by force.
void stop_process(QProcess &process);
