#include "voice_grammar.h"

#include "globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace voice_grammar {

QString file_path()
{
    return data_folder_path + QStringLiteral("/model/words.txt");
}

QByteArray text(const key_combinations *table, int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i) {
        const QString &phrase = table[i].voice_command;
        // Quoted first, so a phrase of several words stays one item.
        if (!phrase.isEmpty())
            items.append((QLatin1Char('"') + phrase + QLatin1Char('"')).toLower());
    }
    return (QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']')).toUtf8();
}

bool write(const QString &path, const key_combinations *table, int count)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text(table, count);
    return file.write(bytes) == bytes.size();
}

} // namespace voice_grammar
