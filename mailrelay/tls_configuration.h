#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The TLS settings of every SMTP connection: the peer is always verified,
// against the system's certificate authorities and any extra ones the
// starter named. Built on first use (reading the system store takes a
// while) and shared, read-only, by all orders after that.
const QSslConfiguration& tls_configuration(const QList<QSslCertificate>& extra_ca);
