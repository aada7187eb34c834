/*
 * Builds seven-byte command frames and writes them to the serial port at once. The zoom, focus and
 * stop calls all go through frame() and write_frame(), and the state of the port is told to the
 * owner by signals only. Movement is ended by a stop frame from a single-shot timer.
 */
#include "pelco_d_camera.h"

#include <QSerialPortInfo>
#include <QTimer>

namespace {

const quint8 sync_byte = 0xFF;
const quint8 address = 0x01;
const quint8 focus_near_command1 = 0x01;

} // namespace

PelcoDCamera::PelcoDCamera(QObject *parent) : QObject(parent)
{
    connect(&port, &QSerialPort::errorOccurred, this, &PelcoDCamera::handleError);
}

PelcoDCamera::~PelcoDCamera()
{
    // Cut before closing, so that an error raised by close() cannot reach handleError on an object
    // being destroyed.
    port.disconnect(this);
    if (port.isOpen())
        port.close();
}

void PelcoDCamera::open_port(const QString &port_name)
{
    // An open port gives disconnected() here and then connected() below; a closed one skips the
    // first signal.
    close_port();
    port.setPortName(port_name);
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (port.open(QIODevice::ReadWrite))
        emit connected();
    else
        emit errorOccurred(tr("Failed to open port %1: %2").arg(port_name, port.errorString()));
}

void PelcoDCamera::close_port()
{
    if (!port.isOpen())
        return;
    port.close();
    emit disconnected();
}

bool PelcoDCamera::is_port_open() const
{
    return port.isOpen();
}

void PelcoDCamera::refresh_ports()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names << info.portName();
    emit availablePortsChanged(names);
}

QByteArray PelcoDCamera::frame(quint8 command1, quint8 command2)
{
    QByteArray bytes;
    bytes.append(char(sync_byte));
    bytes.append(char(address));
    bytes.append(char(command1));
    bytes.append(char(command2));
    bytes.append(char(0x00));
    bytes.append(char(0x00));
    // Pelco-D checksum: bytes 2 to 6 summed modulo 256.
    quint8 sum = 0;
    // The sum starts at index 1, leaving out the sync byte. Zoom tele gives 01 + 00 + 20 + 00 + 00
    // = 21, so the frame is FF 01 00 20 00 00 21; stop ends in 01.
    for (int i = 1; i < bytes.size(); ++i)
        sum = quint8(sum + quint8(bytes.at(i)));
    bytes.append(char(sum));
    return bytes;
}

void PelcoDCamera::send_zoom_command(quint8 command, int speed)
{
    Q_UNUSED(speed)
    write_frame(frame(0x00, command));
}

void PelcoDCamera::zoom_tele(int speed)
{
    send_zoom_command(zoom_tele_command, speed);
}

void PelcoDCamera::zoom_wide(int speed)
{
    send_zoom_command(zoom_wide_command, speed);
}

void PelcoDCamera::focus_near()
{
    write_frame(frame(focus_near_command1, 0x00));
}

void PelcoDCamera::focus_far()
{
    write_frame(frame(0x00, focus_far_command));
}

void PelcoDCamera::stop_after(int ms)
{
    // With this object as context, a shot still waiting when it is destroyed is dropped.
    QTimer::singleShot(ms, this, [this] { send_zoom_command(stop_command, 0); });
}

void PelcoDCamera::handleError(QSerialPort::SerialPortError error)
{
    // The signal's type has a NoError value too, which is not passed on as a failure.
    if (error != QSerialPort::NoError)
        emit errorOccurred(port.errorString());
}

void PelcoDCamera::write_frame(const QByteArray &bytes)
{
    // A closed port skips the command silently. The command leaves now, not
    // at the event loop's next pass: a stop is timed to the head's motion.
    if (port.isOpen()) {
        port.write(bytes);
        port.flush();
    }
}
