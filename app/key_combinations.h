#pragma once

#include <QString>

// One configurable command of the shortcut table: which group it belongs to,
// what the user sees, its key sequence (portable text, may be empty), its key
// in menu_settings.ini and its spoken phrase (may be empty). Plain values, so
// the hot-key builders copy what they keep.
struct key_combinations
{
    QString category;
    QString command_name;
    QString sequence;
    QString ini_key;
    QString voice_command;
};

// The shortcut table always has this many rows; a table handed by pointer
// points at the first of them.
constexpr int key_combinations_count = 38;
