/*
 * Turns phrases into the bracketed lists the recogniser reads and puts them on disk. The list
 * builders pass their items through quoted() and then bracketed() and touch no file;
 * write_atomically() does the replacing. Writes can be made at once or queued on a one-thread pool
 * shared by the whole program, so a thread that writes directly must call wait_for_writes() first,
 * or an older queued list may land on top of its own.
 */
#include "voice_grammar.h"

#include "globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRunnable>
#include <QSaveFile>
#include <QStringList>
#include <QThreadPool>

namespace voice_grammar {

namespace {

// The recogniser's list form: "[" + the items joined with ", " + "]".
QByteArray bracketed(const QStringList &items)
{
    return (QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']')).toUtf8();
}

} // namespace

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
            items.append(quoted(phrase.toLower()));
    }
    return bracketed(items);
}

QString quoted(const QString &item)
{
    QString escaped = item;
    // Backslashes go first: in the other order the one put before a quotation mark would itself be
    // doubled, and the mark would end the item.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QByteArray word_list(const QStringList &phrases)
{
    QStringList words;
    for (const QString &phrase : phrases) {
        for (const QString &word : phrase.toLower().split(QLatin1Char(' ')))
            words.append(quoted(word));
    }
    return bracketed(words);
}

QByteArray phrase_list(const QStringList &phrases)
{
    QStringList items;
    // SpeechServer compares spoken text with phrases in this same simplified, lower-case form.
    for (const QString &phrase : phrases)
        items.append(quoted(phrase.simplified().toLower()));
    return bracketed(items);
}

bool write_atomically(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // On a short write the temporary file is dropped and the old list stays.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QThreadPool *writer()
{
    // Gone with the program's statics, once its last write is made.
    static QThreadPool pool;
    // Runs once, before a caller gets the pool; a second thread would break the order of writes.
    static const bool one_thread = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(one_thread)
    return &pool;
}

void write_in_turn(const QString &path, const QByteArray &bytes)
{
    writer()->start(QRunnable::create([path, bytes] { write_atomically(path, bytes); }));
}

void wait_for_writes()
{
    writer()->waitForDone();
}

bool write(const QString &path, const key_combinations *table, int count)
{
    return write_atomically(path, text(table, count));
}

} // namespace voice_grammar
