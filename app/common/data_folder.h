#pragma once

#include <QString>

// Where the programs keep what they write, and where they find what they ship.
// One rule for Orvanta, sendrik and nodeclient, so they meet in the same
// settings.ini.
namespace orvanta {

// ORVANTA_DATA_DIR when set; else $XDG_DATA_HOME/Orvanta (~/.local/share/Orvanta)
// on Linux and C:/Users/Public/Orvanta on Windows. Clean absolute path,
// forward slashes, no trailing separator.
QString resolve_data_folder();

// The data folder's subfolders the workstation keeps its pictures and its
// recorded videos in, and mails them from: the mail relay attaches files
// from these folders only.
QString images_folder(const QString &data_folder);
QString video_folder(const QString &data_folder);

// Creates the folder with all parents, owner-only on Unix. False on failure.
bool ensure_private_folder(const QString &path);

// ORVANTA_PROGRAM_DIR when set, else the folder of the running executable.
// Never the working directory.
QString program_folder();

// Path of a shipped file or folder: program_folder() + "/" + relative.
QString program_file(const QString &relative);

} // namespace orvanta
