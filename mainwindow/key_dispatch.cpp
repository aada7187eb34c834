/*
 * Turns a key and a page number into the page actions to run. A fixed table names the actions, and
 * a map filled through set_action holds the function of each. dispatch gets the cell from targets
 * and hands its actions one by one to run, which skips those without a function.
 */
#include "key_dispatch.h"

#include <QMetaEnum>

#include <array>

namespace {

using A = KeyDispatch::Action;
using Cell = QList<A>;
using Row = std::array<Cell, 5>;

// Page 0 camera, 1 patients, 2 photo, 3 atlas, 4 compare; a cell runs its
// actions in order; an empty one does nothing.
const std::array<Row, 18> &table()
{
    // Rows are found by the number of the key, so they must follow the order of the Key enum:
    // zoom_in_left is row 0, move_right row 17. A forgotten row would still compile, shifting the
    // later ones up and leaving the last empty.
    static const std::array<Row, 18> rows{{
        {Cell{}, Cell{}, Cell{}, Cell{A::zoom_in_atlas_diagnosis_image}, Cell{A::zoom_in_cmpImage1}},
        {Cell{}, Cell{}, Cell{}, Cell{A::zoom_out_atlas_diagnosis_image}, Cell{A::zoom_out_cmpImage1}},
        {Cell{}, Cell{}, Cell{}, Cell{A::zoom_in_atlas_cmp_image}, Cell{A::zoom_in_cmpImage2}},
        {Cell{}, Cell{}, Cell{}, Cell{A::zoom_out_atlas_cmp_image}, Cell{A::zoom_out_cmpImage2}},
        {Cell{A::zoom_in_camera_image}, Cell{}, Cell{A::zoom_in_gallery_image},
         Cell{A::zoom_in_atlas_diagnosis_image, A::zoom_in_atlas_cmp_image},
         Cell{A::zoom_in_cmpImage1, A::zoom_in_cmpImage2}},
        {Cell{A::zoom_out_camera_image}, Cell{}, Cell{A::zoom_out_gallery_image},
         Cell{A::zoom_out_atlas_diagnosis_image, A::zoom_out_atlas_cmp_image},
         Cell{A::zoom_out_cmpImage1, A::zoom_out_cmpImage2}},
        {Cell{}, Cell{}, Cell{}, Cell{A::green_filter_on_atlasDiagnosisImage}, Cell{A::green_filter_on_cmpImage1}},
        {Cell{}, Cell{}, Cell{}, Cell{A::green_filter_on_atlasCmpImage}, Cell{A::green_filter_on_cmpImage2}},
        {Cell{A::green_filter_on_camera_image}, Cell{}, Cell{A::green_filter_on_gallery_image},
         Cell{A::green_filter_on_atlasDiagnosisImage, A::green_filter_on_atlasCmpImage},
         Cell{A::green_filter_on_cmpImage1, A::green_filter_on_cmpImage2}},
        {Cell{}, Cell{A::add_act_or_patient}, Cell{A::add_image_to_gallery}, Cell{A::add_diagnosis_to_atlas}, Cell{}},
        {Cell{}, Cell{A::delete_act_or_patient}, Cell{A::delete_from_gallery}, Cell{A::delete_diagnosis}, Cell{}},
        {Cell{}, Cell{A::update_act_or_patient}, Cell{A::update_media_gallery}, Cell{A::update_diagnosis_atlas},
         Cell{}},
        {Cell{}, Cell{A::search_patient}, Cell{}, Cell{A::search_diagnosis}, Cell{}},
        {Cell{A::camera_image_inbounds}, Cell{}, Cell{A::gallery_image_inbounds}, Cell{A::diagnosis_cmp_images_inbounds},
         Cell{A::cmpImage1_cmpImage2_inbounds}},
        {Cell{A::move_up_camera_image}, Cell{}, Cell{A::move_up_gallery_image},
         Cell{A::move_up_diagnosis_image, A::move_up_atlas_cmp_image}, Cell{A::move_up_cmpImage1, A::move_up_cmpImage2}},
        {Cell{A::move_down_camera_image}, Cell{}, Cell{A::move_down_gallery_image},
         Cell{A::move_down_diagnosis_image, A::move_down_atlas_cmp_image},
         Cell{A::move_down_cmpImage1, A::move_down_cmpImage2}},
        {Cell{A::move_left_camera_image}, Cell{}, Cell{A::move_left_gallery_image},
         Cell{A::move_left_diagnosis_image, A::move_left_atlas_cmp_image},
         Cell{A::move_left_cmpImage1, A::move_left_cmpImage2}},
        {Cell{A::move_right_camera_image}, Cell{}, Cell{A::move_right_gallery_image},
         Cell{A::move_right_diagnosis_image, A::move_right_atlas_cmp_image},
         Cell{A::move_right_cmpImage1, A::move_right_cmpImage2}},
    }};
    return rows;
}

} // namespace

QList<KeyDispatch::Action> KeyDispatch::targets(Key key, int page)
{
    // The array's operator[] checks nothing, so bad values are stopped here. Pages 5 and 6 have no
    // column and get an empty list as well.
    if (page < 0 || page >= 5 || int(key) < 0 || int(key) >= int(table().size()))
        return {};
    // For example, zoom_in on page 2 reads row 4, column 2 and gives zoom_in_gallery_image alone.
    return table()[std::size_t(key)][std::size_t(page)];
}

const char *KeyDispatch::name(Action action)
{
    // Works through Q_ENUM in the header; a number that is no Action gives a null pointer.
    return QMetaEnum::fromType<Action>().valueToKey(int(action));
}

void KeyDispatch::set_action(Action action, std::function<void()> run)
{
    actions[action] = std::move(run);
}

bool KeyDispatch::run(Action action) const
{
    const auto found = actions.find(action);
    // Calling an empty std::function throws, so one counts as not registered.
    if (found == actions.end() || !found->second)
        return false;
    // Runs in place inside the map, so a function must not replace its own action while it is
    // running.
    found->second();
    return true;
}

int KeyDispatch::dispatch(Key key, int page) const
{
    int ran = 0;
    // A skipped action does not end the loop: with one of two registered, the result is 1.
    for (const Action action : targets(key, page))
        ran += run(action) ? 1 : 0;
    return ran;
}
