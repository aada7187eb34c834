#pragma once

#include "key_combinations.h"

#include <QString>

// The shortcut table in menu_settings.ini: the key sequences in group
// key_combinations_settings and the phrases in group voiceCommandsSettings,
// one key per command, named by its ini_key.
namespace key_combination_settings {

extern const QString sequences_group;
extern const QString phrases_group;

// The sequence as portable key text ("ctrl+z" becomes "Ctrl+Z"), so equal
// combinations compare equal. Empty for blank text and for text that is no
// key combination at all.
QString portable_key_text(const QString &text);

// Whether two sequence texts name the same keys ("Delete" and "Del" do).
// Texts that are no key combination are equal only as texts.
bool same_keys(const QString &a, const QString &b);

// Fills table from defaults (key_combinations_count rows each), then takes
// every sequence and phrase the file holds in place of the built-in one.
// A missing or unreadable file leaves the built-in rows.
void load(const QString &path, const key_combinations *defaults, key_combinations *table);

// Write one field of one row to the file at once. Empty, or why the file was
// refused unopened (a FIFO, a device, a folder, a file above the bound).
QString store_sequence(const QString &path, const key_combinations &row);
QString store_voice_command(const QString &path, const key_combinations &row);

} // namespace key_combination_settings
