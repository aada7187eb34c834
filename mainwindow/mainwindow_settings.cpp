/*
 * Carries the menu settings from their file into the window's members, menu ticks and page
 * controls, and back again. Loading reads the file into the settings member and spreads it from
 * there; saving starts from a copy of that member, overwrites it with the current state and writes
 * it out. Both directions walk one table to match the camera panel's sections with their stored
 * flags. Loading needs the settings menu and the camera, photo and patients pages to exist, and it
 * asks for the saved camera last.
 */
#include "mainwindow.h"
#include "patients_page.h"
#include "photo_page.h"

#include "camera_page.h"
#include "ui_mainwindow.h"

#include "camera.h"
#include "frameless_window_manager.h"
#include "globals.h"
#include "settings_menu.h"
#include "slider_camera.h"
#include "slider_images.h"

#include <QScopedValueRollback>
#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The twelve sections of the camera panel in the order of their keys.
using section_setter = void (slider_camera::*)(bool);
using section_getter = bool (slider_camera::*)() const;
// Setter and getter of a section sit side by side, so loading and saving cannot disagree about
// which stored flag belongs to it.
struct panel_section
{
    section_setter set;
    section_getter get;
};

// The position is the index into settings.sections: a true at index 2 calls
// set_buttonPatientScreen_checked(true), and saving fills index 2 from
// is_buttonPatientScreen_checked(). Moving a row would give one section's saved state to another.
// The loops run to sections.size(), so that must not exceed the rows here.
const panel_section panel_sections[12] = {
    {&slider_camera::set_captionPhoto_checked, &slider_camera::is_captionPhoto_checked},
    {&slider_camera::set_captionSeriesPhotos_checked, &slider_camera::is_captionSeriesPhotos_checked},
    {&slider_camera::set_buttonPatientScreen_checked, &slider_camera::is_buttonPatientScreen_checked},
    {&slider_camera::set_buttonTouptekSettings_checked, &slider_camera::is_buttonTouptekSettings_checked},
    {&slider_camera::set_captionExposureGain_checked, &slider_camera::is_captionExposureGain_checked},
    {&slider_camera::set_captionWhiteBalance_checked, &slider_camera::is_captionWhiteBalance_checked},
    {&slider_camera::set_captionColor_checked, &slider_camera::is_captionColor_checked},
    {&slider_camera::set_captionRotate_checked, &slider_camera::is_captionRotate_checked},
    {&slider_camera::set_captionFlip_checked, &slider_camera::is_captionFlip_checked},
    {&slider_camera::set_captionZoom_checked, &slider_camera::is_captionZoom_checked},
    {&slider_camera::set_captionProfile_checked, &slider_camera::is_captionProfile_checked},
    {&slider_camera::set_captionRedLevel_checked, &slider_camera::is_captionRedLevel_checked},
};

bool restoring_menu_settings = false;

} // namespace

// Lets slots that run while the controls are being set tell a restored value from a user's change.
bool menu_settings_being_restored()
{
    return restoring_menu_settings;
}

