#pragma once

#include "com_thread.h"
#include "serial_port_entry.h"

#include <QObject>

#include <cstdint>
#include <QString>
#include <QTimer>

// Front object of the USB-serial light controller, held by the main window.
// It looks for the controller's port once a second, turns each command slot
// into one frame for its port thread and reports port and device trouble.
class CustomDevice : public QObject
{
    Q_OBJECT

public:
    explicit CustomDevice(QObject *parent = nullptr);
    ~CustomDevice() override;

    // Seams for tests: the port list, the refresh and jog intervals.
    void setPortLister(serial_port_lister lister) { portLister = std::move(lister); }
    void setAccessCheck(serial_port_access_check check) { accessCheck = std::move(check); }
    void setRefreshInterval(int ms) { refreshTimer.setInterval(ms); }
    int refreshInterval() const { return refreshTimer.interval(); }
    void setJogInterval(int ms) { jogInterval = ms; }
    ComThread &portThread() { return thread; }
    QString currentPortName() const { return portName; }
    bool isConnectSent() const { return connectSent; }

signals:
    void detectedComPortName(QString s);
    void deviceBroken();
    void comportMessage(QString s);
    void CurrentGoodPortNameSignal(QString portname);
    // The controller's port is there but this user cannot open it; the
    // text says which port and why. Until that changes the controller is
    // reported as absent.
    void portUnavailable(QString message);

public slots:
    void RefreshCOM();

private slots:
    void ExtKeyRead();
    void InputRead();
    void ADCRead();
    void EncoderRead();
    void EncoderReset();
    void updatesteptimer();
    void ReadWorkError();
    void SW1_0();
    void SW1_1();
    void SW2_0();
    void SW2_1();
    void SW3_0();
    void SW3_1();
    void SW4_0();
    void SW4_1();
    void SW5_0();
    void SW5_1();
    void SW6_0();
    void SW6_1();
    void ReadMem();
    void processError(QString s);
    void processTimeout(QString s);
    void workingcomPortUpdate(QString s);
    void on_actionConnect_triggered();
    void on_actionDisconnect_triggered();
    void zoomplus_pressed();
    void zoomplus_released();
    void zoomminus_pressed();
    void zoomminus_released();
    void focusplus_pressed();
    void focusplus_released();
    void focusminus_pressed();
    void focusminus_released();
    void FocusPosGet();
    void FocusStart();
    void FocusEnd();
    void rsv_PWM(uchar value);
    void WriteMem(uint32_t PWMFREQ1, uint32_t PWMFREQ2, uint8_t sel_v_a, int serialnum);
    void ClearWorkError(ushort data);
    void ap_change(uchar position);
    void FocusSet(short data);

public slots:
    void EnLedUr();
    void DisLedUr();
    void EnLedRsv2();
    void DisLedRsv2();
    void EnLedL();
    void DisLedL();
    void EnLedR();
    void DisLedR();
    void EnLedRsv1();
    void DisLedRsv1();
    void l_PWM(uchar value);
    void r_PWM(uchar value);
    void connecttodevice();
    void SendLastCommands();

private:
    void send();
    void output(uchar number, bool on);
    void jogPress(int axis, int step);
    void jogRelease(int axis);
    void sendJog(qint8 value);
    void markUnusable(const QString &name, const QString &message, bool fromAccessCheck);
    void onPortOpenFailed(const QString &name, int code, const QString &reason);

    ComThread thread;
    QString portName;
    bool portPresent = false;
    bool connectSent = false;
    QTimer refreshTimer;
    QTimer *jogTimer = nullptr;
    int jogInterval = 1000;
    int jogAxis = 0;
    int jogStep = 0;
    serial_port_lister portLister = latest_system_serial_ports;
    serial_port_access_check accessCheck = serial_port_access_problem;
    // The port found that cannot be used, until it vanishes (or, when only
    // its permissions stood in the way, until they allow it).
    QString unusablePort;
    bool unusableByAccess = false;
};
