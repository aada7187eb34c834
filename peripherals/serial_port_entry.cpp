#include "serial_port_entry.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <QThreadPool>
#include <QWaitCondition>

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

namespace {

// The readings shared by every caller; it stays for the whole program, so a
// reading still running at the end has somewhere to put its answer.
struct port_readings
{
    QMutex lock;
    QWaitCondition read;
    QList<serial_port_entry> latest;
    bool have_latest = false;
    bool reading = false;
};

port_readings &readings()
{
    static auto *shared = new port_readings;
    return *shared;
}

} // namespace

QList<serial_port_entry> latest_system_serial_ports()
{
    port_readings &state = readings();
    QMutexLocker hold(&state.lock);
    if (!state.reading) {
        state.reading = true;
        QThreadPool::globalInstance()->start([&state] {
            const QList<serial_port_entry> ports = system_serial_ports();
            QMutexLocker done(&state.lock);
            state.latest = ports;
            state.have_latest = true;
            state.reading = false;
            state.read.wakeAll();
        });
    }
    while (!state.have_latest)
        state.read.wait(&state.lock);
    return state.latest;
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
