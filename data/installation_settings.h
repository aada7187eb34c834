#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QSqlDatabase;

// Where the database servers of this installation are, read from
// settings.ini [Installation] at each use. Passwords exist only in protected
// form there; an empty password leaves authentication to libpq's own sources
// (PGPASSFILE, ~/.pgpass, trust or peer).
namespace installation {

struct endpoint
{
    QString host;
    int port = 5432;
    QString user;
    QString password;
};

// The PostgreSQL server of this machine: local_host, local_port, local_user
// and the protected local_password.
endpoint local_server();

// A server of the clinic (replication or update server) on the given host:
// server_port, server_user and the protected server_password.
endpoint remote_server(const QString &host);

// Host of the update server (update_host); empty when none is configured.
QString update_host();

// The initial password of a seeded account (protected key such as
// admin_initial_password); nullopt when the installation set none.
std::optional<QByteArray> initial_password(const QString &key);

// Points a connection at an endpoint, with a connect timeout so that an
// unreachable server cannot hold the worker (and the login) for long, and
// TCP keep-alives. A positive statement timeout bounds every statement on
// the connection at the server. One opening waits connect_timeout_s at most
// (libpq takes no less than 2 s).
constexpr int connect_timeout_seconds = 10;
void apply(QSqlDatabase &db, const endpoint &where, int statement_timeout_ms = 0,
           int connect_timeout_s = connect_timeout_seconds);

constexpr int keepalive_idle_seconds = 10;
constexpr int keepalive_interval_seconds = 5;
constexpr int keepalive_count = 3;

} // namespace installation
