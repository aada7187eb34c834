#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace orvanta {

// The largest INI file taken in: the programs' own hold a few kilobytes.
constexpr qint64 ini_file_byte_limit = 1024 * 1024;

// An INI file as every program reads and writes it: UTF-8, so Russian values
// written by one program read back unchanged in another.
//
// The name is looked at first, without waiting, through the bounded
// regular-file read: a FIFO (whose open waits for a writer for good), a
// device (a link to /dev/zero never ends), a folder or a file above the
// bound is never handed to QSettings. Such a file reads as empty, nothing
// is written into it, status() is AccessError and refusal() says why; the
// log says it once. A missing file is no refusal: it reads as empty and is
// made by the first write.
class IniFile
{
public:
    explicit IniFile(const QString &path, qint64 byte_limit = ini_file_byte_limit);
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    // Why the file was not taken, in the doctor's words (a phrase to follow
    // a colon); empty when it was.
    QString refusal() const { return refused_because; }
    QString fileName() const { return path; }

    void beginGroup(const QString &prefix);
    void endGroup();
    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    bool contains(const QString &key) const;
    QStringList childGroups() const;
    QStringList childKeys() const;
    QStringList allKeys() const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void beginWriteArray(const QString &prefix, int size);
    void setArrayIndex(int index);
    void endArray();
    void sync();
    QSettings::Status status() const;

private:
    QString path;
    QString refused_because;
    std::optional<QSettings> settings;
};

// Stores value under key in group and writes the file at once; false when it
// could not be written (a file that is refused is not written).
bool write_ini_value(const QString &path, const QString &group, const QString &key, const QVariant &value);

} // namespace orvanta
