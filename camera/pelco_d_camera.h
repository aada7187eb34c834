#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

// The motorised zoom and focus head of the SG camera, spoken to in Pelco-D
// over a serial port. A command starts the head moving and only the stop
// frame ends the movement, so callers follow every command with stop_after.
// Nothing is read back from the head. GUI thread only.
class PelcoDCamera : public QObject
{
    Q_OBJECT

public:
    explicit PelcoDCamera(QObject *parent = nullptr);
    // Closes the port without emitting disconnected(): the owner is being
    // torn down and its receivers may be gone already.
    ~PelcoDCamera() override;

    // Closes the port first, then opens the named one at 9600 baud, 8 data
    // bits, no parity, 1 stop bit, no flow control.
    void open_port(const QString &port_name);
    void close_port();
    bool is_port_open() const;
    // Reports the serial ports of the system through availablePortsChanged.
    void refresh_ports();

    // The speed is accepted for the callers' sake; the head moves at its own.
    void send_zoom_command(quint8 command, int speed);
    void zoom_tele(int speed);
    void zoom_wide(int speed);
    void focus_near();
    void focus_far();
    // Sends the stop frame once after ms milliseconds; every call starts its
    // own shot.
    void stop_after(int ms);

    // The seven-byte frame for address 1 with zero data bytes.
    static QByteArray frame(quint8 command1, quint8 command2);

    static const quint8 zoom_tele_command = 0x20;
    static const quint8 zoom_wide_command = 0x40;
    static const quint8 focus_far_command = 0x80;
    static const quint8 stop_command = 0x00;

signals:
    void connected();
    void disconnected();
    void errorOccurred(QString error);
    void availablePortsChanged(QStringList ports);

private slots:
    void handleError(QSerialPort::SerialPortError error);

private:
    void write_frame(const QByteArray &bytes);

    QSerialPort port;
};
