/*
 * Builds the relay's settings from the process environment. Numbers pass through one range-checked
 * reader that leaves the built-in default in place on bad input, so a typing mistake costs a
 * warning and not the start. The token is taken as it stands, and the extra certificates come
 * last, from a size-limited read of a PEM file.
 */
#include "relay_settings.h"

#include "data_folder.h"
#include "regular_file_read.h"

namespace {

// A file of certificates far above any a relay trusts.
constexpr qint64 ca_file_byte_limit = 16 * 1024 * 1024;

template <typename T>
void read_number(const char* name, T* value, qint64 low, qint64 high, QStringList* warnings)
{
    const QByteArray text = qgetenv(name);
    // An unset variable and one set to nothing look alike here: both keep the default without a
    // warning.
    if (text.isEmpty())
        return;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // The range is checked in 64 bits, before the narrowing cast: 65537 given as a port is refused
    // here, while the cast to quint16 would turn it into 1.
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
        // Read whole and bounded: a name that stands for a FIFO or a device
        // would hold the relay's start for good.
        QByteArray pem;
        QString fault;
        regular_file_fault kind = regular_file_fault::none;
        if (!read_regular_file(ca_file, ca_file_byte_limit, &pem, &fault, &kind))
            warnings->append(QStringLiteral("SENDRIK_CA_FILE: нельзя прочитать «%1»: %2")
                                 .arg(ca_file, regular_file_refusal(kind, fault, ca_file_byte_limit)));
        else {
            s.extra_ca = QSslCertificate::fromData(pem, QSsl::Pem);
            // fromData reports no error of its own; a file without a readable certificate shows
            // only as an empty list.
            if (s.extra_ca.isEmpty())
                warnings->append(QStringLiteral("SENDRIK_CA_FILE: в «%1» нет сертификатов PEM").arg(ca_file));
        }
    }
    return s;
}
