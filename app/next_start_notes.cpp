#include "next_start_notes.h"

#include "globals.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace next_start_notes {

QString file_path()
{
    return data_folder_path + QStringLiteral("/said_at_next_start.txt");
}

void keep(const QString &title, const QString &text)
{
    qWarning("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
    QFile file(file_path());
    // One JSON object a line: a note cut off by a full disk spoils only itself.
    const QByteArray line =
        QJsonDocument(QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("text"), text}})
            .toJson(QJsonDocument::Compact) +
        '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() || !file.flush())
        qWarning("The note could not be kept for the next start: %s", qUtf8Printable(file.errorString()));
}

QList<next_start_note> take()
{
    QList<next_start_note> notes;
    QFile file(file_path());
    if (!file.open(QIODevice::ReadOnly))
        return notes;
    while (!file.atEnd()) {
        const QJsonObject note = QJsonDocument::fromJson(file.readLine()).object();
        if (!note.isEmpty())
            notes << next_start_note{note.value(QStringLiteral("title")).toString(),
                                     note.value(QStringLiteral("text")).toString()};
    }
    file.close();
    file.remove();
    return notes;
}

} // namespace next_start_notes
