// The dialogs the window makes once and keeps for the whole run, their
// links to the window and to the database worker, and the window's answers
// to what they deliver.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "about_program.h"
#include "add_act.h"
#include "add_atlas_record.h"
#include "add_description.h"
#include "add_patient.h"
#include "compare_images.h"
#include "connection_check.h"
#include "database_settings.h"
#include "filter_photo.h"
#include "patient_sort_filter_proxy_model.h"
#include "patient_window.h"
#include "preview.h"
#include "update_program.h"

#include <QItemSelectionModel>

// Builds the window's long-lived dialogs, wires them to the window and to a database object, and
// takes in finished pictures. Data requests mostly run as a round trip: a dialog's signal calls a
// database slot, and a database signal brings the answer back to a dialog's slot. The create
// function has to run before the two connect functions, because they use the dialog pointers as
// senders and receivers. Pictures take another path: on_filtered_img_add passes them to the
// gallery's disk copy and the outbox, then frees them.
void MainWindow::create_dialogs()
{
    // Connection results are gathered with &=, which does not short-circuit: after one failure the
    // remaining connects are still made, whereas ok = ok && connect(...) would skip them.
    bool ok = true;
    // Has to come before about_program, whose constructor is given this pointer.
    upd_dialog = new update_program;
    ok &= bool(connect(upd_dialog, &update_program::auto_update_value_changed, this,
                       &MainWindow::on_auto_update_value_changed));

    patient_monitor = new patient_window;

    about_dialog_ = new about_program(upd_dialog);
    ok &= bool(connect(about_dialog_, &about_program::requesting_update_installation, this,
                       &MainWindow::run_update_installer));

    filter_dialog = new filter_photo;
    // The receiving slot deletes both pointers it is given, so filter_photo must emit heap objects
    // and not touch them afterwards. A second slot on this signal could be left with freed memory.
    ok &= bool(connect(filter_dialog, &filter_photo::send_img_to_add, this, &MainWindow::on_filtered_img_add));

    patient_dialog = new add_patient;

    atlas_dialog = new add_atlas_record;

    description_dialog_ = new add_description;
    // The direction is reversed here: the window is the sender, so emitting show_description_form
    // opens the way to the dialog without using its pointer.
    ok &= bool(connect(this, &MainWindow::show_description_form, description_dialog_,
                       &add_description::show_description));

    compare_dialog = new compare_images;

    act_dialog = new add_act;

    users_dialog_ = new database_settings;
    ok &= bool(connect(users_dialog_, &database_settings::user_reauthorization_needed, this,
                       &MainWindow::user_reauthorization));

    preview_dialog_ = new Preview;
    // One false among the results makes ok false, so this reports that a link in this function
    // failed, not which one.
    check_connected(ok, Q_FUNC_INFO);
}

