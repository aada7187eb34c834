#pragma once

#include <QFile>
#include <QString>
#include <memory>

class AttachmentFolders;

// Opens an order's attachment once and judges the file that was opened, not
// its name: a name may be a link re-pointed between a look at it and a read,
// so the mail is read from the descriptor judged here.
namespace attachment_file {

// Opens the path (a relative one from the working folder) for reading and
// keeps it only when what was opened is a regular file and, with folders
// given, its real place, read back from the descriptor, lies inside them.
// The open never waits (a named pipe without a writer) and takes no
// terminal. Null with the reason (a phrase to follow a colon) otherwise.
std::unique_ptr<QFile> open(const QString& path, const AttachmentFolders* folders, QString* why);

} // namespace attachment_file
