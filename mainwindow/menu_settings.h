#pragma once

#include <QString>
#include <array>

// The state of the user interface kept in menu_settings.ini between runs:
// read once while the main window is built, written once when it ends.
// Every value starts at its default, which a missing file or key leaves.
struct menu_settings_values
{
    // [Other_settings]
    bool full_screen_mode = true; // the window was maximised
    int compression_level = 2;
    int type_camera = 1; // written only when 0 or more: -1 keeps the stored kind
    int format_images = 0;
    bool show_act_images = false;
    bool show_patient_images = false;
    bool save_to_disk = false;
    bool embed_date_time = true;
    bool update_enabled = true;
    bool auto_login = false;
    int width_screen = 1000;
    int height_screen = 600;

    // [cameraSettings_menu]: open sections of the camera side panel, in the
    // order of section_keys.
    std::array<bool, 12> sections{};
    float take_seq_interval = 1.0f; // seconds
    int take_seq_number_of_images = 2;
    float slideshow_interval = 1.0f; // seconds
    bool voice_enabled = true;
    int microphone_number = 0;

    // [lightSettings_menu]
    int light_balance = 0;
    int light_total_bright = 100;
    int light_left_bright = 50;
    int light_right_bright = 50;

    static const std::array<const char *, 12> section_keys;
};

// Reads the file at path; missing keys (or a missing file) give the defaults.
menu_settings_values read_menu_settings(const QString &path);

// Writes every value the main window owns; keys of other owners (language,
// shortcut groups, ports, red-level filter) are left as they are.
void write_menu_settings(const QString &path, const menu_settings_values &values);

// True while the window applies the stored menu settings at start-up: what
// they switch on must not stop the start with a question box.
bool menu_settings_being_restored();
