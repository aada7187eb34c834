#include "installation_settings.h"

#include "globals.h"
#include "protection.h"

#include <QSqlDatabase>

namespace installation {
namespace {

const QString group = QStringLiteral("Installation");

QString text_setting(const QString &key, const QString &fallback)
{
    const QString value = settings_value(key, fallback, group).toString().trimmed();
    return value.isEmpty() ? fallback : value;
}

int port_setting(const QString &key)
{
    bool ok = false;
    const QVariant value = settings_value(key, 5432, group);
    const int port = value.toInt(&ok);
    if (ok && port > 0 && port < 65536)
        return port;
    // A port no server can have: the connection goes to the usual one, and
    // whoever looks for the reason finds it in the log.
    qWarning("settings.ini [%s] %s=%s is no port (1 to 65535): port 5432 is used instead",
             qUtf8Printable(group), qUtf8Printable(key), qUtf8Printable(value.toString()));
    return 5432;
}

QString password_setting(const QString &key)
{
    const std::optional<QByteArray> secret = orvanta::read_protected_setting(settings_file_path(), group, key);
    return secret ? QString::fromUtf8(*secret) : QString();
}

} // namespace

endpoint local_server()
{
    endpoint where;
    where.host = text_setting(QStringLiteral("local_host"), QStringLiteral("localhost"));
    where.port = port_setting(QStringLiteral("local_port"));
    where.user = text_setting(QStringLiteral("local_user"), QStringLiteral("postgres"));
    where.password = password_setting(QStringLiteral("local_password"));
    return where;
}

endpoint remote_server(const QString &host)
{
    endpoint where;
    where.host = host;
    where.port = port_setting(QStringLiteral("server_port"));
    where.user = text_setting(QStringLiteral("server_user"), QStringLiteral("postgres"));
    where.password = password_setting(QStringLiteral("server_password"));
    return where;
}

QString update_host()
{
    return settings_value(QStringLiteral("update_host"), QString(), group).toString().trimmed();
}

std::optional<QByteArray> initial_password(const QString &key)
{
    return orvanta::read_protected_setting(settings_file_path(), group, key);
}

void apply(QSqlDatabase &db, const endpoint &where, int statement_timeout_ms, int connect_timeout_s)
{
    db.setHostName(where.host);
    db.setPort(where.port);
    db.setUserName(where.user);
    db.setPassword(where.password);
    // The schema is created with IF NOT EXISTS at every start; the server's
    // "already exists, skipping" notices are noise on the doctor's terminal.
    QString server_options = QStringLiteral("-c client_min_messages=warning");
    if (statement_timeout_ms > 0)
        server_options += QStringLiteral(" -c statement_timeout=%1").arg(statement_timeout_ms);
    // Keep-alives find a peer that went away without a word (a cable pulled,
    // a machine switched off) while a request waits for its answer.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;keepalives_interval=%3;"
                                        "keepalives_count=%4;options='%5'")
                             .arg(connect_timeout_s)
                             .arg(keepalive_idle_seconds)
                             .arg(keepalive_interval_seconds)
                             .arg(keepalive_count)
                             .arg(server_options));
}

} // namespace installation
