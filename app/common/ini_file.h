#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

namespace orvanta {

// An INI file as every program reads and writes it: UTF-8, so Russian values
// written by one program read back unchanged in another.
class IniFile : public QSettings
{
public:
    explicit IniFile(const QString &path) : QSettings(path, QSettings::IniFormat) { setIniCodec("UTF-8"); }
};

// Stores value under key in group and writes the file at once; false when it
// could not be written.
inline bool write_ini_value(const QString &path, const QString &group, const QString &key, const QVariant &value)
{
    IniFile settings(path);
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace orvanta
