#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// A certificate authority made for one test run with the openssl command,
// and a server certificate it signed for localhost, 127.0.0.1 and 127.0.0.2.
class TestCa
{
public:
    bool make(QString* error);

    QString ca_file() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    QSslCertificate server_certificate() const { return certificate_; }
    QSslKey server_key() const { return key_; }

private:
    bool run_openssl(const QStringList& arguments, QString* error);

    QTemporaryDir dir_;
    QSslCertificate certificate_;
    QSslKey key_;
};
