#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

// Everything the relay takes from its starter. The relay has no command line
// and no settings file, so the few knobs (the access token, and the ports and
// timers tests drive) come from the environment.
struct RelaySettings
{
    static constexpr quint16 default_listen_port = 8081;
    static constexpr quint16 default_implicit_tls_port = 465;
    static constexpr int default_idle_ms = 30000;
    // A connection gets this long in all to deliver its order, however
    // often it sends a little.
    static constexpr int default_read_deadline_ms = 120000;
    static constexpr int default_connect_timeout_ms = 10000;
    static constexpr int default_step_timeout_ms = 60000;
    static constexpr int default_accept_retry_ms = 1000;
    static constexpr qint64 max_order_bytes = 1024 * 1024;

    quint16 listen_port = default_listen_port;
    quint16 implicit_tls_port = default_implicit_tls_port;
    int idle_ms = default_idle_ms;
    int read_deadline_ms = default_read_deadline_ms;
    int connect_timeout_ms = default_connect_timeout_ms;
    int step_timeout_ms = default_step_timeout_ms;
    int accept_retry_ms = default_accept_retry_ms;
    QByteArray token;
    // The workstation's data folder, found by the same rule as the
    // workstation's: attachments come only from its picture and video folders.
    QString data_folder;
    QList<QSslCertificate> extra_ca;

    // Reads SENDRIK_* variables; a malformed value keeps the default and is
    // reported in `warnings`.
    static RelaySettings from_environment(QStringList* warnings);
};
