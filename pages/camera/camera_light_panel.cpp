/*
 * Turns the side panel's light buttons and sliders into commands for the light controller, and the
 * controller's reports back into panel state. A moved total or balance slider updates light,
 * redraws the sliders and hands both levels to controller, whose SendLastCommands runs on each
 * tick of command_timer. The two on/off flags decide which LEDs are switched and which buttons are
 * enabled. A found or lost port goes through show_port, which enables or disables the controls.
 * Nothing is wired until start() runs.
 */
#include "camera_light_panel.h"

#include "connection_check.h"
#include "message_presenter.h"
#include "slider_camera.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

namespace {

// The controller's port thread reports a lost device with this text.
const QString read_timeout_text = QStringLiteral("read timeout");
// The latest requests are passed to the port thread this often.
const int light_send_ms = 100;

} // namespace

CameraLightPanel::CameraLightPanel(slider_camera *panel, QWidget *dialog_parent, QObject *parent)
    : QObject(parent), panel(panel), dialog_parent(dialog_parent)
{
}

// Meant to run once: the button and controller connections are not unique, so a second call would
// make one click run its handler twice.
void CameraLightPanel::start()
{
    main_lights_on = false;
    additional_lights_on = false;
    // This also makes the first slider connections, because show_levels ends with
    // connect_sliders(true).
    show_levels();
    bool ok = true;
    ok &= bool(connect(panel->get_buttonMainLightOn(), &QAbstractButton::clicked, this,
                       &CameraLightPanel::main_lights_on_clicked));
    ok &= bool(connect(panel->get_buttonMainLightOff(), &QAbstractButton::clicked, this,
                       &CameraLightPanel::main_lights_off));
    ok &= bool(connect(panel->get_buttonAdditionLightOn(), &QAbstractButton::clicked, this,
                       &CameraLightPanel::additional_lights_on_clicked));
    ok &= bool(connect(panel->get_buttonAdditionLightOff(), &QAbstractButton::clicked, this,
                       &CameraLightPanel::additional_lights_off_clicked));
    ok &= bool(connect(&controller, &CustomDevice::detectedComPortName, this, &CameraLightPanel::show_port));
    ok &= bool(connect(&controller, &CustomDevice::deviceBroken, this, [this] {
        emit toast_requested(QCoreApplication::translate("MainWindow", "Ошибка контроллера освещения"));
    }));
    // Queued: the box waits until the port scan that found the trouble is over.
    ok &= bool(connect(
        &controller, &CustomDevice::portUnavailable, this,
        [this](const QString &message) {
            show_warning(dialog_parent, QCoreApplication::translate("MainWindow", "Контроллер освещения"), message);
        },
        Qt::QueuedConnection));
    ok &= bool(connect(&controller, &CustomDevice::comportMessage, this, [this](const QString &message) {
        // Other port messages are dropped here; only a text containing the timeout phrase counts
        // as a lost device.
        if (!message.contains(read_timeout_text))
            return;
        // The controller is gone until the next scan finds it again.
        show_port(QString());
        controller.RefreshCOM();
    }));
    ok &= bool(connect(&command_timer, &QTimer::timeout, &controller, &CustomDevice::SendLastCommands));
    check_connected(ok, Q_FUNC_INFO);
    command_timer.start(light_send_ms);
}

// Switches the slider handlers and the panel's centre-balance signal on or off together. Turning
// them on twice in a row would run each handler twice per change, so show_levels turns them off
// first.
void CameraLightPanel::connect_sliders(bool on)
{
    const std::pair<QSlider *, void (CameraLightPanel::*)(int)> sliders[] = {
        {panel->get_sliderBrightBalance(), &CameraLightPanel::on_balance_changed},
        {panel->get_sliderTotalMainBrightness(), &CameraLightPanel::on_total_changed},
        {panel->get_sliderMainLeftLight(), &CameraLightPanel::on_left_changed},
        {panel->get_sliderMainRightLight(), &CameraLightPanel::on_right_changed},
    };
    bool ok = true;
    // Only connect results count towards ok. A disconnect that finds nothing, as in the first call
    // from start(), returns false without being a failure.
    for (const auto &slider : sliders) {
        if (on)
            ok &= bool(connect(slider.first, &QSlider::valueChanged, this, slider.second));
        else
            disconnect(slider.first, &QSlider::valueChanged, this, slider.second);
    }
    if (on)
        ok &= bool(connect(panel, &slider_camera::make_center_balance, this, &CameraLightPanel::on_balance_changed));
    else
        disconnect(panel, &slider_camera::make_center_balance, this, &CameraLightPanel::on_balance_changed);
    check_connected(ok, Q_FUNC_INFO);
}

