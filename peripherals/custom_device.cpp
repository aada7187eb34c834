/*
 * Finds the serial port the light controller is on and turns commands into frames for the port
 * thread. RefreshCOM runs on a timer, picks a port by its USB ids and emits detectedComPortName,
 * which comes back into workingcomPortUpdate and sets portName, the port that send uses. A port
 * that fails the access check or the open is held in unusablePort and announced as an empty name.
 * Commands share one builder that holds one frame, so a build call must be followed by send before
 * the next build. Jog moves run from their own timer between press and release.
 */
#include "custom_device.h"

#include "connection_check.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Used only to count look-alike adapters in RefreshCOM; the port itself is chosen by the vendor
// and product ids below.
const QString usb_serial_description = QStringLiteral("Устройство с последовательным интерфейсом USB");
constexpr quint16 controller_vendor = 0x045B;
constexpr quint16 controller_product = 0;

QString access_denied_text(const QString &port, const QString &reason)
{
    // A free function has no tr(), so the translation context is named by hand. The two-argument
    // arg() fills both places in one pass, so a "%1" inside the system's reason stays as text.
    return QCoreApplication::translate("CustomDevice",
                                       "Нет доступа к порту %1 контроллера освещения (%2). Контроллер не подключён: "
                                       "добавьте пользователя в группу dialout и войдите в систему заново или "
                                       "установите правила udev программы (70-orvanta.rules) и переподключите "
                                       "контроллер.")
        .arg(port, reason);
}

QString open_failed_text(const QString &port, const QString &reason)
{
    return QCoreApplication::translate("CustomDevice",
                                       "Не удалось открыть порт %1 контроллера освещения (%2). Контроллер не подключён.")
        .arg(port, reason);
}

} // namespace

CustomDevice::CustomDevice(QObject *parent) : QObject(parent)
{
    // Each connect result is gathered in ok, so a single check at the end covers them all.
    bool ok = true;
    ok &= bool(connect(this, &CustomDevice::detectedComPortName, this, &CustomDevice::workingcomPortUpdate));
    ok &= bool(connect(&refreshTimer, &QTimer::timeout, this, &CustomDevice::RefreshCOM));
    ok &= bool(connect(&thread, &ComThread::error, this, &CustomDevice::processError));
    ok &= bool(connect(&thread, &ComThread::timeout, this, &CustomDevice::processTimeout));
    ok &= bool(connect(&thread, &ComThread::portOpenFailed, this, &CustomDevice::onPortOpenFailed));
    // Passing this as the context ties the lambda to this object's thread: a signal emitted on the
    // port thread is queued and handled here.
    ok &= bool(connect(&thread, &ComThread::response, this, [this](const QString &s) { emit comportMessage(s); }));
    check_connected(ok, Q_FUNC_INFO);
    refreshTimer.setInterval(1000);
    refreshTimer.start();
}

// The refresh timer goes first, then the port thread, whose destructor stops
// and joins it.
CustomDevice::~CustomDevice()
{
    refreshTimer.stop();
    delete jogTimer;
}

// One pass of the port search. Its results leave through detectedComPortName, and a port is
// released from unusablePort here and nowhere else.
void CustomDevice::RefreshCOM()
{
    const QList<serial_port_entry> ports = portLister ? portLister() : QList<serial_port_entry>();
    if (ports.isEmpty())
        emit comportMessage(QStringLiteral("No available ComPorts"));
    bool described = false;
    QString candidate;
    for (const serial_port_entry &port : ports) {
        if (port.description.contains(usb_serial_description)) {
            // A second adapter with this description ends the pass before detectedComPortName is
            // emitted, so portName and the unusable mark keep their earlier values.
            if (described) {
                emit comportMessage(QStringLiteral("too many devices"));
                return;
            }
            described = true;
        }
        // Both ids must match; with several matching ports the last one in the list wins.
        if (port.product == controller_product && port.vendor == controller_vendor)
            candidate = port.name;
    }
    if (candidate != unusablePort) {
        // Gone, or another port: it is tried afresh.
        unusablePort.clear();
        // Only a port refused by the access check is asked about again here. One that failed to
        // open stays marked until it leaves the list or another port takes its place.
        unusableByAccess = false;
    } else if (unusableByAccess && accessCheck && accessCheck(candidate).isEmpty()) {
        unusablePort.clear();
        unusableByAccess = false;
    }
    // The port already in use is skipped because candidate equals portName, so the access check
    // runs for a newly found port and not on every tick.
    if (!candidate.isEmpty() && unusablePort.isEmpty() && candidate != portName && accessCheck) {
        const QString problem = accessCheck(candidate);
        if (!problem.isEmpty())
            markUnusable(candidate, access_denied_text(candidate, problem), true);
    }
    // An unusable port is reported as an empty name, which makes the controller look absent to
    // listeners and to workingcomPortUpdate.
    emit detectedComPortName(candidate == unusablePort ? QString() : candidate);
}

