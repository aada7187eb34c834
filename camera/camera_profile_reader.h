#pragma once

#include "camera_type.h"
#include "touptek_settings.h"

#include <QPair>
#include <QString>

// What a camera profile file says, read without a camera: every value held
// to what the cameras accept, anything unreadable given its default. A file
// that is no regular file, is larger than any profile (`byte_limit` bytes)
// or holds more than the plain numbers and words the program writes reads
// as a missing one. The camera worker applies what is read; writing stays
// with it.
namespace camera_profile {

// The group a kind's settings and resolution indexes are kept under.
QString group_of(camera_type kind);
// The video and photo resolution index keys of a kind; empty for none.
QPair<QString, QString> resolution_keys(camera_type kind);

// A missing file, or a regular file no larger than any profile.
bool is_readable(const QString &path, qint64 byte_limit = camera_profile_max_bytes);

// The ToupTek group over `base`: every key of the group is read (a missing
// one gives its default), the record's other fields stay as in `base`.
touptek_settings_struct read_touptek(const QString &path, const touptek_settings_struct &base,
                                     qint64 byte_limit = camera_profile_max_bytes);

// A uvcsam family's group into `s`. With fixed limits the auto-exposure
// limits are the family's own whatever the file says.
void read_uvcsam(const QString &path, const QString &group, const QString &prefix, bool fixed_limits,
                 touptek_settings_struct &s, qint64 byte_limit = camera_profile_max_bytes);

// Only the auto-exposure limits of a group into `s`.
void read_auto_exposure_limits(const QString &path, const QString &group, const QString &prefix,
                               bool uvcsam_defaults, touptek_settings_struct &s,
                               qint64 byte_limit = camera_profile_max_bytes);

struct resolution_indexes
{
    int video = 0;
    int photo = 0;
};
// The indexes of a kind among `count` resolutions: one the camera does not
// have (an edited or stale profile) gives the default.
resolution_indexes read_resolution_indexes(const QString &path, camera_type kind, int count,
                                           qint64 byte_limit = camera_profile_max_bytes);

} // namespace camera_profile
