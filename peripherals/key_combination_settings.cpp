#include "key_combination_settings.h"

#include "ini_file.h"

#include <QFileInfo>
#include <QKeySequence>

namespace key_combination_settings {

const QString sequences_group = QStringLiteral("key_combinations_settings");
const QString phrases_group = QStringLiteral("voiceCommandsSettings");

namespace {

// A text with a comma that was written to the file without quotes reads back
// as a list; its parts joined again give the text.
QString text_value(const QVariant &value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString store(const QString &path, const QString &group, const QString &key, const QString &value)
{
    // A read-only file keeps the change for this run only, as the table
    // itself does; a file that is refused unopened is said.
    orvanta::IniFile settings(path);
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    return settings.refusal();
}

} // namespace

QString portable_key_text(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QString();
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    for (int i = 0; i < sequence.count(); ++i) {
        if ((sequence[i] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown)
            return QString();
    }
    return sequence.toString(QKeySequence::PortableText);
}

bool same_keys(const QString &a, const QString &b)
{
    const QString portable_a = portable_key_text(a);
    const QString portable_b = portable_key_text(b);
    if (portable_a.isEmpty() || portable_b.isEmpty())
        return a == b;
    return portable_a == portable_b;
}

void load(const QString &path, const key_combinations *defaults, key_combinations *table)
{
    for (int i = 0; i < key_combinations_count; ++i)
        table[i] = defaults[i];
    if (!QFileInfo(path).isFile())
        return;

    orvanta::IniFile settings(path);
    settings.beginGroup(sequences_group);
    for (int i = 0; i < key_combinations_count; ++i) {
        const QVariant stored = settings.value(table[i].ini_key);
        if (!stored.isValid())
            continue;
        const QString text = text_value(stored);
        // A stored text that is no key combination stays as it is: it binds
        // nothing, and the user sees it in the dialog to replace it.
        const QString portable = portable_key_text(text);
        table[i].sequence = portable.isEmpty() ? text : portable;
    }
    settings.endGroup();

    settings.beginGroup(phrases_group);
    for (int i = 0; i < key_combinations_count; ++i) {
        const QVariant stored = settings.value(table[i].ini_key);
        if (stored.isValid())
            table[i].voice_command = text_value(stored);
    }
    settings.endGroup();
}

QString store_sequence(const QString &path, const key_combinations &row)
{
    return store(path, sequences_group, row.ini_key, row.sequence);
}

QString store_voice_command(const QString &path, const key_combinations &row)
{
    return store(path, phrases_group, row.ini_key, row.voice_command);
}

} // namespace key_combination_settings