// Records the port and tells the user why, but does not clear portName. The caller must follow
// with detectedComPortName: RefreshCOM does so at its end, onPortOpenFailed directly.
void CustomDevice::markUnusable(const QString &name, const QString &message, bool fromAccessCheck)
{
    unusablePort = name;
    unusableByAccess = fromAccessCheck;
    connectSent = false;
    emit portUnavailable(message);
}

void CustomDevice::onPortOpenFailed(const QString &name, int code, const QString &reason)
{
    // A report about a port given up meanwhile changes nothing.
    if (name.isEmpty() || name != portName || name == unusablePort)
        return;
    // The flag is false even for a permission error. With true, a passing access check at the next
    // refresh would release the port and start the failing open over again.
    markUnusable(name,
                 code == int(QSerialPort::PermissionError) ? access_denied_text(name, reason)
                                                           : open_failed_text(name, reason),
                 false);
    emit detectedComPortName(QString());
}

// RefreshCOM repeats the same name on each tick, so connectSent is cleared only on the step from
// absent to present; clearing it every time would let the connect frame go out again and again.
void CustomDevice::workingcomPortUpdate(QString s)
{
    portName = s;
    if (s.isEmpty()) {
        portPresent = false;
    } else if (!portPresent) {
        connectSent = false;
        portPresent = true;
    }
}

void CustomDevice::processError(QString s)
{
    // The port thread's error is recognised by its text, so this phrase must stay in step with the
    // message the thread emits. Clearing connectSent lets the next connecttodevice send a new
    // connect frame.
    if (s.contains(QStringLiteral("3 times read timeout"))) {
        connectSent = false;
        emit deviceBroken();
    }
}

void CustomDevice::processTimeout(QString) {}
void CustomDevice::on_actionConnect_triggered() {}
void CustomDevice::on_actionDisconnect_triggered() {}

void CustomDevice::send() { thread.transaction(portName); }

void CustomDevice::output(uchar number, bool on)
{
    thread.builder.buildOutput(number, on ? 1 : 0);
    send();
}

// Sends the connect frame once per appearance of the port. The flag is set when the frame is
// queued, not when the controller answers.
void CustomDevice::connecttodevice()
{
    if (connectSent)
        return;
    thread.builder.buildConnect();
    send();
    connectSent = true;
}

void CustomDevice::SendLastCommands() { thread.requestTrim(); }

void CustomDevice::ExtKeyRead() { thread.builder.buildExtKeyRead(); send(); }
void CustomDevice::InputRead() { thread.builder.buildInputRead(); send(); }
void CustomDevice::ADCRead() { thread.builder.buildAdcRead(); send(); }
void CustomDevice::EncoderRead() { thread.builder.buildEncoder(1); send(); }
void CustomDevice::EncoderReset() { thread.builder.buildEncoder(0); send(); }
void CustomDevice::ReadWorkError() { thread.builder.buildReadWorkError(); send(); }
void CustomDevice::ClearWorkError(ushort data) { thread.builder.buildClearWorkError(data); send(); }
void CustomDevice::ReadMem() { thread.builder.buildReadMem(); send(); }
void CustomDevice::FocusPosGet() { thread.builder.buildFocusPosGet(); send(); }
void CustomDevice::FocusStart() { FocusSet(0x7FFF); }
void CustomDevice::FocusEnd() { FocusSet(short(-32768)); }
// The cast keeps the bit pattern: -32768 from FocusEnd becomes 0x8000 and goes out as bytes 0x80
// and 0x00.
void CustomDevice::FocusSet(short data) { thread.builder.buildFocusSet(quint16(data)); send(); }
void CustomDevice::ap_change(uchar position) { thread.builder.buildAperture(position); send(); }
void CustomDevice::r_PWM(uchar value) { thread.builder.buildPwm(0, value); send(); }
void CustomDevice::l_PWM(uchar value) { thread.builder.buildPwm(1, value); send(); }
void CustomDevice::rsv_PWM(uchar value) { thread.builder.buildPwm(2, value); send(); }

