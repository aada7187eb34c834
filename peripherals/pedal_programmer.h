#pragma once

#include <QString>

// Keeps pedal 2 of the USB foot switch equal to the snapshot shortcut: reads
// what the pedal sends and, when it differs, programs the switch (pedals 1
// and 3 unconfigured). No switch attached is not an error. Runs in the GUI
// thread and blocks it for about 1.2 s while programming.
void program_pedal(QString sequence);

namespace pedal_timing {
// How long the switch's answer to a query is awaited.
constexpr int answer_timeout_ms = 1000;
constexpr int after_start_ms = 1000;
constexpr int after_report_ms = 30;
} // namespace pedal_timing
