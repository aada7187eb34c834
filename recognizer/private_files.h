#pragma once

#include <QByteArray>
#include <QString>

// The recogniser's work files live in the shared temporary folder, where
// any account may make names first. Nothing there is taken on trust: the
// work folder is new and this account's alone, and every file in it is
// made new, so that no folder, file or link another account prepared is
// followed, read or overwritten.
namespace private_files {

// Makes a new folder `prefix` followed by random letters in `parent`, open
// to this account alone (0700); empty when none can be made.
QString make_private_folder(const QString &parent, const QString &prefix);
// Whether the path is a folder itself (not a link to one), of this account,
// and no other account may write in it.
bool is_private_folder(const QString &path);
// Makes a new folder (0700); false when the name exists, whatever it is.
bool make_new_folder(const QString &path);
// Writes the bytes to a new file (0600); false when the name exists,
// whatever it is (a file, a link, a pipe), or the bytes cannot all be written.
bool write_new_file(const QString &path, const QByteArray &bytes);

} // namespace private_files
