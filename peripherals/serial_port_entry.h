#pragma once

#include <QList>
#include <QString>

#include <functional>

// What port discovery needs to know of one serial port of the system.
struct serial_port_entry
{
    QString name;
    QString description;
    quint16 vendor = 0;
    quint16 product = 0;
};

using serial_port_lister = std::function<QList<serial_port_entry>()>;

// The system's serial ports in the order the system gives them.
QList<serial_port_entry> system_serial_ports();

// The same list as last read, for a caller that looks again and again (the
// light controller's search, once a second, on the window's thread): asking
// the system takes tens of milliseconds, so each call starts a fresh reading
// on a pool thread and answers the previous one at once. Only the very first
// call waits for its reading. A port that comes or goes is seen one call later.
QList<serial_port_entry> latest_system_serial_ports();

// Why this user is refused reading and writing the port of this name (the
// system's text), or empty when not refused. Only looks: opens nothing.
QString serial_port_access_problem(const QString &portName);
using serial_port_access_check = std::function<QString(const QString &portName)>;
