#pragma once

#include "custom_device.h"
#include "light_levels.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;
class slider_camera;

// The light section of the camera side panel and the light controller it
// drives: whether the controller is connected, the main and additional
// lights, and the total brightness and left/right balance turned into the
// PWM levels of the two main lights.
class CameraLightPanel : public QObject
{
    Q_OBJECT

public:
    // The light widgets of panel; the controller's port warnings open over
    // dialog_parent.
    CameraLightPanel(slider_camera *panel, QWidget *dialog_parent, QObject *parent = nullptr);

    // Connects the panel's buttons and the controller, shows the levels and
    // starts passing the latest requests to the controller's port thread.
    void start();
    // The off button: both main lights and the additional light go off.
    void main_lights_off();

    CustomDevice &device() { return controller; }
    QTimer &send_timer() { return command_timer; }
    bool are_main_lights_on() const { return main_lights_on; }
    bool is_additional_light_wanted() const { return additional_lights_on; }
    // The examination light's total and balance, as the settings keep them.
    LightLevels &levels() { return light; }

signals:
    // A short notice for the toast.
    void toast_requested(const QString &text);

private:
    void show_levels();
    void show_port(const QString &port);
    void connect_sliders(bool on);
    void on_balance_changed(int value);
    void on_total_changed(int value);
    void on_left_changed(int value);
    void on_right_changed(int value);
    void send_levels();
    void main_lights_on_clicked();
    void additional_lights_on_clicked();
    void additional_lights_off_clicked();

    slider_camera *panel = nullptr;
    QWidget *dialog_parent = nullptr;
    CustomDevice controller;
    LightLevels light;
    bool main_lights_on = false;
    bool additional_lights_on = false;
    QTimer command_timer;
};
