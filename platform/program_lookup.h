#pragma once

#include <QString>

// The full path of a system program, looked up in PATH and then in the
// usual system folders (/usr/sbin and /sbin are missing from a user's PATH
// on some systems); never in the current directory. Empty when not found.
QString find_system_program(const QString &name);
