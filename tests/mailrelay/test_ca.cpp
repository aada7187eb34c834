/*
 * Makes a throwaway certificate authority and a server certificate with the openssl command, in a
 * temporary folder. make writes the extension file, runs openssl three times through run_openssl
 * and loads the results into the members, so the getters hold nothing useful before it succeeds.
 * The folder goes away with the object, which must therefore outlive whatever reads ca_file.
 */
#include "test_ca.h"

#include <QFile>
#include <QProcess>

bool TestCa::run_openssl(const QStringList& arguments, QString* error)
{
    QProcess openssl;
    // The commands name their files without a path, so they resolve inside the temporary folder.
    openssl.setWorkingDirectory(dir_.path());
    openssl.start(QStringLiteral("openssl"), arguments);
    // The wait also fails when openssl cannot be started. The exit code means something only after
    // a normal exit, so that is checked first.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2").arg(arguments.first(), QString::fromUtf8(openssl.readAllStandardError()));
        return false;
    }
    return true;
}

bool TestCa::make(QString* error)
{
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    QFile ext(dir_.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly)) {
        *error = ext.errorString();
        return false;
    }
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.2\n");
    // Closing flushes the buffered text before openssl reads the file.
    ext.close();
    // Without -nodes openssl would ask for a passphrase to encrypt the key, and nobody is there to
    // answer.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The order matters: signing needs the authority's files and the request, and the first
    // failure stops the chain.
    if (!run_openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                         + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                       "/CN=Orvanta relay test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                                       "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                     error)
        || !run_openssl(QStringList{QStringLiteral("req")} + ec
                            + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"},
                        error)
        || !run_openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                        error))
        return false;

    QFile cert(dir_.filePath(QStringLiteral("server.pem")));
    QFile key(dir_.filePath(QStringLiteral("server.key")));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the server certificate");
        return false;
    }
    certificate_ = QSslCertificate(&cert, QSsl::Pem);
    // The algorithm must match the key type requested in ec above.
    key_ = QSslKey(&key, QSsl::Ec, QSsl::Pem);
    if (certificate_.isNull() || key_.isNull()) {
        *error = QStringLiteral("the server certificate or key does not load");
        return false;
    }
    return true;
}
