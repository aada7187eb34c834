#include "command_grammar.h"

#include <QFile>
#include <QRegularExpression>

QStringList parse_word_list(const QString &text)
{
    QStringList words;
    int i = text.indexOf(QLatin1Char('['));
    if (i < 0)
        return words;
    while (++i < text.size()) {
        if (text.at(i) != QLatin1Char('"'))
            continue;
        QString word;
        for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i) {
            if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size())
                ++i;
            word.append(text.at(i));
        }
        words.append(word);
    }
    return words;
}

QByteArray jsgf_grammar(const QStringList &words, const QSet<QString> &dictionary)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z']+$"));
    QStringList known;
    for (const QString &word : words) {
        const QString lower = word.toLower();
        if (plain.match(lower).hasMatch() && dictionary.contains(lower) && !known.contains(lower))
            known.append(lower);
    }
    if (known.isEmpty())
        return QByteArray();
    return ("#JSGF V1.0;\ngrammar commands;\npublic <command> = ( " + known.join(QStringLiteral(" | ")) + " )+ ;\n")
        .toUtf8();
}

QSet<QString> dictionary_words(const QString &dictionary_path)
{
    QSet<QString> words;
    QFile file(dictionary_path);
    if (!file.open(QIODevice::ReadOnly))
        return words;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        int end = line.indexOf(' ');
        if (end < 0)
            continue;
        QByteArray word = line.left(end);
        const int variant = word.indexOf('(');
        if (variant > 0)
            word.truncate(variant);
        words.insert(QString::fromUtf8(word));
    }
    return words;
}
