#pragma once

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

// "said_at_next_start.txt" in the data folder.
QString file_path();
// Prints the note and appends it to the file.
void keep(const QString &title, const QString &text);
// The notes kept by earlier runs, oldest first; the file is gone afterwards.
QList<next_start_note> take();

} // namespace next_start_notes
