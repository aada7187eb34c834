#pragma once

#include "doctor_info.h"

#include <QString>
#include <QVariant>
#include <opencv2/core.hpp>

#include <atomic>

class PopUpWidget;

// Paths, fixed at static initialisation.
extern const QString data_folder_path;
extern const QString images_path;

// Creates the data folder and the images folder with all parents (owner-only),
// before anything is written there. False when either cannot be made.
bool ensure_data_folders();

// The logged-in user: nobody (id and src -1) until a login is verified.
extern SharedUser current_user;

// Capture, save and study settings; set from menu_settings.ini by the main window.
extern bool save_to_disk_enabled;
extern bool embed_date_time_enabled;
// The database worker reads the two picture settings from its own thread
// while the menu changes them: atomics, so a read never races a write.
extern std::atomic<int> current_image_format;      // 0 JPG, 1 BMP
extern std::atomic<int> current_compression_level; // 0 to 4
extern int current_act_type;

struct measure_settings
{
    cv::Scalar line_color{0, 0, 0, 0};
    int line_thickness = 2;
    double length_coefficient = 1.0;
};
extern measure_settings measure_draw_settings;

// The one toast of the program; null until the main window makes it.
extern PopUpWidget *popup_widget;

extern const QString menu_style_sheet;

// settings.ini in the data folder; an empty group means the top level.
// Each call opens the file anew, so values another process wrote are seen.
QVariant settings_value(const QString &key, const QVariant &defaultValue = QVariant(), const QString &group = QString());
void set_settings_value(const QString &key, const QVariant &value, const QString &group = QString());

// Full paths of the two INI files of the data folder.
QString settings_file_path();
QString menu_settings_file_path();
