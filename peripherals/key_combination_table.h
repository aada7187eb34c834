#pragma once

#include "key_combinations.h"

#include <QStringList>

#include <array>

using key_combination_table = std::array<key_combinations, key_combinations_count>;

// The five command groups in the order the dialog shows them, translated in
// the context of the shortcut dialog.
QStringList key_combination_categories();

// The built-in commands in table order: category and command name
// translated, sequence, settings key and phrase as shipped.
key_combination_table default_key_combination_table();