// Copies light into the sliders. With the handlers left connected, a changed total slider would
// call on_total_changed, which comes back here through send_levels and also sends to the
// controller.
void CameraLightPanel::show_levels()
{
    // Showing the numbers must not run the handlers of the sliders it sets.
    connect_sliders(false);
    panel->get_sliderTotalMainBrightness()->setValue(light.total);
    panel->get_sliderBrightBalance()->setValue(light.balance);
    panel->get_sliderMainLeftLight()->setValue(light.left);
    panel->get_sliderMainRightLight()->setValue(light.right);
    // Left and right only display the split, so the user sets the light through total and balance.
    panel->get_sliderMainLeftLight()->setEnabled(false);
    panel->get_sliderMainRightLight()->setEnabled(false);
    panel->get_buttonAdditionLightOn()->setEnabled(main_lights_on);
    panel->get_buttonAdditionLightOff()->setEnabled(main_lights_on);
    connect_sliders(true);
}

// An empty port means that no controller is present: the box is cleared and the controls are
// disabled. The additional light's buttons need both a port and the main lights on.
void CameraLightPanel::show_port(const QString &port)
{
    if (port != panel->com_port_name())
        panel->set_com_port_name(port);
    const bool connected = !port.isEmpty();
    panel->get_checkBoxMainLightConnected()->setChecked(connected);
    panel->get_buttonMainLightOn()->setEnabled(connected);
    panel->get_buttonMainLightOff()->setEnabled(connected);
    panel->get_sliderBrightBalance()->setEnabled(connected);
    panel->get_sliderTotalMainBrightness()->setEnabled(connected);
    panel->get_buttonAdditionLightOn()->setEnabled(connected && main_lights_on);
    panel->get_buttonAdditionLightOff()->setEnabled(connected && main_lights_on);
}

void CameraLightPanel::on_balance_changed(int value)
{
    light.set_balance(value);
    send_levels();
}

void CameraLightPanel::on_total_changed(int value)
{
    light.set_total(value);
    send_levels();
}

void CameraLightPanel::send_levels()
{
    // The panel shows the levels 0..99; the controller gets them as PWM
    // values 1..99, whether the lights are on or not.
    show_levels();
    // Must follow show_levels: to_pwm changes light in place, so the other order would put PWM
    // values on the sliders.
    light.to_pwm();
    controller.l_PWM(uchar(light.left));
    controller.r_PWM(uchar(light.right));
}

// Works backwards from one side to total and balance. With left 30 and right 50, total becomes 80
// and balance 20; a positive balance means the right side is brighter.
void CameraLightPanel::on_left_changed(int value)
{
    light.left = value;
    light.total = light.left + light.right;
    light.balance = light.right - light.left;
}

void CameraLightPanel::on_right_changed(int value)
{
    light.right = value;
    light.total = light.left + light.right;
    light.balance = light.right - light.left;
}

// The flag is set first because show_levels enables the additional light's buttons by it. Both
// levels are handed over before the LEDs are enabled, and an additional light asked for earlier is
// switched on again.
void CameraLightPanel::main_lights_on_clicked()
{
    main_lights_on = true;
    controller.connecttodevice();
    controller.l_PWM(uchar(light.left));
    controller.r_PWM(uchar(light.right));
    controller.EnLedL();
    controller.EnLedR();
    if (additional_lights_on)
        controller.EnLedUr();
    show_levels();
}

// additional_lights_on keeps its value here, so the next main_lights_on_clicked brings the
// additional light back.
void CameraLightPanel::main_lights_off()
{
    main_lights_on = false;
    controller.DisLedL();
    controller.DisLedR();
    controller.DisLedUr();
    show_levels();
}

// Records the wish even with the main lights off; the controller gets the command only while they
// are on.
void CameraLightPanel::additional_lights_on_clicked()
{
    additional_lights_on = true;
    if (main_lights_on)
        controller.EnLedUr();
}

void CameraLightPanel::additional_lights_off_clicked()
{
    additional_lights_on = false;
    if (main_lights_on)
        controller.DisLedUr();
}
