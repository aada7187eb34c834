#include "camera.h"

#include "camera_profile_reader.h"
#include "globals.h"
#include "ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A profile file for writing. An oversized file in its place is not read
// first (QSettings would load it whole to keep its other keys): it is
// replaced, as the user asked to save over it or it is the worker's own file.
// A name that stands for no regular file (a FIFO, a device, a folder) is
// neither opened nor written.
struct profile_file
{
    explicit profile_file(const QString &path) : settings((replace_oversized(path), path), camera_profile_max_bytes) {}
    static void replace_oversized(const QString &path)
    {
        const QFileInfo info(path);
        if (info.isFile() && info.size() > camera_profile_max_bytes)
            QFile::remove(path);
    }
    orvanta::IniFile settings;
};

} // namespace

QString camera::profile_path() const
{
    return QDir(data_folder_path).filePath(QStringLiteral("camprofiles/lastModified.tci"));
}

void camera::save_resolution_indexes()
{
    // Saved under the kind of the camera being let go, whatever kind has
    // been chosen meanwhile.
    const camera_type kind = open_kind;
    open_kind = camera_none;
    if (list_res.isEmpty() || kind == camera_none)
        return;
    if (frame_res < 0)
        frame_res = 0;
    if (snap_res < 0)
        snap_res = 0;
    const QPair<QString, QString> keys = camera_profile::resolution_keys(kind);
    if (keys.first.isEmpty())
        return;
    // The uvcsam kinds snapshot the live frame: both keys hold the video index.
    const bool follows_video = kind == camera_uvcsam || kind == camera_scmcam;
    QDir().mkpath(QFileInfo(profile_path()).path());
    profile_file file(profile_path());
    file.settings.beginGroup(camera_profile::group_of(kind));
    file.settings.setValue(keys.first, frame_res.load());
    file.settings.setValue(keys.second, follows_video ? frame_res.load() : snap_res);
    file.settings.endGroup();
}

void camera::read_resolution_indexes(camera_type kind, int count)
{
    const camera_profile::resolution_indexes read =
        camera_profile::read_resolution_indexes(profile_path(), kind, count);
    frame_res = read.video;
    snap_res = read.photo;
}

void camera::write_settings_group(const QString &group, const QString &prefix, const QString &path)
{
    const touptek_settings_struct &s = touptek_settings;
    QDir().mkpath(QFileInfo(path).path());
    profile_file file(path);
    orvanta::IniFile &ini = file.settings;
    ini.beginGroup(group);
    ini.setValue(prefix + QStringLiteral("Auto_Exposition"), s.auto_expo);
    ini.setValue(prefix + QStringLiteral("Min_auto_expo_time"), s.min_auto_expo_time);
    ini.setValue(prefix + QStringLiteral("Max_auto_expo_time"), s.max_auto_expo_time);
    ini.setValue(prefix + QStringLiteral("Min_auto_gain"), int(s.min_auto_gain));
    ini.setValue(prefix + QStringLiteral("Max_auto_gain"), int(s.max_auto_gain));
    // With auto exposure on, the manual values from before it was switched
    // on, so the camera reopened without it starts from them.
    ini.setValue(prefix + QStringLiteral("Expo_time"), s.auto_expo ? manual_expo_time : s.expo_time);
    ini.setValue(prefix + QStringLiteral("Gain"), int(s.auto_expo ? manual_gain : s.gain));
    ini.setValue(prefix + QStringLiteral("WB_Temp"), s.wb_temp);
    ini.setValue(prefix + QStringLiteral("WB_TINT"), s.wb_tint);
    ini.setValue(prefix + QStringLiteral("Brightness"), s.brightness);
    ini.setValue(prefix + QStringLiteral("Contrast"), s.contrast);
    ini.setValue(prefix + QStringLiteral("Gamma"), s.gamma);
    ini.setValue(prefix + QStringLiteral("Saturation"), s.saturation);
    ini.setValue(prefix + QStringLiteral("HUE"), s.hue);
    ini.setValue(prefix + QStringLiteral("Flip_Vertical"), s.vertical_flip);
    ini.setValue(prefix + QStringLiteral("Flip_Horizontal"), s.horizontal_flip);
    ini.setValue(prefix + QStringLiteral("Rotate"), s.rotate);
    ini.setValue(prefix + QStringLiteral("is_RGB_gain_mode"), s.rgb_gain_mode);
    ini.setValue(prefix + QStringLiteral("gain_R"), s.gain_r);
    ini.setValue(prefix + QStringLiteral("gain_G"), s.gain_g);
    ini.setValue(prefix + QStringLiteral("gain_B"), s.gain_b);
    ini.setValue(prefix + QStringLiteral("WB_rect_top"), s.wb_rect_top);
    ini.setValue(prefix + QStringLiteral("WB_rect_left"), s.wb_rect_left);
    ini.setValue(prefix + QStringLiteral("WB_rect_bottom"), s.wb_rect_bottom);
    ini.setValue(prefix + QStringLiteral("WB_rect_right"), s.wb_rect_right);
    ini.setValue(prefix + QStringLiteral("ROI_percent"), s.roi_percent);
    ini.endGroup();
}

