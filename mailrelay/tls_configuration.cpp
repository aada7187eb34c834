/*
 * Builds one TLS configuration and hands the same object to each caller.
 */
#include "tls_configuration.h"

namespace {

QSslConfiguration build(const QList<QSslCertificate>& extra_ca)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    authorities += extra_ca;
    tls.setCaCertificates(authorities);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

} // namespace

const QSslConfiguration& tls_configuration(const QList<QSslCertificate>& extra_ca)
{
    // Built by the first call, under the language's lock for statics; a list passed by later calls
    // has no effect.
    static const QSslConfiguration tls = build(extra_ca);
    return tls;
}
