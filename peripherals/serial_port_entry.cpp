#include "serial_port_entry.h"

#include <QFile>

#include <QSerialPortInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

QList<serial_port_entry> system_serial_ports()
{
    QList<serial_port_entry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.description(), info.vendorIdentifier(), info.productIdentifier()});
    return ports;
}

QString serial_port_access_problem(const QString &portName)
{
    if (portName.isEmpty())
        return QString();
    const QString path = portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0)
        return QString();
    // Anything but a refusal (a node not there yet) is left to the open.
    const int error = errno;
    if (error != EACCES && error != EPERM)
        return QString();
    return QString::fromLocal8Bit(std::strerror(error));
}
