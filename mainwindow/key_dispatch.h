#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <map>

// What a page-independent key means on each page of the main window. A key
// names, per page, the page actions it runs in order; the pages register
// their actions under those ids, so a key does exactly what the page's own
// button does, and an action no page can register does not compile. Pages 5
// (negatoscope) and 6 (removable drive) take no keys.
class KeyDispatch
{
    Q_GADGET

public:
    enum Key {
        zoom_in_left,
        zoom_out_left,
        zoom_in_right,
        zoom_out_right,
        zoom_in,
        zoom_out,
        green_filter_left,
        green_filter_right,
        green_filter,
        add,
        remove,
        update,
        search,
        inbounds,
        move_up,
        move_down,
        move_left,
        move_right,
    };
    static constexpr int page_count = 7;

    // Every action a key runs, grouped by the page that registers it.
    enum class Action {
        // camera
        zoom_in_camera_image,
        zoom_out_camera_image,
        green_filter_on_camera_image,
        camera_image_inbounds,
        move_up_camera_image,
        move_down_camera_image,
        move_left_camera_image,
        move_right_camera_image,
        // patients
        add_act_or_patient,
        update_act_or_patient,
        delete_act_or_patient,
        search_patient,
        // photo
        add_image_to_gallery,
        delete_from_gallery,
        update_media_gallery,
        move_to_next_serie_img,
        move_to_prev_serie_img,
        zoom_in_gallery_image,
        zoom_out_gallery_image,
        move_up_gallery_image,
        move_down_gallery_image,
        move_left_gallery_image,
        move_right_gallery_image,
        green_filter_on_gallery_image,
        gallery_image_inbounds,
        // atlas: the diagnosis picture, the picture compared with it, both
        zoom_in_atlas_diagnosis_image,
        zoom_out_atlas_diagnosis_image,
        move_up_diagnosis_image,
        move_down_diagnosis_image,
        move_left_diagnosis_image,
        move_right_diagnosis_image,
        green_filter_on_atlasDiagnosisImage,
        zoom_in_atlas_cmp_image,
        zoom_out_atlas_cmp_image,
        move_up_atlas_cmp_image,
        move_down_atlas_cmp_image,
        move_left_atlas_cmp_image,
        move_right_atlas_cmp_image,
        green_filter_on_atlasCmpImage,
        diagnosis_cmp_images_inbounds,
        add_diagnosis_to_atlas,
        update_diagnosis_atlas,
        search_diagnosis,
        delete_diagnosis,
        // comparison: the first picture, the second, both
        zoom_in_cmpImage1,
        zoom_out_cmpImage1,
        move_up_cmpImage1,
        move_down_cmpImage1,
        move_left_cmpImage1,
        move_right_cmpImage1,
        green_filter_on_cmpImage1,
        zoom_in_cmpImage2,
        zoom_out_cmpImage2,
        move_up_cmpImage2,
        move_down_cmpImage2,
        move_left_cmpImage2,
        move_right_cmpImage2,
        green_filter_on_cmpImage2,
        cmpImage1_cmpImage2_inbounds,
    };
    Q_ENUM(Action)

    // The page actions a key runs on a page, in order.
    static QList<Action> targets(Key key, int page);
    // An action's name, for messages.
    static const char *name(Action action);

    // A page's action; a later registration replaces it.
    void set_action(Action action, std::function<void()> run);
    bool has_action(Action action) const { return actions.count(action) != 0; }
    // Runs the key's actions of the page (those registered); how many ran.
    int dispatch(Key key, int page) const;
    // Runs one action when registered.
    bool run(Action action) const;

private:
    std::map<Action, std::function<void()>> actions;
};
