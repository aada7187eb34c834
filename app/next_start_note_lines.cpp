// The form of the file of notes for the next start, apart from the file, so
// that its parser is fuzzed alone.
#include "next_start_notes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace next_start_notes {

QByteArray line_of(const next_start_note &note)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("title"), note.title}, {QStringLiteral("text"), note.text}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

QList<next_start_note> parse(const QByteArray &text)
{
    QList<next_start_note> notes;
    for (const QByteArray &line : text.split('\n')) {
        const QJsonObject note = QJsonDocument::fromJson(line).object();
        if (!note.isEmpty())
            notes << next_start_note{note.value(QStringLiteral("title")).toString(),
                                     note.value(QStringLiteral("text")).toString()};
    }
    return notes;
}

} // namespace next_start_notes
