#include "relay_settings.h"

#include "data_folder.h"

#include <QFile>

namespace {

template <typename T>
void read_number(const char* name, T* value, qint64 low, qint64 high, QStringList* warnings)
{
    const QByteArray text = qgetenv(name);
    if (text.isEmpty())
        return;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < low || number > high) {
        warnings->append(QStringLiteral("%1: недопустимое значение «%2», оставлено %3")
                             .arg(QString::fromLatin1(name), QString::fromUtf8(text))
                             .arg(*value));
        return;
    }
    *value = static_cast<T>(number);
}

} // namespace

RelaySettings RelaySettings::from_environment(QStringList* warnings)
{
    RelaySettings s;
    read_number("SENDRIK_PORT", &s.listen_port, 1, 65535, warnings);
    read_number("SENDRIK_IMPLICIT_TLS_PORT", &s.implicit_tls_port, 1, 65535, warnings);
    read_number("SENDRIK_IDLE_MS", &s.idle_ms, 1, 3600000, warnings);
    read_number("SENDRIK_READ_DEADLINE_MS", &s.read_deadline_ms, 1, 3600000, warnings);
    read_number("SENDRIK_CONNECT_TIMEOUT_MS", &s.connect_timeout_ms, 1, 3600000, warnings);
    read_number("SENDRIK_STEP_TIMEOUT_MS", &s.step_timeout_ms, 1, 3600000, warnings);
    read_number("SENDRIK_ACCEPT_RETRY_MS", &s.accept_retry_ms, 1, 3600000, warnings);
    s.token = qgetenv("SENDRIK_TOKEN");
    s.data_folder = orvanta::resolve_data_folder();

    const QString ca_file = qEnvironmentVariable("SENDRIK_CA_FILE");
    if (!ca_file.isEmpty()) {
        QFile file(ca_file);
        if (!file.open(QIODevice::ReadOnly))
            warnings->append(QStringLiteral("SENDRIK_CA_FILE: нельзя открыть «%1»: %2").arg(ca_file, file.errorString()));
        else {
            s.extra_ca = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
            if (s.extra_ca.isEmpty())
                warnings->append(QStringLiteral("SENDRIK_CA_FILE: в «%1» нет сертификатов PEM").arg(ca_file));
        }
    }
    return s;
}
