/*
 * Holds the state the whole program shares: the folder paths, the logged-in user, the capture
 * settings and the access to settings.ini. The paths are worked out before main() runs, and the
 * INI paths and the folder creation build on them. The user is copied in and out under a mutex, so
 * no caller holds a reference into it.
 */
#include "globals.h"

#include "data_folder.h"
#include "ini_file.h"

#include <QDir>
#include <QMutexLocker>

doctor_info doctor_info::nobody()
{
    doctor_info user;
    // The struct's own defaults of 0 for id and src would pass as a real user; is_nobody() looks
    // for -1.
    user.role = 2;
    user.id = -1;
    user.src = -1;
    return user;
}

SharedUser::SharedUser() : user_(doctor_info::nobody()) {}

doctor_info SharedUser::get() const
{
    // The returned copy is made before the lock is released, so its fields all belong to one
    // set().
    QMutexLocker lock(&mutex_);
    return user_;
}

void SharedUser::set(const doctor_info &user)
{
    QMutexLocker lock(&mutex_);
    user_ = user;
}

void SharedUser::set_registered(bool registered)
{
    // Changes the one field in place. A get() followed by a set() would leave a gap in which
    // another thread's login could be overwritten by the older copy.
    QMutexLocker lock(&mutex_);
    user_.registered = registered;
}

// Takes no lock of its own: set() locks the mutex, which is not recursive, so locking here as well
// would deadlock.
void SharedUser::reset_to_nobody()
{
    set(doctor_info::nobody());
}

// Must stay above images_path: globals of one source file are initialised in the order they are
// defined, and the images folder is derived from this value.
const QString data_folder_path = orvanta::resolve_data_folder();
const QString images_path = orvanta::images_folder(data_folder_path);

SharedUser current_user;

bool save_to_disk_enabled = false;
bool embed_date_time_enabled = false;
std::atomic<int> current_image_format{0};
std::atomic<int> current_compression_level{0};
int current_act_type = 0;
measure_settings measure_draw_settings;
PopUpWidget *popup_widget = nullptr;

const QString menu_style_sheet = QStringLiteral(
    "QMenu { background-color: rgb(245, 245, 245); border: 1px solid rgb(37, 72, 92); }"
    "QMenu::item { height: 14px; color: black; background-color: transparent; padding: 8px 30px 8px 24px; }"
    "QMenu::item:selected { color: white; background-color: rgb(188, 107, 60); border-color: rgb(188, 107, 60); }"
    "QMenu::indicator:non-exclusive:checked { width: 12px; height: 12px; image: url(:icons/icons/widgets/check-black.png); padding: 1px 0px 0px 6px; }"
    "QMenu::indicator:non-exclusive:checked:selected { width: 12px; height: 12px; image: url(:icons/icons/widgets/check-white.png); padding: 1px 0px 0px 6px; }"
    "QMenu::right-arrow { width: 12px; height: 12px; image: url(:icons/icons/widgets/right-arrow-black.png); padding: 1px 5px 0px 0px; }"
    "QMenu::right-arrow:selected { width: 12px; height: 12px; image: url(:icons/icons/widgets/right-arrow-white.png); padding: 1px 5px 0px 0px; }");

bool ensure_data_folders()
{
    return orvanta::ensure_private_folder(data_folder_path) && orvanta::ensure_private_folder(images_path);
}

QString settings_file_path()
{
    return data_folder_path + QLatin1Char('/') + QStringLiteral("settings.ini");
}

QString menu_settings_file_path()
{
    return data_folder_path + QLatin1Char('/') + QStringLiteral("menu_settings.ini");
}

QVariant settings_value(const QString &key, const QVariant &defaultValue, const QString &group)
{
    orvanta::IniFile settings(settings_file_path());
    if (group.isEmpty())
        return settings.value(key, defaultValue);
    settings.beginGroup(group);
    const QVariant value = settings.value(key, defaultValue);
    settings.endGroup();
    return value;
}

void set_settings_value(const QString &key, const QVariant &value, const QString &group)
{
    orvanta::ensure_private_folder(data_folder_path);
    // An empty group leaves the key at the top level of the file.
    orvanta::write_ini_value(settings_file_path(), group, key, value);
}
