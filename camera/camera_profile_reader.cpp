#include "camera_profile_reader.h"

#include "regular_file_read.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <optional>

namespace camera_profile {

QString group_of(camera_type kind)
{
    switch (kind) {
    case camera_toupcam:
        return QStringLiteral("Touptek_settings");
    case camera_uvcsam:
        return QStringLiteral("UVCSAM_settings");
    case camera_scmcam:
        return QStringLiteral("SCMCAM_settings");
    default:
        return QStringLiteral("cam_settings");
    }
}

// Video and photo index keys of each kind.
QPair<QString, QString> resolution_keys(camera_type kind)
{
    switch (kind) {
    case camera_toupcam:
        return {QStringLiteral("video_resolution_index_touptek"), QStringLiteral("photo_resolution_index_touptek")};
    case camera_uvcsam:
        return {QStringLiteral("uvcsam_video_resolution_ind"), QStringLiteral("uvcsam_photo_resolution_ind")};
    case camera_scmcam:
        return {QStringLiteral("scmcam_video_resolution_ind"), QStringLiteral("scmcam_photo_resolution_ind")};
    case camera_zenit:
        return {QStringLiteral("video_resolution_index_zenit"), QStringLiteral("photo_resolution_index_zenit")};
    case camera_wireless_dm:
        return {QStringLiteral("video_resolution_index_wireless_dm"),
                QStringLiteral("photo_resolution_index_wireless_dm")};
    case camera_dm:
        return {QStringLiteral("video_resolution_index_dm"), QStringLiteral("photo_resolution_index_dm")};
    case camera_otoscope:
        return {QStringLiteral("video_resolution_index_otoscope"), QStringLiteral("photo_resolution_index_otoscope")};
    case camera_hdmi:
        return {QStringLiteral("video_resolution_index_hdmi"), QStringLiteral("photo_resolution_index_hdmi")};
    case camera_sg:
        return {QStringLiteral("video_resolution_index_sg"), QStringLiteral("photo_resolution_index_sg")};
    default:
        return {};
    }
}

} // namespace camera_profile

