#include "serial_port_entry.h"

#include <QSerialPortInfo>

QList<serial_port_entry> system_serial_ports()
{
    QList<serial_port_entry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.description(), info.vendorIdentifier(), info.productIdentifier()});
    return ports;
}
