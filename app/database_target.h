#pragma once

#include <QMetaType>

// Who asked: a requester passes its target with a read request and the worker
// returns it unchanged, so each receiver of a shared answer signal acts only on
// its own answers. The `database` worker inherits this, so the enumeration is
// spelled database::TargetName everywhere.
struct database_target
{
    enum TargetName {
        internal = 0,
        gallery_view = 1,
        atlas_page = 2,
        compare_first = 3,
        compare_second = 4,
        save_to_disk = 11,
        save_selected_to_folder = 12,
        act_media = 15,
        filter_photo_view = 16,
        atlas_record_gallery = 17,
        atlas_record_open = 18,
        atlas_record_add = 19,
        preview_view = 20,
        settings_master_info = 21,
        patient_doctor_info = 22,
        act_doctor_info = 23,
        description_dialog = 24,
        act_image_description = 25,
    };
};