namespace {

// Whether a profile's text holds only what the program writes there: group
// names, keys, numbers and words. QSettings rebuilds a Qt value of any type
// from a value reading "@Variant(...)", written so or through a backslash
// escape: a string list that claims two thousand million entries is
// allocated at once and ends the program, whichever key of its group is
// asked for. No profile the program writes holds an '@' or a backslash.
bool plain_profile_text(const QByteArray &text)
{
    return !text.contains('@') && !text.contains('\\');
}

// A profile file for reading. A file that is no regular file, is larger than
// any profile or holds more than plain values reads as a missing one: every
// key gives its default.
class profile_reader
{
public:
    profile_reader(const QString &path, qint64 byte_limit)
    {
        QByteArray text;
        if (read_regular_file(path, byte_limit, &text) && plain_profile_text(text)) {
            settings.emplace(path, QSettings::IniFormat);
            settings->setIniCodec("UTF-8");
        }
    }
    void beginGroup(const QString &group)
    {
        if (settings)
            settings->beginGroup(group);
    }
    void endGroup()
    {
        if (settings)
            settings->endGroup();
    }
    bool contains(const QString &key) const { return settings && settings->contains(key); }
    QVariant value(const QString &key, const QVariant &fallback) const
    {
        return settings ? settings->value(key, fallback) : fallback;
    }

private:
    std::optional<QSettings> settings;
};

// A value of the file held to what the setters accept; a missing key gives
// the fallback as it is.
long long held(const profile_reader &ini, const QString &key, long long fallback, long long low, long long high)
{
    if (!ini.contains(key))
        return fallback;
    return std::min(std::max(ini.value(key, QVariant()).toLongLong(), low), high);
}

int held(const profile_reader &ini, const QString &key, int fallback, const setting_range &range)
{
    return int(held(ini, key, fallback, range.low, range.high));
}

// A region of interest the zoom steps can reach.
int roi_in_steps(long long percent)
{
    const long long within = std::min<long long>(std::max<long long>(percent, roi_zoom::whole), roi_zoom::most);
    return int(roi_zoom::whole + (within - roi_zoom::whole) / roi_zoom::step * roi_zoom::step);
}

// One edge of the white-balance rectangle: a pixel position no sensor side
// reaches, or no number, reads as -1 (none chosen); the border check holds
// the rest to the sensor in use.
int rect_edge(const profile_reader &ini, const QString &key)
{
    constexpr long long widest_sensor = 1 << 16;
    bool number = false;
    const long long value = ini.value(key, -1).toLongLong(&number);
    return number && value >= 0 && value < widest_sensor ? int(value) : -1;
}

// Only quarter turns; anything else is no turn at all.
int quarter_turn(int degrees)
{
    return degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0;
}

// One pair of auto-exposure limits: a value that is no number of the field's
// type (a gain of -5 stored would wrap round to 65531) or a pair whose
// minimum is not below its maximum (a slider that could not move) is
// refused, and the pair keeps its defaults.
template <typename T>
void read_limit_pair(const profile_reader &ini, const QString &min_key, const QString &max_key, long long min_default,
                     long long max_default, long long type_max, T &min_field, T &max_field)
{
    const auto read = [&ini, type_max](const QString &key, long long fallback) -> long long {
        bool number = true;
        const long long value = ini.contains(key) ? ini.value(key, QVariant()).toLongLong(&number) : fallback;
        return number && value >= 0 && value <= type_max ? value : -1;
    };
    long long low = read(min_key, min_default);
    long long high = read(max_key, max_default);
    if (low < 0 || high < 0 || low >= high) {
        low = min_default;
        high = max_default;
    }
    min_field = static_cast<T>(low);
    max_field = static_cast<T>(high);
}

void read_limits(const profile_reader &ini, const QString &prefix, bool uvcsam_defaults, touptek_settings_struct &s)
{
    read_limit_pair(ini, prefix + QStringLiteral("Min_auto_expo_time"), prefix + QStringLiteral("Max_auto_expo_time"),
                    uvcsam_defaults ? 16 : 4000, uvcsam_defaults ? 208 : 40000,
                    std::numeric_limits<unsigned>::max(), s.min_auto_expo_time, s.max_auto_expo_time);
    read_limit_pair(ini, prefix + QStringLiteral("Min_auto_gain"), prefix + QStringLiteral("Max_auto_gain"),
                    uvcsam_defaults ? 1 : 0, uvcsam_defaults ? 255 : 2000,
                    std::numeric_limits<unsigned short>::max(), s.min_auto_gain, s.max_auto_gain);
}

// The image settings of a group, each held to what the family accepts.
void read_image_settings(const profile_reader &ini, const QString &prefix, const image_setting_limits &limits,
                         touptek_settings_struct &s)
{
    s.brightness = held(ini, prefix + QStringLiteral("Brightness"), 0, limits.brightness);
    s.contrast = held(ini, prefix + QStringLiteral("Contrast"), 0, limits.contrast);
    s.gamma = held(ini, prefix + QStringLiteral("Gamma"), 100, limits.gamma);
    s.saturation = held(ini, prefix + QStringLiteral("Saturation"), 128, limits.saturation);
    s.hue = held(ini, prefix + QStringLiteral("HUE"), 0, limits.hue);
}

void read_rgb_gains(const profile_reader &ini, const QString &prefix, const setting_range &range, int red,
                    int green, int blue, touptek_settings_struct &s)
{
    s.gain_r = held(ini, prefix + QStringLiteral("gain_R"), red, range);
    s.gain_g = held(ini, prefix + QStringLiteral("gain_G"), green, range);
    s.gain_b = held(ini, prefix + QStringLiteral("gain_B"), blue, range);
}

// Exposure time and gain of a group, held to the family's limits.
void read_exposure(const profile_reader &ini, const QString &prefix, const exposure_limits &limits, unsigned time_default,
                   touptek_settings_struct &s)
{
    s.expo_time = unsigned(held(ini, prefix + QStringLiteral("Expo_time"), time_default, limits.min_time, limits.max_time));
    s.gain = static_cast<unsigned short>(
        held(ini, prefix + QStringLiteral("Gain"), 100, limits.min_gain, limits.max_gain));
}

} // namespace

namespace camera_profile {

bool is_readable(const QString &path, qint64 byte_limit)
{
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && info.size() <= byte_limit);
}

