// The camera group of the shortcut table: each of its ten commands clicks
// its button of the camera page or its side panel, so a key does exactly
// what the button does (and nothing while the button is disabled). The
// snapshot key is the exception: an animated click swallows a second press
// within its 100 ms and does nothing on a disabled button, so each press
// asks for a picture itself and is told when it cannot be taken. The
// snapshot and the recording can also be spoken.

#include "camera_page.h"

#include "slider_camera.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTimer>
#include <QToolButton>

namespace {

// How long a spoken command shows its button pressed.
const int spoken_click_ms = 10;

} // namespace

void CameraPage::check_camera_hotkeys(key_combinations combination, const BindCommand &bind_command)
{
    slider_camera *p = camera_panel_;
    struct CameraCommand
    {
        const char *ini_key;
        QAbstractButton *button; // null: the reflect command
        bool spoken;
    };
    const CameraCommand commands[] = {
        {"freeze_kc", w.buttonCameraFreeze, false},
        {"snap_kc", w.buttonCameraSnap, true},
        {"snap_serie_kc", w.buttonStartSnapSeries, false},
        {"video_kc", w.buttonVideoGrab, true},
        {"bw_autobalance_kc", p->get_buttonAutoWhiteBalance(), false},
        {"turn_camerastring_kc", p->get_buttonRotateRight(), false},
        {"reflect_camerastring_kc", nullptr, false},
        {"open_camerastring_profile_kc", p->get_buttonProfileOpen(), false},
        {"save_camerastring_profile_kc", p->get_buttonProfileSave(), false},
        {"patient_screen_kc", p->get_buttonScreen(), false},
    };
    for (const CameraCommand &command : commands) {
        if (combination.ini_key != QLatin1String(command.ini_key))
            continue;
        QAbstractButton *button = command.button;
        if (button == w.buttonCameraSnap) {
            const std::function<void()> press = [this] { press_snapshot_key(); };
            bind_command(combination, press, press);
            return;
        }
        const std::function<void()> target =
            button ? std::function<void()>([button] { button->animateClick(); })
                   : std::function<void()>([this] { on_key_reflect_camera_image_clicked(); });
        std::function<void()> spoken_target;
        if (command.spoken)
            spoken_target = [button] { button->animateClick(spoken_click_ms); };
        bind_command(combination, target, spoken_target);
        return;
    }
}

void CameraPage::press_snapshot_key()
{
    // The button shows the press, as a click would, without clicking.
    QAbstractButton *button = w.buttonCameraSnap;
    if (button->isEnabled() && !button->isDown()) {
        button->setDown(true);
        QTimer::singleShot(100, button, [button] { button->setDown(false); });
    }
    request_snapshot();
}

void CameraPage::on_key_reflect_camera_image_clicked()
{
    // The box's own handler sends the flip to the worker.
    QCheckBox *flip = camera_panel_->get_checkBoxFlipHorizontal();
    flip->setCheckState(flip->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
