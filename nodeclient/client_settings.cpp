#include "client_settings.h"

#include "data_folder.h"
#include "protection.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString missing = QStringLiteral("unknown");

} // namespace

ClientSettings::ClientSettings()
    : ClientSettings(orvanta::resolve_data_folder() + QStringLiteral("/settings.ini"))
{
}

ClientSettings::ClientSettings(const QString &filePath) : path(filePath) {}

QString ClientSettings::text(const QString &group, const QString &key) const
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    return settings.value(key, missing).toString();
}

void ClientSettings::write(const QString &group, const QString &key, const QVariant &value)
{
    orvanta::ensure_private_folder(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning("nodeclient: cannot write %s", qPrintable(path));
}

void ClientSettings::write_message(const QString &group, const QString &key, const QString &message)
{
    write(group, key, message.toUtf8());
}

std::optional<QByteArray> ClientSettings::company_password() const
{
    return orvanta::read_protected_setting(path, QStringLiteral("Installation"), QStringLiteral("company_password"));
}
