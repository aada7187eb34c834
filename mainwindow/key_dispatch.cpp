#include "key_dispatch.h"

namespace {

using Row = std::array<const char *, 5>;

// Page 0 camera, 1 patients, 2 photo, 3 atlas, 4 compare; "a|b" runs a,
// then b; "" does nothing.
const std::array<Row, 18> &table()
{
    static const std::array<Row, 18> rows{{
        {"", "", "", "zoom_in_atlas_diagnosis_image", "zoom_in_cmpImage1"},
        {"", "", "", "zoom_out_atlas_diagnosis_image", "zoom_out_cmpImage1"},
        {"", "", "", "zoom_in_atlas_cmp_image", "zoom_in_cmpImage2"},
        {"", "", "", "zoom_out_atlas_cmp_image", "zoom_out_cmpImage2"},
        {"zoom_in_camera_image", "", "zoom_in_gallery_image", "zoom_in_atlas_diagnosis_image|zoom_in_atlas_cmp_image",
         "zoom_in_cmpImage1|zoom_in_cmpImage2"},
        {"zoom_out_camera_image", "", "zoom_out_gallery_image",
         "zoom_out_atlas_diagnosis_image|zoom_out_atlas_cmp_image", "zoom_out_cmpImage1|zoom_out_cmpImage2"},
        {"", "", "", "green_filter_on_atlasDiagnosisImage", "green_filter_on_cmpImage1"},
        {"", "", "", "green_filter_on_atlasCmpImage", "green_filter_on_cmpImage2"},
        {"green_filter_on_camera_image", "", "green_filter_on_gallery_image",
         "green_filter_on_atlasDiagnosisImage|green_filter_on_atlasCmpImage",
         "green_filter_on_cmpImage1|green_filter_on_cmpImage2"},
        {"", "add_act_or_patient", "add_image_to_gallery", "add_diagnosis_to_atlas", ""},
        {"", "delete_act_or_patient", "delete_from_gallery", "delete_diagnosis", ""},
        {"", "update_act_or_patient", "update_media_gallery", "update_diagnosis_atlas", ""},
        {"", "search_patient", "", "search_diagnosis", ""},
        {"camera_image_inbounds", "", "gallery_image_inbounds", "diagnosis_cmp_images_inbounds",
         "cmpImage1_cmpImage2_inbounds"},
        {"on_buttonCameraMoveUp_clicked", "", "move_up_gallery_image", "move_up_diagnosis_image|move_up_atlas_cmp_image",
         "move_up_cmpImage1|move_up_cmpImage2"},
        {"on_buttonCameraMoveDown_clicked", "", "move_down_gallery_image",
         "move_down_diagnosis_image|move_down_atlas_cmp_image", "move_down_cmpImage1|move_down_cmpImage2"},
        {"on_buttonCameraMoveLeft_clicked", "", "move_left_gallery_image",
         "move_left_diagnosis_image|move_left_atlas_cmp_image", "move_left_cmpImage1|move_left_cmpImage2"},
        {"on_buttonCameraMoveRight_clicked", "", "move_right_gallery_image",
         "move_right_diagnosis_image|move_right_atlas_cmp_image", "move_right_cmpImage1|move_right_cmpImage2"},
    }};
    return rows;
}

} // namespace

QStringList KeyDispatch::targets(Key key, int page)
{
    if (page < 0 || page >= 5 || int(key) < 0 || int(key) >= int(table().size()))
        return {};
    const QString cell = QString::fromLatin1(table()[std::size_t(key)][std::size_t(page)]);
    return cell.isEmpty() ? QStringList() : cell.split(QLatin1Char('|'));
}

void KeyDispatch::set_action(const QString &name, std::function<void()> action)
{
    actions.insert(name, std::move(action));
}

bool KeyDispatch::run(const QString &name) const
{
    const auto found = actions.constFind(name);
    if (found == actions.cend() || !*found)
        return false;
    (*found)();
    return true;
}

int KeyDispatch::dispatch(Key key, int page) const
{
    int ran = 0;
    for (const QString &name : targets(key, page))
        ran += run(name) ? 1 : 0;
    return ran;
}