void CustomDevice::EnLedUr() { output(0, true); }
void CustomDevice::DisLedUr() { output(0, false); }
void CustomDevice::EnLedRsv2() { output(1, true); }
void CustomDevice::DisLedRsv2() { output(1, false); }
void CustomDevice::EnLedL() { output(2, true); }
void CustomDevice::DisLedL() { output(2, false); }
void CustomDevice::EnLedR() { output(3, true); }
void CustomDevice::DisLedR() { output(3, false); }
void CustomDevice::EnLedRsv1() { output(4, true); }
void CustomDevice::DisLedRsv1() { output(4, false); }
void CustomDevice::SW1_0() { output(5, false); }
void CustomDevice::SW1_1() { output(5, true); }
void CustomDevice::SW2_0() { output(6, false); }
void CustomDevice::SW2_1() { output(6, true); }
void CustomDevice::SW3_0() { output(7, false); }
void CustomDevice::SW3_1() { output(7, true); }
void CustomDevice::SW4_0() { output(8, false); }
void CustomDevice::SW4_1() { output(8, true); }
void CustomDevice::SW5_0() { output(9, false); }
void CustomDevice::SW5_1() { output(9, true); }
void CustomDevice::SW6_0() { output(10, false); }
void CustomDevice::SW6_1() { output(10, true); }

void CustomDevice::WriteMem(uint32_t PWMFREQ1, uint32_t PWMFREQ2, uint8_t sel_v_a, int serialnum)
{
    // The block is prepared before the wait, but its frame is built after it: slots run by
    // processEvents use the same builder and would overwrite a frame built earlier.
    const QByteArray block = FrameBuilder::memoryBlock(PWMFREQ1, PWMFREQ2, sel_v_a, serialnum);
    thread.builder.buildWriteMemStart();
    send();
    // The controller needs time to prepare for the block; the GUI keeps
    // running meanwhile.
    QElapsedTimer clock;
    clock.start();
    // Each call is limited to the time left, between 1 and 100 ms: at 450 ms elapsed it gets 50.
    // The lower bound covers the clock passing 500 between the loop test and this calculation.
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMax<qint64>(1, qMin<qint64>(100, 500 - clock.elapsed()))));
    thread.builder.buildWriteMemBlock(block);
    send();
}

// The sign of value gives the direction and 0 ends the move.
void CustomDevice::sendJog(qint8 value)
{
    thread.builder.buildJog(uchar(jogAxis), value);
    send();
}

void CustomDevice::jogPress(int axis, int step)
{
    // Step and axis are set before sendJog, which reads jogAxis. The first frame carries speed 50
    // in the direction of step; later ones come from updatesteptimer.
    jogStep = step;
    jogAxis = axis;
    sendJog(qint8(step > 0 ? 50 : -50));
    // A second press without a release replaces the running timer, so two never tick together.
    delete jogTimer;
    jogTimer = new QTimer(this);
    check_connected(connect(jogTimer, &QTimer::timeout, this, &CustomDevice::updatesteptimer), Q_FUNC_INFO);
    jogTimer->start(jogInterval);
}

void CustomDevice::jogRelease(int axis)
{
    if (jogTimer)
        jogTimer->stop();
    jogStep = 0;
    jogAxis = axis;
    sendJog(0);
    delete jogTimer;
    jogTimer = nullptr;
}

// Doubles the step on each tick and sends 50 divided by it. From a press with step 1 the speeds
// are 50, then 25, 12, 6, 3 and 1; at 64 the step is held at 50 and the speed stays 1. A negative
// step mirrors this.
void CustomDevice::updatesteptimer()
{
    if (!jogTimer || jogStep == 0)
        return;
    const int a = 2 * jogStep;
    qint8 value = 0;
    if (a >= 50) {
        jogStep = 50;
        value = 1;
    } else if (a <= -50) {
        jogStep = -50;
        value = -1;
    } else {
        jogStep = a;
        value = qint8(50 / a);
    }
    sendJog(value);
}

void CustomDevice::zoomplus_pressed() { jogPress(0, 1); }
void CustomDevice::zoomminus_pressed() { jogPress(0, -1); }
void CustomDevice::focusplus_pressed() { jogPress(1, 1); }
void CustomDevice::focusminus_pressed() { jogPress(1, -1); }
void CustomDevice::zoomplus_released() { jogRelease(0); }
void CustomDevice::zoomminus_released() { jogRelease(0); }
void CustomDevice::focusplus_released() { jogRelease(1); }
void CustomDevice::focusminus_released() { jogRelease(1); }
