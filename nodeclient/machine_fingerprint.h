#pragma once

#include <QString>
#include <optional>

// What identifies this computer to the enrolment server.
namespace machine_fingerprint {

// The serial number of the system volume: on Linux the file system id of the
// root file system. Nothing when it cannot be read.
std::optional<quint64> system_volume_serial();

// The MD5 (32 lower-case hex digits) of the serial's lower-case hex text
// without leading zeros; without a serial, the readable concatenation of the
// system's type, kernel version, processor architecture and host name.
QString machineId(std::optional<quint64> serial);

// machineId of this computer.
QString machineId();

} // namespace machine_fingerprint
