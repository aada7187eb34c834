#pragma once

#include <QObject>
#include <QString>

// Front object of the USB-serial light controller, held by the main window.
// The port discovery, the frame protocol and the port thread come with the
// controller itself; until then it reports nothing and sends nothing.
class CustomDevice : public QObject
{
    Q_OBJECT

public:
    explicit CustomDevice(QObject *parent = nullptr);
    ~CustomDevice() override;

signals:
    void detectedComPortName(QString s);
    void deviceBroken();
    void comportMessage(QString s);
    void CurrentGoodPortNameSignal(QString portname);

private:
    QString portName;
    bool portPresent = false;
    bool connectSent = false;
};
