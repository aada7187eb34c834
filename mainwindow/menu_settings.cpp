/*
 * Carries the saved state of the interface between an INI file and a menu_settings_values, with
 * one function for each direction. Reading starts from the defaults of the struct and lets the
 * stored keys replace them; writing sets the same keys in the same three groups and leaves other
 * keys alone. Apart from the section flags, which share section_keys, each key is spelt out once
 * in either function, so a renamed or added setting has to be changed in both.
 */
#include "menu_settings.h"

#include "ini_file.h"

// The position ties a key to its flag: entry 10, profileMenuItem_opened, is stored from and read
// into sections[10]. Moving an entry gives its stored state to another index. A list shorter than
// twelve would still compile and end in null pointers.
const std::array<const char *, 12> menu_settings_values::section_keys = {
    "photoMenuItem_opened",   "seriesPhotosMenuItem_opened", "patientScreenMenuItem_opened",
    "touptekSettingsMenuItem_opened", "exposureGainMenuItem_opened", "whiteBalanceMenuItem_opened",
    "colorMenuItem_opened",   "rotateMenuItem_opened",       "flipMenuItem_opened",
    "zoomMenuItem_opened",    "profileMenuItem_opened",      "redLevelMenuItem_opened",
};

// Each field is passed as its own fallback, so a missing key leaves the default in place. Numbers
// are returned as stored, with no check of their range.
menu_settings_values read_menu_settings(const QString &path)
{
    menu_settings_values v;
    orvanta::IniFile s(path);

    s.beginGroup(QStringLiteral("Other_settings"));
    v.full_screen_mode = s.value(QStringLiteral("Full_screen_mode"), v.full_screen_mode).toBool();
    // A stored text that is no number converts to 0 and not to the default of 2; the other toInt
    // fields behave alike.
    v.compression_level = s.value(QStringLiteral("compression_level"), v.compression_level).toInt();
    v.type_camera = s.value(QStringLiteral("type_camera"), v.type_camera).toInt();
    v.format_images = s.value(QStringLiteral("format_images"), v.format_images).toInt();
    v.show_act_images = s.value(QStringLiteral("show_act_images"), v.show_act_images).toBool();
    v.show_patient_images = s.value(QStringLiteral("show_patient_images"), v.show_patient_images).toBool();
    v.save_to_disk = s.value(QStringLiteral("save_to_disk"), v.save_to_disk).toBool();
    v.embed_date_time = s.value(QStringLiteral("embed_date_time"), v.embed_date_time).toBool();
    v.update_enabled = s.value(QStringLiteral("update_enabled"), v.update_enabled).toBool();
    v.auto_login = s.value(QStringLiteral("auto_login"), v.auto_login).toBool();
    v.width_screen = s.value(QStringLiteral("width_screen"), v.width_screen).toInt();
    v.height_screen = s.value(QStringLiteral("height_screen"), v.height_screen).toInt();
    s.endGroup();

    s.beginGroup(QStringLiteral("cameraSettings_menu"));
    // The fallback false equals the initial state of the array: a section without a key starts
    // closed.
    for (size_t i = 0; i < v.sections.size(); ++i)
        v.sections[i] = s.value(QLatin1String(menu_settings_values::section_keys[i]), false).toBool();
    v.take_seq_interval = s.value(QStringLiteral("menu_take_seq_interval"), v.take_seq_interval).toFloat();
    v.take_seq_number_of_images =
        s.value(QStringLiteral("menu_take_seq_number_of_images"), v.take_seq_number_of_images).toInt();
    v.slideshow_interval = s.value(QStringLiteral("photo_slideshow_interval"), v.slideshow_interval).toFloat();
    v.voice_enabled = s.value(QStringLiteral("voice_enabled"), v.voice_enabled).toBool();
    // The key has to keep this spelling, which write_menu_settings uses too; changed in one place
    // only, the stored number would no longer be found.
    v.microphone_number = s.value(QStringLiteral("micropfone_number"), v.microphone_number).toInt();
    s.endGroup();

    s.beginGroup(QStringLiteral("lightSettings_menu"));
    v.light_balance = s.value(QStringLiteral("light_balance"), v.light_balance).toInt();
    v.light_total_bright = s.value(QStringLiteral("light_totalBright"), v.light_total_bright).toInt();
    v.light_left_bright = s.value(QStringLiteral("light_leftBright"), v.light_left_bright).toInt();
    v.light_right_bright = s.value(QStringLiteral("light_rightBright"), v.light_right_bright).toInt();
    s.endGroup();
    return v;
}

// Only sets keys and removes none, which is what preserves the settings of other owners in the
// same file.
void write_menu_settings(const QString &path, const menu_settings_values &v)
{
    orvanta::IniFile s(path);

    s.beginGroup(QStringLiteral("cameraSettings_menu"));
    for (size_t i = 0; i < v.sections.size(); ++i)
        s.setValue(QLatin1String(menu_settings_values::section_keys[i]), v.sections[i]);
    s.setValue(QStringLiteral("voice_enabled"), v.voice_enabled);
    s.setValue(QStringLiteral("micropfone_number"), v.microphone_number);
    // Stored as floating-point variants, as earlier versions of the file hold them.
    s.setValue(QStringLiteral("menu_take_seq_interval"), QVariant::fromValue(v.take_seq_interval));
    s.setValue(QStringLiteral("menu_take_seq_number_of_images"), v.take_seq_number_of_images);
    s.setValue(QStringLiteral("photo_slideshow_interval"), QVariant::fromValue(v.slideshow_interval));
    s.endGroup();

    // The order of the keys differs from that in read_menu_settings, which does not matter: group
    // and name alone connect them.
    s.beginGroup(QStringLiteral("lightSettings_menu"));
    s.setValue(QStringLiteral("light_totalBright"), v.light_total_bright);
    s.setValue(QStringLiteral("light_leftBright"), v.light_left_bright);
    s.setValue(QStringLiteral("light_rightBright"), v.light_right_bright);
    s.setValue(QStringLiteral("light_balance"), v.light_balance);
    s.endGroup();

    s.beginGroup(QStringLiteral("Other_settings"));
    s.setValue(QStringLiteral("Full_screen_mode"), v.full_screen_mode);
    s.setValue(QStringLiteral("show_act_images"), v.show_act_images);
    s.setValue(QStringLiteral("show_patient_images"), v.show_patient_images);
    s.setValue(QStringLiteral("width_screen"), v.width_screen);
    s.setValue(QStringLiteral("height_screen"), v.height_screen);
    // With 1 in the file and -1 in the field, nothing is set and the next start reads 1 again.
    if (v.type_camera >= 0)
        s.setValue(QStringLiteral("type_camera"), v.type_camera);
    s.setValue(QStringLiteral("format_images"), v.format_images);
    s.setValue(QStringLiteral("save_to_disk"), v.save_to_disk);
    s.setValue(QStringLiteral("embed_date_time"), v.embed_date_time);
    s.setValue(QStringLiteral("compression_level"), v.compression_level);
    s.setValue(QStringLiteral("update_enabled"), v.update_enabled);
    s.setValue(QStringLiteral("auto_login"), v.auto_login);
    s.endGroup();
    // Comes last, after all three groups are filled, so that the values are written out before the
    // function returns.
    s.sync();
}
