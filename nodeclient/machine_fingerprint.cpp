/*
 * Derives a stable text for this computer from its system volume, or from system properties when
 * the volume gives no number.
 */
#include "machine_fingerprint.h"

#include <QCryptographicHash>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/statvfs.h>
#include <cstring>
#endif

namespace machine_fingerprint {

std::optional<quint64> system_volume_serial()
{
#ifdef Q_OS_WIN
    DWORD serial = 0;
    if (!GetVolumeInformationW(L"C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    return static_cast<quint64>(serial);
#else
    struct statvfs info;
    if (statvfs("/", &info) != 0)
        return std::nullopt;
    quint64 id = 0;
    // The type and size of f_fsid differ between systems, so its bytes are copied, at most eight;
    // a shorter one leaves the rest of id zero.
    std::memcpy(&id, &info.f_fsid, qMin(sizeof id, sizeof info.f_fsid));
    // File systems without an id report zero; that names no machine.
    if (id == 0)
        return std::nullopt;
    return id;
#endif
}

QString machineId(std::optional<quint64> serial)
{
    // This form is not hashed, and it changes with a kernel update or a new host name.
    if (!serial) {
        return QSysInfo::productType() + QSysInfo::kernelVersion() + QSysInfo::currentCpuArchitecture()
            + QSysInfo::machineHostName();
    }
    // The hash covers the hex text and not the number's bytes: 171 is hashed as "ab". Another
    // format would give the same computer a different id.
    const QByteArray text = QByteArray::number(*serial, 16);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QString machineId()
{
    return machineId(system_volume_serial());
}

} // namespace machine_fingerprint