touptek_settings_struct read_touptek(const QString &path, const touptek_settings_struct &base, qint64 byte_limit)
{
    touptek_settings_struct s = base;
    profile_reader ini(path, byte_limit);
    ini.beginGroup(QStringLiteral("Touptek_settings"));
    s.auto_expo = ini.value(QStringLiteral("Auto_Exposition"), true).toBool();
    read_limits(ini, QString(), false, s);
    read_exposure(ini, QString(), touptek_exposure_limits, 14000, s);
    s.wb_temp = held(ini, QStringLiteral("WB_Temp"), 5600, touptek_image_limits.wb_temp);
    s.wb_tint = held(ini, QStringLiteral("WB_TINT"), 1000, touptek_image_limits.wb_tint);
    read_image_settings(ini, QString(), touptek_image_limits, s);
    s.rotate = quarter_turn(ini.value(QStringLiteral("Rotate"), 0).toInt());
    s.vertical_flip = ini.value(QStringLiteral("Flip_Vertical"), false).toBool();
    s.horizontal_flip = ini.value(QStringLiteral("Flip_Horizontal"), false).toBool();
    s.rgb_gain_mode = ini.value(QStringLiteral("is_RGB_gain_mode"), false).toBool();
    read_rgb_gains(ini, QString(), touptek_image_limits.wb_gain, 0, 0, 0, s);
    s.wb_rect_top = rect_edge(ini, QStringLiteral("WB_rect_top"));
    s.wb_rect_left = rect_edge(ini, QStringLiteral("WB_rect_left"));
    s.wb_rect_bottom = rect_edge(ini, QStringLiteral("WB_rect_bottom"));
    s.wb_rect_right = rect_edge(ini, QStringLiteral("WB_rect_right"));
    s.roi_percent = roi_in_steps(ini.value(QStringLiteral("ROI_percent"), 100).toLongLong());
    ini.endGroup();
    return s;
}

void read_uvcsam(const QString &path, const QString &group, const QString &prefix, bool fixed_limits,
                 touptek_settings_struct &s, qint64 byte_limit)
{
    profile_reader ini(path, byte_limit);
    ini.beginGroup(group);
    const auto value = [&](const char *key, const QVariant &fallback) {
        return ini.value(prefix + QLatin1String(key), fallback);
    };
    s.auto_expo = value("Auto_Exposition", true).toBool();
    read_limits(ini, prefix, true, s);
    if (fixed_limits) {
        s.max_auto_expo_time = 2000000;
        s.min_auto_expo_time = 100;
        s.max_auto_gain = 5000;
        s.min_auto_gain = 100;
    }
    read_exposure(ini, prefix, uvcsam_exposure_limits, 48, s);
    read_image_settings(ini, prefix, uvcsam_image_limits, s);
    s.vertical_flip = value("Flip_Vertical", false).toBool();
    s.horizontal_flip = value("Flip_Horizontal", false).toBool();
    s.rgb_gain_mode = value("is_RGB_gain_mode", false).toBool();
    read_rgb_gains(ini, prefix, uvcsam_image_limits.wb_gain, 128, 64, 128, s);
    ini.endGroup();
}

void read_auto_exposure_limits(const QString &path, const QString &group, const QString &prefix,
                               bool uvcsam_defaults, touptek_settings_struct &s, qint64 byte_limit)
{
    profile_reader ini(path, byte_limit);
    ini.beginGroup(group);
    read_limits(ini, prefix, uvcsam_defaults, s);
    ini.endGroup();
}

resolution_indexes read_resolution_indexes(const QString &path, camera_type kind, int count, qint64 byte_limit)
{
    const QPair<QString, QString> keys = resolution_keys(kind);
    const bool vendor = kind == camera_toupcam || kind == camera_uvcsam || kind == camera_scmcam;
    const int video_default = vendor ? count - 1 : 0;
    profile_reader ini(path, byte_limit);
    ini.beginGroup(group_of(kind));
    resolution_indexes read{ini.value(keys.first, video_default).toInt(), ini.value(keys.second, 0).toInt()};
    ini.endGroup();
    if (read.video < 0 || read.video >= count)
        read.video = qMax(0, video_default);
    if (read.photo < 0 || read.photo >= count)
        read.photo = 0;
    return read;
}

} // namespace camera_profile
