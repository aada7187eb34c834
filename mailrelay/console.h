#pragma once

#include <QString>

// The relay's only output. Orders are served in parallel, so each line is
// written whole under a lock and flushed at once (the starter may read a pipe).
namespace console {
void print_line(const QString& line);
}