// Plain connect does not filter duplicates: a second call with the same db would make each request
// run twice and each answer arrive twice. If db lives in another thread, Qt queues these calls, so
// answers come later and argument types must be known to its meta-type system.
void MainWindow::connect_dialogs_read_slots(database *db)
{
    using target = database::TargetName;
    bool ok = true;
    // Five senders in this function share get_img, and img_got goes back to all five. A picture
    // fetched for the atlas dialog therefore also reaches the previews, the act dialog and the
    // filter dialog, and the connection alone does not tell a receiver whose answer it is.
    ok &= bool(connect(preview_dialog_, &Preview::getting_img, db, &database::get_img));
    ok &= bool(connect(db, &database::img_got, preview_dialog_, &Preview::on_get_img_res));
    ok &= bool(connect(about_dialog_, &about_program::getting_upd_info, db, &database::get_update_version));
    ok &= bool(connect(db, &database::update_version_recieved, about_dialog_, &about_program::on_upd_info_recieved));
    // A version request can end in either of two signals; without this link the about dialog would
    // not hear of the second outcome.
    ok &= bool(connect(db, &database::update_server_unavailable, about_dialog_,
                       &about_program::on_upd_server_unavailable));
    // qOverload names the exact parameter list, since the bare name of an overloaded slot is
    // ambiguous. The QList travels as a pointer, so it must still exist when the slot runs.
    ok &= bool(connect(atlas_dialog, &add_atlas_record::getting_illustration_atlas, db,
                       qOverload<int, int, int, QList<QVariant> *, target>(&database::get_illustration_atlas)));
    ok &= bool(connect(db, &database::illustration_atlas_get_succeed, atlas_dialog,
                       &add_atlas_record::on_get_illustration_atlas_succeed));
    ok &= bool(connect(atlas_dialog, &add_atlas_record::getting_img, db, &database::get_img));
    ok &= bool(connect(db, &database::img_got, atlas_dialog, &add_atlas_record::on_get_img_res));
    ok &= bool(connect(act_dialog, &add_act::getting_act, db, &database::get_act));
    ok &= bool(connect(db, &database::get_act_succeed, act_dialog, &add_act::on_get_act_succeed));
    ok &= bool(connect(act_dialog, &add_act::getting_img, db, &database::get_img));
    ok &= bool(connect(db, &database::img_got, act_dialog, &add_act::on_get_img_res));
    ok &= bool(connect(act_dialog, &add_act::getting_description_img, db, &database::get_imgs_description));
    ok &= bool(connect(db, &database::imgs_description_got, act_dialog, &add_act::on_get_description_image));
    // Three dialogs ask through this same overload, and get_doctor_data_result answers into a
    // differently named slot in each, so one lookup reaches all three.
    ok &= bool(connect(act_dialog, &add_act::getting_doc, db,
                       qOverload<int, int, database::TargetName>(&database::get_doctor_data)));
    ok &= bool(connect(db, &database::get_doctor_data_result, act_dialog, &add_act::on_get_doc_res));
    ok &= bool(connect(act_dialog, &add_act::getting_report_imgs, db, &database::get_act_report_imgs));
    // The act dialog's preview is looked up once, at this moment; a preview created later in its
    // place would have none of these links.
    ok &= bool(connect(act_dialog->preview_dialog(), &Preview::getting_img, db, &database::get_img));
    ok &= bool(connect(db, &database::img_got, act_dialog->preview_dialog(), &Preview::on_get_img_res));
    // Answers getting_report_imgs from above: the report is built from the arrival of the
    // pictures, not from the request itself.
    ok &= bool(connect(db, &database::act_report_imgs_got, act_dialog, &add_act::build_report_file));
    ok &= bool(connect(users_dialog_, &database_settings::filling_table_doctors, db, &database::fill_table_doctors));
    ok &= bool(connect(db, &database::table_doctors_filled, users_dialog_, &database_settings::on_table_doctors_filled));
    ok &= bool(connect(users_dialog_, &database_settings::getting_master_info, db,
                       qOverload<int, int, database::TargetName>(&database::get_doctor_data)));
    ok &= bool(connect(db, &database::get_doctor_data_result, users_dialog_, &database_settings::on_get_master_info));
    ok &= bool(connect(users_dialog_, &database_settings::checking_server_connection, db,
                       &database::check_server_connection));
    ok &= bool(connect(db, &database::server_connection_checked, users_dialog_,
                       &database_settings::on_server_connection_checked));
    ok &= bool(connect(patient_dialog, &add_patient::getting_doctor_info, db,
                       qOverload<int, int, database::TargetName>(&database::get_doctor_data)));
    ok &= bool(connect(db, &database::get_doctor_data_result, patient_dialog, &add_patient::on_get_doctor_info));
    ok &= bool(connect(filter_dialog, &filter_photo::getting_img, db, &database::get_img));
    ok &= bool(connect(db, &database::img_got, filter_dialog, &filter_photo::on_get_img_res));
    ok &= bool(connect(description_dialog_, &add_description::getting_imgs_description, db,
                       &database::get_imgs_description));
    // imgs_description_got also goes to the act dialog, so both dialogs see each description that
    // is fetched.
    ok &= bool(connect(db, &database::imgs_description_got, description_dialog_,
                       &add_description::on_imgs_description_got));
    check_connected(ok, Q_FUNC_INFO);
}