void MainWindow::load_menu_settings()
{
    // The flag returns to its former value on every way out of the function. It covers only what
    // runs directly inside it: the camera worker's queued answers are handled later, when it is
    // down again.
    const QScopedValueRollback<bool> restoring(restoring_menu_settings, true);
    // The camera page starts without a camera.
    camera_page_->reset_cam_interface(false);

    settings = read_menu_settings(menu_settings_file_path());
    save_to_disk_enabled = settings.save_to_disk;
    embed_date_time_enabled = settings.embed_date_time;
    update_enabled = settings.update_enabled;
    auto_login = settings.auto_login;
    settings_menu_->auto_login_action()->setChecked(auto_login);

    // Only a true value acts; with false the window keeps the state it already has.
    if (settings.full_screen_mode)
        frameless->showMaximized();

    patients_page_->patient_images_panel()->setShown(settings.show_patient_images);
    patients_page_->act_images_panel()->setShown(settings.show_act_images);

    camera_page_->camera_panel()->get_spinBoxInterval()->setValue(double(settings.take_seq_interval));
    camera_page_->camera_panel()->get_spinBoxNumPhotos()->setValue(settings.take_seq_number_of_images);
    photo_page_->set_slideshow_interval(double(settings.slideshow_interval));
    // Checking the panel's box switches voice control on through the box's
    // own connection; the menu entry shows what the switch answers.
    camera_page_->camera_panel()->get_checkBoxVoiceComandsOnOff()->setChecked(settings.voice_enabled);
    microphone_number = settings.microphone_number;

    camera_page_->light_panel().levels().load(settings.light_balance, settings.light_total_bright,
                                              settings.light_left_bright, settings.light_right_bright);

    // setChecked() emits toggled but not triggered, and the menu's slots listen to triggered. So
    // on_action_updatesAutoCheck_triggered() does not run here, which would flip update_enabled
    // away from the value just loaded.
    settings_menu_->updates_auto_check_action()->setChecked(update_enabled);

    // These three are opened at every start whatever was saved; they have no row in
    // panel_sections.
    camera_page_->camera_panel()->set_buttonCameraStatus_checked(true);
    camera_page_->camera_panel()->refresh_cameraStatus_section();
    camera_page_->camera_panel()->set_buttonPhotoAndResolution_checked(true);
    camera_page_->camera_panel()->set_captionResolution_checked(true);
    for (size_t i = 0; i < settings.sections.size(); ++i)
        (camera_page_->camera_panel()->*panel_sections[i].set)(settings.sections[i]);

    current_compression_level = settings.compression_level;
    current_image_format = settings.format_images;
    // Zero means JPG and every other value BMP, so exactly one of the two entries is ticked even
    // for an unexpected number in the file.
    settings_menu_->format_jpg_action()->setChecked(current_image_format == 0);
    settings_menu_->format_bmp_action()->setChecked(current_image_format != 0);
    settings_menu_->save_disk_action()->setChecked(save_to_disk_enabled);
    settings_menu_->save_datetime_action()->setChecked(embed_date_time_enabled);

    // The saved camera kind is asked for now: the worker opens the camera in
    // its own thread while the rest of the window is built and shown, and
    // its answers wait in this thread's queue until the window is up.
    if (const auto reopen = CameraPage::camera_kind_slots().value(static_cast<camera_type>(settings.type_camera)))
        (camera_page_->*reopen)();
}

void MainWindow::save_menu_settings()
{
    // Starting from the loaded values keeps any field not set below as it was read. The member
    // itself is not updated, so this relies on load_menu_settings() having run before.
    menu_settings_values values = settings;
    for (size_t i = 0; i < values.sections.size(); ++i)
        values.sections[i] = (camera_page_->camera_panel()->*panel_sections[i].get)();
    values.voice_enabled = camera_page_->camera_panel()->get_checkBoxVoiceComandsOnOff()->isChecked();
    values.microphone_number = microphone_number;
    values.take_seq_interval = float(camera_page_->camera_panel()->get_spinBoxInterval()->value());
    values.take_seq_number_of_images = camera_page_->camera_panel()->get_spinBoxNumPhotos()->value();
    values.slideshow_interval = float(photo_page_->slideshow_interval());

    const LightLevels &light = camera_page_->light_panel().levels();
    values.light_total_bright = light.total;
    values.light_left_bright = light.left;
    values.light_right_bright = light.right;
    values.light_balance = light.balance;

    // A full-screen window may not count as maximized, so the state noted beforehand decides:
    // fullscreen true and was_maximized true saves true. Outside full screen an old was_maximized
    // is ignored. Without a frameless manager the loaded value is kept.
    values.full_screen_mode = frameless ? frameless->isMaximized() || (fullscreen && was_maximized) : settings.full_screen_mode;
    values.show_act_images = patients_page_->act_images_panel()->isShown();
    values.show_patient_images = patients_page_->patient_images_panel()->isShown();
    values.width_screen = normal_width;
    values.height_screen = normal_height;
    // The first checked camera entry; with none checked the stored kind stays.
    values.type_camera = -1;
    // The search stops at the first checked entry, so the order of camera_entry_order() decides if
    // several are checked. If none is, write_menu_settings() receives -1.
    for (camera_type kind : SettingsMenu::camera_entry_order()) {
        if (settings_menu_->camera_action(kind)->isChecked()) {
            values.type_camera = kind;
            break;
        }
    }
    values.format_images = current_image_format;
    values.save_to_disk = save_to_disk_enabled;
    values.embed_date_time = embed_date_time_enabled;
    values.compression_level = current_compression_level;
    values.update_enabled = update_enabled;
    // Read from the menu entry, because the auto_login member is set at loading and need not
    // follow a later click.
    values.auto_login = settings_menu_->auto_login_action()->isChecked();
    write_menu_settings(menu_settings_file_path(), values);
}
