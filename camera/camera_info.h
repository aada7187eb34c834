#pragma once

#include "camera_type.h"
#include "touptek_settings.h"

#include <QString>

// The text kept with a snapshot: the camera's kind and, for the vendor
// cameras with settings of their own, those settings at that moment. Empty
// for the kinds that have none to tell.
QString camera_info_text(camera_type kind, const touptek_settings_struct &settings);
