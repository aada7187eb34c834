#pragma once

#include "globals.h"

#include <QString>
#include <array>

// The five named atlases as the station knows them until settings.ini
// [db_settings] atlas1 to atlas5 name them otherwise.
inline constexpr std::array<const char *, 5> built_in_atlas_names = {
    "Атлас по гинекологии", "Атлас по дерматологии", "Атлас по проктологии", "Атлас по эндоскопии",
    "Атлас по оториноларингологии",
};

// The name under which atlas number (1 to 5) is stored: settings.ini
// [db_settings] atlasN, else the built-in name. The same in every interface
// language.
inline QString configured_atlas_name(int number)
{
    return settings_value(QStringLiteral("atlas%1").arg(number),
                          QString::fromUtf8(built_in_atlas_names[std::size_t(number - 1)]), QStringLiteral("db_settings"))
        .toString();
}
