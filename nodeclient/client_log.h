#pragma once

#include <QDateTime>
#include <QString>

// client.log in the data folder: one line per step of a run, appended and
// never truncated, so the installer can read the history of all its runs.
class ClientLog
{
public:
    ClientLog();
    explicit ClientLog(const QString &filePath);

    // Appends "<local time>: <message>.\r\n". Never pass a secret.
    void writeLog(const QString &message) const;

    // The line for a message at a moment: the local time in ISO 8601 with
    // milliseconds and no zone, ": ", the message, a full stop and CR LF.
    static QByteArray format_line(const QDateTime &moment, const QString &message);

    const QString &file_path() const { return path; }

private:
    QString path;
};
