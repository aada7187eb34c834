/*
 * Reads and writes the installation settings by path alone. No open settings object is kept
 * between calls, so a read sees what another program has stored since the last one.
 */
#include "client_settings.h"

#include "data_folder.h"
#include "ini_file.h"
#include "protection.h"

#include <QFileInfo>

namespace {

// TcpClient compares results with its own copy of this word, so the two must stay equal. A key
// that really holds this text looks the same as a missing one.
const QString missing = QStringLiteral("unknown");

} // namespace

ClientSettings::ClientSettings()
    : ClientSettings(orvanta::resolve_data_folder() + QStringLiteral("/settings.ini"))
{
}

ClientSettings::ClientSettings(const QString &filePath) : path(filePath) {}

QString ClientSettings::text(const QString &group, const QString &key) const
{
    orvanta::IniFile settings(path);
    settings.beginGroup(group);
    return settings.value(key, missing).toString();
}

// A failed write is only reported as a warning; the caller gets no result and carries on.
void ClientSettings::write(const QString &group, const QString &key, const QVariant &value)
{
    orvanta::ensure_private_folder(QFileInfo(path).absolutePath());
    if (!orvanta::write_ini_value(path, group, key, value))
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