// Shares no signal with the read links, so the two functions can run in either order. Connecting
// the same db twice matters more here: one adding_act emission would call add_act twice.
void MainWindow::connect_dialogs_write_slots(database *db)
{
    bool ok = true;
    ok &= bool(connect(users_dialog_, &database_settings::adding_doctor, db, &database::add_doctor));
    ok &= bool(connect(db, &database::add_doctor_result, users_dialog_, &database_settings::on_add_doctor_result));
    ok &= bool(connect(users_dialog_, &database_settings::editing_doctor, db, &database::edit_doctor));
    ok &= bool(connect(db, &database::edit_doctor_result, users_dialog_, &database_settings::on_edit_doctor_result));
    ok &= bool(connect(users_dialog_, &database_settings::deleting_doctor, db, &database::delete_doctor));
    ok &= bool(connect(db, &database::delete_doctor_result, users_dialog_,
                       &database_settings::on_delete_doctor_result));
    ok &= bool(connect(users_dialog_, &database_settings::counting_user_records, db, &database::count_user_records));
    ok &= bool(connect(db, &database::user_records_counted, users_dialog_,
                       &database_settings::on_user_records_counted));
    // The patient editor closes once the data layer has stored the patient.
    ok &= bool(connect(db, &database::add_patient_succeed, patient_dialog, &add_patient::on_patient_saved));
    // Adding and editing end in the same slot, so both kinds of save finish the dialog in one way.
    ok &= bool(connect(db, &database::edit_patient_succeed, patient_dialog, &add_patient::on_patient_saved));
    ok &= bool(connect(act_dialog, &add_act::adding_act, db, &database::add_act));
    ok &= bool(connect(db, &database::add_act_succeed, act_dialog, &add_act::on_acts_data_procceed));
    ok &= bool(connect(act_dialog, &add_act::editing_act, db, &database::edit_act));
    ok &= bool(connect(db, &database::edit_act_succeed, act_dialog, &add_act::on_acts_data_procceed));
    // Both kinds of act storage share this failure signal, while their successes arrive separately
    // and meet in on_acts_data_procceed.
    ok &= bool(connect(db, &database::store_act_failed, act_dialog, &add_act::on_study_save_failed));
    ok &= bool(connect(atlas_dialog, &add_atlas_record::adding_atlas_record, db, &database::add_atlas_record));
    ok &= bool(connect(db, &database::add_atlas_record_succeed, atlas_dialog,
                       &add_atlas_record::on_add_atlas_record_succeed));
    ok &= bool(connect(atlas_dialog, &add_atlas_record::editting_atlas_record, db, &database::edit_atlas_record));
    ok &= bool(connect(db, &database::edit_atlas_record_succeed, atlas_dialog,
                       &add_atlas_record::on_edit_atlas_record_succeed));
    ok &= bool(connect(description_dialog_, &add_description::updating_imgs_description, db,
                       &database::update_imgs_description));
    ok &= bool(connect(db, &database::imgs_description_updated, description_dialog_,
                       &add_description::on_imgs_description_updated));
    check_connected(ok, Q_FUNC_INFO);
}

// Takes ownership of both arguments and deletes them on either path, so callers pass objects made
// with new and drop their pointers.
void MainWindow::on_filtered_img_add(DataPreviewItem *img_info, QImage *img)
{
    // Every picture from outside (the editor, a file, the drive) comes here:
    // the optional copy in the images folder, then the station's outbox,
    // which keeps it on disk until it is stored.
    if (!img_info || !img) {
        // Reached when at least one pointer is null. Deleting null does nothing, so a lone picture
        // or a lone description is still freed, and nothing is stored.
        delete img_info;
        delete img;
        return;
    }
    // Must stay ahead of keep_picture: the move below empties *img, and a copy written after it
    // would have no pixels.
    media_gallery_.save_img_to_disk(img_info, img);
    capture_row row = Outbox::new_row(img_info->text(), img_info->date_time, media_picture);
    // The series and act fields are filled in after new_row, which gets only the text, time and
    // kind; they have to be set before the row is handed to the outbox.
    row.serie_id = img_info->serie_id;
    row.act_id = img_info->act_id;
    row.act_src = img_info->act_src;
    // Moving the image avoids copying its pixels. The shared pointer keeps them alive for whoever
    // holds it after img is deleted, and const stops holders from changing them.
    outbox_.keep_picture(row, std::make_shared<const QImage>(std::move(*img)));
    delete img_info;
    // The move emptied the image but did not free the QImage object itself, so it still needs this
    // delete.
    delete img;
}

