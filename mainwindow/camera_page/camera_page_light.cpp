// The light section of the camera side panel: whether the light controller
// is connected, the main and additional lights, and the total brightness and
// left/right balance turned into the PWM levels of the two main lights.

#include "camera_page.h"

#include "connection_check.h"
#include "message_presenter.h"
#include "slider_camera.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QPushButton>

namespace {

// The controller's port thread reports a lost device with this text.
const QString read_timeout_text = QStringLiteral("read timeout");
// The latest requests are passed to the port thread this often.
const int light_send_ms = 100;

} // namespace

// Needs the camera panel to exist already. Call it once: these are plain connections, so a second
// call would double each of them and one click would run its handler twice.
void CameraPage::customize_lightControllers()
{
    // Both flags are cleared before the panel is first drawn, because update_LightControllers
    // greys the additional light buttons by main_lights_on.
    main_lights_on = false;
    additional_lights_on = false;
    update_LightControllers();
    slider_camera *p = camera_panel_;
    bool ok = true;
    ok &= bool(connect(p->get_buttonMainLightOn(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonMainLightsOn_clicked));
    ok &= bool(connect(p->get_buttonMainLightOff(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonMainLightsOff_clicked));
    ok &= bool(connect(p->get_buttonAdditionLightOn(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonAdditiveLightsOn_clicked));
    ok &= bool(connect(p->get_buttonAdditionLightOff(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonAdditiveLightsOff_clicked));
    // An empty port name stands for no controller, and update_LightGuiComPort then greys the
    // controls.
    ok &= bool(connect(&light_controller, &CustomDevice::detectedComPortName, this,
                       &CameraPage::update_LightGuiComPort));
    ok &= bool(connect(&light_controller, &CustomDevice::deviceBroken, this,
                       [this] { toast(QCoreApplication::translate("MainWindow", "Ошибка контроллера освещения")); }));
    // Queued: the box waits until the port scan that found the trouble is over.
    ok &= bool(connect(
        &light_controller, &CustomDevice::portUnavailable, this,
        [this](const QString &message) {
            show_warning(dialog_parent, QCoreApplication::translate("MainWindow", "Контроллер освещения"), message);
        },
        Qt::QueuedConnection));
    ok &= bool(connect(&light_controller, &CustomDevice::comportMessage, this, [this](const QString &message) {
        if (!message.contains(read_timeout_text))
            return;
        // The controller is gone until the next scan finds it again.
        update_LightGuiComPort(QString());
        // The rescan comes after the panel is cleared, so that a port it finds is shown last and
        // is not wiped by the empty name.
        light_controller.RefreshCOM();
    }));
    ok &= bool(connect(&light_command_timer, &QTimer::timeout, &light_controller, &CustomDevice::SendLastCommands));
    check_connected(ok, Q_FUNC_INFO);
    // Light requests wait for this tick, so a slider dragged through many values between two ticks
    // does not flood the port.
    light_command_timer.start(light_send_ms);
}

// Calls have to alternate between off and on, as update_LightControllers makes them; on twice in a
// row would run each handler twice per change.
void CameraPage::connect_light_sliders(bool on)
{
    slider_camera *p = camera_panel_;
    const std::pair<QSlider *, void (CameraPage::*)(int)> sliders[] = {
        {p->get_sliderBrightBalance(), &CameraPage::on_sliderBrightBalance_valueChanged},
        {p->get_sliderTotalMainBrightness(), &CameraPage::on_sliderTotalMainBrightness_valueChanged},
        {p->get_sliderMainLeftLight(), &CameraPage::on_sliderMainLeftLight_valueChanged},
        {p->get_sliderMainRightLight(), &CameraPage::on_sliderMainRightLight_valueChanged},
    };
    bool ok = true;
    for (const auto &slider : sliders) {
        if (on)
            ok &= bool(connect(slider.first, &QSlider::valueChanged, this, slider.second));
        else
            disconnect(slider.first, &QSlider::valueChanged, this, slider.second);
    }
    // The panel's centring signal shares the balance slider's handler, so it is cut and restored
    // together with the sliders.
    if (on)
        ok &= bool(connect(p, &slider_camera::make_center_balance, this, &CameraPage::on_sliderBrightBalance_valueChanged));
    else
        disconnect(p, &slider_camera::make_center_balance, this, &CameraPage::on_sliderBrightBalance_valueChanged);
    check_connected(ok, Q_FUNC_INFO);
}

// Often runs from inside a slider's own valueChanged, through send_light_levels. Qt does not call
// connections made during an emission until the next one, so reconnecting here does not run the
// handler again. Were the sliders left connected, setValue could lead back into this method.
void CameraPage::update_LightControllers()
{
    if (!camera_panel_)
        return;
    // Showing the numbers must not run the handlers of the sliders it sets.
    connect_light_sliders(false);
    slider_camera *p = camera_panel_;
    p->get_sliderTotalMainBrightness()->setValue(light.total);
    p->get_sliderBrightBalance()->setValue(light.balance);
    p->get_sliderMainLeftLight()->setValue(light.left);
    p->get_sliderMainRightLight()->setValue(light.right);
    // The left and right sliders only show the levels that follow from total and balance; the user
    // cannot drag them.
    p->get_sliderMainLeftLight()->setEnabled(false);
    p->get_sliderMainRightLight()->setEnabled(false);
    p->get_buttonAdditionLightOn()->setEnabled(main_lights_on);
    p->get_buttonAdditionLightOff()->setEnabled(main_lights_on);
    connect_light_sliders(true);
}

// Runs for a found port and, with an empty name, for a lost one. main_lights_on is left as it was,
// so it records the last button pressed and not whether a device is present.
void CameraPage::update_LightGuiComPort(QString sad)
{
    slider_camera *p = camera_panel_;
    if (sad != p->com_port_name())
        p->set_com_port_name(sad);
    const bool connected = !sad.isEmpty();
    p->get_checkBoxMainLightConnected()->setChecked(connected);
    p->get_buttonMainLightOn()->setEnabled(connected);
    p->get_buttonMainLightOff()->setEnabled(connected);
    p->get_sliderBrightBalance()->setEnabled(connected);
    p->get_sliderTotalMainBrightness()->setEnabled(connected);
    // The additional light needs both conditions: with a controller found but the main lights off,
    // its buttons stay grey.
    p->get_buttonAdditionLightOn()->setEnabled(connected && main_lights_on);
    p->get_buttonAdditionLightOff()->setEnabled(connected && main_lights_on);
}

void CameraPage::on_sliderBrightBalance_valueChanged(int value)
{
    light.set_balance(value);
    send_light_levels();
}

void CameraPage::on_sliderTotalMainBrightness_valueChanged(int value)
{
    light.set_total(value);
    send_light_levels();
}

void CameraPage::send_light_levels()
{
    // The panel shows the levels 0..99; the controller gets them as PWM
    // values 1..99, whether the lights are on or not.
    update_LightControllers();
    // Rewrites left and right in place, so it has to follow the panel update, which shows the
    // levels before conversion.
    light.to_pwm();
    light_controller.l_PWM(uchar(light.left));
    light_controller.r_PWM(uchar(light.right));
}

// Works backwards from the two sides: left 30 and right 50 give total 80 and balance 20, so a
// positive balance means the right side is brighter. Nothing is sent to the controller from here.
void CameraPage::on_sliderMainLeftLight_valueChanged(int value)
{
    light.left = value;
    light.total = light.left + light.right;
    light.balance = light.right - light.left;
}

void CameraPage::on_sliderMainRightLight_valueChanged(int value)
{
    light.right = value;
    light.total = light.left + light.right;
    light.balance = light.right - light.left;
}

// Connects to the device first, then sets the levels before enabling the lights, so that they come
// on at the chosen brightness.
void CameraPage::on_buttonMainLightsOn_clicked()
{
    main_lights_on = true;
    light_controller.connecttodevice();
    light_controller.l_PWM(uchar(light.left));
    light_controller.r_PWM(uchar(light.right));
    light_controller.EnLedL();
    light_controller.EnLedR();
    // Brings back the additional light if it was on when the main lights were switched off.
    if (additional_lights_on)
        light_controller.EnLedUr();
    update_LightControllers();
}

// Puts out all three lights but keeps additional_lights_on, which the next switch-on reads.
void CameraPage::on_buttonMainLightsOff_clicked()
{
    main_lights_on = false;
    light_controller.DisLedL();
    light_controller.DisLedR();
    light_controller.DisLedUr();
    update_LightControllers();
}

void CameraPage::on_buttonAdditiveLightsOn_clicked()
{
    // The choice is kept even with the main lights off; on_buttonMainLightsOn_clicked then carries
    // it out.
    additional_lights_on = true;
    if (main_lights_on)
        light_controller.EnLedUr();
}

void CameraPage::on_buttonAdditiveLightsOff_clicked()
{
    additional_lights_on = false;
    // With the main lights off there is nothing to send, since switching them off has already put
    // this light out.
    if (main_lights_on)
        light_controller.DisLedUr();
}
