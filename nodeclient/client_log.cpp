/*
 * Appends timestamped lines to the log, opening and closing the file for each one so that a line
 * is handed over before the run goes on.
 */
#include "client_log.h"

#include "data_folder.h"

#include <QFile>
#include <QFileInfo>

ClientLog::ClientLog() : ClientLog(orvanta::resolve_data_folder() + QStringLiteral("/client.log")) {}

ClientLog::ClientLog(const QString &filePath) : path(filePath) {}

QByteArray ClientLog::format_line(const QDateTime &moment, const QString &message)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toUtf8() + ": " + message.toUtf8() + ".\r\n";
}

void ClientLog::writeLog(const QString &message) const
{
    orvanta::ensure_private_folder(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        qWarning("nodeclient: cannot open %s", qPrintable(path));
        return;
    }
    // ReadWrite neither truncates nor moves to the end, so without this seek the line would
    // overwrite the start of the file.
    file.seek(file.size());
    file.write(format_line(QDateTime::currentDateTime(), message));
    file.close();
}
