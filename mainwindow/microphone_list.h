#pragma once

#include <QString>
#include <QVector>

class QByteArray;

// The list of sound input devices the recogniser writes into the data folder
// (ad.txt), one device a line. It is outside input to the window: the file
// may be anything by the time it is read (a FIFO, a link to a device, a
// file of gigabytes), so it is read only as a regular file within a bound,
// and never on the window's thread.
struct microphone_entry
{
    QString text;  // as the menu shows it
    int number = 0; // the device number the recogniser is started with
};

// The most a device list may hold: a few hundred devices' lines.
constexpr qint64 microphone_list_byte_limit = 64 * 1024;

// The number of the microphone a line names ("… 2 Микрофон …"), or -1.
int microphone_number_in(const QString &line);

// The menu's entries for the file's lines: "Микрофон по умолчанию" (0)
// first when any microphone is listed, then every line naming one.
QVector<microphone_entry> parse_microphone_list(const QByteArray &bytes);

// The entries of the file, or none when it is no regular file within the
// bound (the reason in *fault); a missing file is no list, and no fault.
QVector<microphone_entry> read_microphone_list(const QString &path, QString *fault = nullptr);

// The list is read before every device listing and after it, several times
// at each start: a refusal is said in the log once, and again only after the
// list was read (or missing) in between, or is refused for another reason.
class MicrophoneListFaults
{
public:
    // Logs the fault of a read unless it is the one told last; an empty
    // fault (the list read) is told nothing. True when a line was logged.
    bool tell(const QString &path, const QString &fault);

private:
    QString told;
};
