#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the program must tell the doctor but cannot while it closes (no
// dialog opens during teardown): printed at once and kept in a file of the
// data folder, to be said at the next start.
struct next_start_note
{
    QString title;
    QString text;
};

namespace next_start_notes {

// The largest file of notes taken in: a close has a few things to say.
constexpr qint64 file_byte_limit = 1024 * 1024;

// "said_at_next_start.txt" in the data folder.
QString file_path();
// Prints the note and appends it to the file, only when that is a regular
// file (or is made new): a FIFO is never waited on, a device never written.
void keep(const QString &title, const QString &text);
// The notes kept by earlier runs, oldest first; the file is gone afterwards.
// A file that is no regular file of at most file_byte_limit bytes gives
// none, stays as it is and is said in the log.
QList<next_start_note> take();
// The file's form (next_start_note_lines.cpp): one JSON object a line, so a
// note cut off by a full disk spoils only itself.
QByteArray line_of(const next_start_note &note);
// The notes of a file's text; a line that is no note is passed over.
QList<next_start_note> parse(const QByteArray &text);

} // namespace next_start_notes
