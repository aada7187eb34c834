#pragma once

#include <array>

// The five named atlases as the station knows them until settings.ini
// [db_settings] atlas1 to atlas5 name them otherwise.
inline constexpr std::array<const char *, 5> built_in_atlas_names = {
    "Атлас по гинекологии", "Атлас по дерматологии", "Атлас по проктологии", "Атлас по эндоскопии",
    "Атлас по оториноларингологии",
};
