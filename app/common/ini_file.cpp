/*
 * Puts a check in front of QSettings. The constructor reads the file once through
 * read_regular_file() and creates the QSettings object only if nothing speaks against it. Every
 * forwarding method tests that object first, so on a refused file reads give the fallback or an
 * empty list and writes do nothing. Callers learn of a refusal from status() or refusal(), not
 * from the individual calls.
 */
#include "ini_file.h"

#include "regular_file_read.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace orvanta {
namespace {

// Why a settings file is not taken; empty when it may be opened.
QString refusal_of(const QString &path, qint64 byte_limit)
{
    QString fault;
    regular_file_fault kind = regular_file_fault::none;
    // No buffer is passed because only the verdict matters here. A missing file counts as
    // accepted, or the first write could never create it.
    if (read_regular_file(path, byte_limit, nullptr, &fault, &kind) || kind == regular_file_fault::missing)
        return QString();
    return regular_file_refusal(kind, fault, byte_limit);
}

// Each refused file is said once while it stays refused, not at every read
// of a setting.
void note_refusal(const QString &path, const QString &why)
{
    static QMutex lock;
    static QSet<QString> said;
    const QMutexLocker hold(&lock);
    // An accepted file loses its mark, so a later refusal of the same path is logged again. The
    // set is shared by all instances in the process, hence the lock.
    if (why.isEmpty()) {
        said.remove(path);
        return;
    }
    if (said.contains(path))
        return;
    said.insert(path);
    qWarning("The settings file %s is not read nor written: %s", qUtf8Printable(path), qUtf8Printable(why));
}

} // namespace

IniFile::IniFile(const QString &path, qint64 byte_limit) : path(path), refused_because(refusal_of(path, byte_limit))
{
    note_refusal(path, refused_because);
    if (!refused_because.isEmpty())
        return;
    settings.emplace(path, QSettings::IniFormat);
    // Must come before the first access to a value: keys and values are decoded with the codec set
    // at that moment.
    settings->setIniCodec("UTF-8");
}

void IniFile::beginGroup(const QString &prefix)
{
    if (settings)
        settings->beginGroup(prefix);
}

void IniFile::endGroup()
{
    if (settings)
        settings->endGroup();
}

QVariant IniFile::value(const QString &key, const QVariant &fallback) const
{
    return settings ? settings->value(key, fallback) : fallback;
}

bool IniFile::contains(const QString &key) const
{
    return settings && settings->contains(key);
}

QStringList IniFile::childGroups() const
{
    return settings ? settings->childGroups() : QStringList();
}

QStringList IniFile::childKeys() const
{
    return settings ? settings->childKeys() : QStringList();
}

QStringList IniFile::allKeys() const
{
    return settings ? settings->allKeys() : QStringList();
}

void IniFile::setValue(const QString &key, const QVariant &value)
{
    if (settings)
        settings->setValue(key, value);
}

void IniFile::remove(const QString &key)
{
    if (settings)
        settings->remove(key);
}

void IniFile::beginWriteArray(const QString &prefix, int size)
{
    if (settings)
        settings->beginWriteArray(prefix, size);
}

void IniFile::setArrayIndex(int index)
{
    if (settings)
        settings->setArrayIndex(index);
}

void IniFile::endArray()
{
    if (settings)
        settings->endArray();
}

void IniFile::sync()
{
    if (settings)
        settings->sync();
}

QSettings::Status IniFile::status() const
{
    // With no QSettings object there is no status to ask for, and NoError would make
    // write_ini_value() report a dropped write as done.
    return settings ? settings->status() : QSettings::AccessError;
}

bool write_ini_value(const QString &path, const QString &group, const QString &key, const QVariant &value)
{
    IniFile settings(path);
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    // setValue() only changes the copy in memory. The status tells whether the write worked only
    // after sync() has tried it.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace orvanta