bool camera::profile_is_readable(const QString &path)
{
    return camera_profile::is_readable(path);
}

void camera::save_touptek_cam_profile()
{
    write_settings_group(QStringLiteral("Touptek_settings"), QString(), profile_path());
}

void camera::save_touptek_cam_profile_as(const QString &file)
{
    if (!file.isEmpty())
        write_settings_group(QStringLiteral("Touptek_settings"), QString(), file);
}

void camera::save_uvcsam_cam_profile()
{
    write_settings_group(QStringLiteral("UVCSAM_settings"), QStringLiteral("uvcsam_"), profile_path());
}

void camera::save_scmcam_profile()
{
    write_settings_group(QStringLiteral("SCMCAM_settings"), QStringLiteral("scmcam_"), profile_path());
}

void camera::open_touptek_cam_profile()
{
    read_touptek_profile(profile_path());
}

void camera::open_touptek_cam_profile_file(const QString &file)
{
    // A file the user picked that is no profile changes nothing; the page
    // has told the user already.
    if (file.isEmpty() || !QFileInfo(file).isFile() || !profile_is_readable(file))
        return;
    read_touptek_profile(file);
}

void camera::read_touptek_profile(const QString &path)
{
    // The whole group is read into a record first: a change of the
    // white-balance mode reopens the camera, and that release saves the
    // record over the file, so by then it must hold all of the file.
    touptek_settings_struct s = camera_profile::read_touptek(path, touptek_settings);
    const bool mode = s.rgb_gain_mode;
    s.rgb_gain_mode = touptek_settings.rgb_gain_mode;
    touptek_settings = s;
    manual_expo_time = s.expo_time;
    manual_gain = s.gain;
    if (toupcam_handle.load() && mode != s.rgb_gain_mode) {
        // A camera being opened keeps the mode it was opened with; any
        // other is opened anew in the file's mode, last: its release saves
        // this record with that mode and its start reads the file again.
        if (!in_connection) {
            set_touptek_rgb_gain_mode(mode);
            emit send_touptek_settings(touptek_settings);
            return;
        }
    } else {
        // On a uvcsam camera this writes the mode and gains; without a camera nothing.
        set_touptek_rgb_gain_mode(mode);
        touptek_settings.rgb_gain_mode = mode;
    }
    set_cam_ROI();
    apply_touptek_settings();
    emit send_touptek_settings(touptek_settings);
}

void camera::read_uvcsam_group(const QString &group, const QString &prefix, bool fixed_limits)
{
    camera_profile::read_uvcsam(profile_path(), group, prefix, fixed_limits, touptek_settings);
    manual_expo_time = touptek_settings.expo_time;
    manual_gain = touptek_settings.gain;
}

void camera::open_uvcsam_profile()
{
    read_uvcsam_group(QStringLiteral("UVCSAM_settings"), QStringLiteral("uvcsam_"), true);
    if (uvcsam_handle.load())
        apply_ucvsam_settings();
    emit send_touptek_settings(touptek_settings);
}

void camera::open_scmcam_profile()
{
    read_uvcsam_group(QStringLiteral("SCMCAM_settings"), QStringLiteral("scmcam_"), false);
    apply_scmcam_settings();
    emit send_touptek_settings(touptek_settings);
}

void camera::read_auto_exposure_limits(const QString &group, const QString &prefix, bool uvcsam_defaults)
{
    camera_profile::read_auto_exposure_limits(profile_path(), group, prefix, uvcsam_defaults, touptek_settings);
}
