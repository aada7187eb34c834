#pragma once

#include <QString>
#include <QStringList>

// Where an order may attach files from: the folders the workstation keeps
// its pictures and videos in, under its data folder. An order names paths,
// and the relay reads with the user's rights, so without this an order
// could mail any file the user can read.
class AttachmentFolders
{
public:
    explicit AttachmentFolders(const QString& data_folder);

    // True when the path (a relative one taken from the working folder)
    // names an existing file that, every link resolved, lies inside one of
    // the folders; else false with the reason. The workstation asks before
    // it hands a mail over, the relay again before it sends.
    bool permits(const QString& path, QString* error) const;

    // True when a file's real place (absolute, every link resolved, as read
    // back from an opened file) lies inside one of the folders; else false
    // with the reason.
    bool holds(const QString& real_path, QString* error) const;

private:
    QStringList folders_;
};
