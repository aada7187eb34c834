/*
 * Builds the window's pages and links each to the outbox, the window and the pages that already
 * exist. The order of the create functions matters: the photo page connects to the camera page,
 * the patients page to the photo page, and the atlas, comparison and drive pages to those made
 * before them. Connections and models take their pointers at once, while the lambdas mostly read
 * the window's members when a page calls them, so they see later changes. Each function gathers
 * its connection results in one flag for check_connected(). delete_pages() takes the pages down in
 * the opposite order of these functions.
 */
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "camera_page.h"
#include "camera_worker_wiring.h"
#include "camera.h"
#include "clicked_graphics_view.h"
#include "connection_check.h"
#include "page_manager.h"
#include "page_widgets.h"
#include "slider_camera.h"
#include "patients_page.h"
#include "photo_page.h"
#include "atlas_page.h"
#include "comparison_page.h"
#include "drive_page.h"
#include "negatoscope_page.h"

#include "connection_check.h"
#include "frameless_window_manager.h"
#include "page_manager.h"

#include "add_atlas_record.h"
#include "non_hierarchical_proxy_model.h"
#include "settings_menu.h"

#include "data_preview_item.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "slider_camera.h"

#include "common_helpers.h"

#include <QPushButton>

// Each page is made from the one form and given what it needs; the window
// joins the pages to the workers and to each other here.

void MainWindow::create_camera_page()
{
    // The full-screen stand is shown only while a picture is in it.
    ui->widgetFullscreen->hide();
    // Nothing here reads another page, so this page can be made first; create_photo_page() needs
    // camera_page_ already set for its slide show connections.
    camera_page_ = new CameraPage(page_widgets::camera(*ui), this, snapshot_worker, hold_repeat_.handle());
    CameraPage *page = camera_page_;
    // The page asks at the moment it needs to know. Index 0 is the camera page, the same index the
    // negatoscope's show_camera_page callback switches to.
    page->set_page_shown([this] { return pages->currentPage() == 0; });
    page->set_patient_monitor(patient_monitor);
    page->set_settings_menu(settings_menu_);
    // The first callback only reads the running series number, the second starts a new series.
    // Both go to the window's session, so the page keeps no series number of its own that could
    // drift from it.
    page->set_series_numbers([this] { return session.current_serie(); }, [this] { session.start_serie(); });
    page->set_profile_choosers(
        [this](const QString &caption, const QString &start, const QString &filter) {
            return choose_open_file(caption, start, filter);
        },
        [this](const QString &caption, const QString &start, const QString &filter) {
            return choose_save_file(caption, start, filter);
        });
    page->register_key_actions(key_dispatch);
    page->show_recent_media(media_gallery_.recent_media_model());
    bool ok = true;
    // Operator &= does not short-circuit, so after one failed connection the remaining ones are
    // still made, and the flag stays false up to check_connected().
    ok &= bool(connect(page, &CameraPage::toast_requested, this, [this](const QString &text) { toast(text); }));
    // Snapshots and videos go to the station's outbox, which files them in
    // the gallery and stores them.
    ok &= bool(connect(page, &CameraPage::keeping_picture, &outbox_,
                       qOverload<const capture_row &, const shared_picture &>(&Outbox::keep_picture)));
    // A recording is announced to the outbox by the first of these signals; the other four carry
    // the different ways it can end, so each needs its own slot there.
    ok &= bool(connect(page, &CameraPage::recording_begun, &outbox_, &Outbox::begin_recording));
    ok &= bool(connect(page, &CameraPage::recording_filed, &outbox_, &Outbox::end_recording));
    ok &= bool(connect(page, &CameraPage::recording_kept_in_pieces, &outbox_, &Outbox::keep_recording_in_pieces));
    ok &= bool(connect(page, &CameraPage::recording_left, &outbox_, &Outbox::leave_recording));
    ok &= bool(connect(page, &CameraPage::recording_dropped, &outbox_, &Outbox::drop_recording));
    ok &= bool(connect(page->camera_view(), &clickedGraphicsView::graphicsViewDoubleClickEvent, this,
                       &MainWindow::change_fullscreen));
    ok &= bool(connect(page, &CameraPage::full_screen_requested, this, &MainWindow::show_camera_fullscreen));
    // The lambda drops the state the box reports. The signal comes only when the state really
    // changes, but then also for a setChecked() from code, which is how load_menu_settings()
    // switches voice control on.
    ok &= bool(connect(page->camera_panel()->get_checkBoxVoiceComandsOnOff(), &QCheckBox::stateChanged, this,
                       [this] { toggle_voice_control(); }));
    ok &= bool(connect(page->camera_panel()->get_buttonScreen(), &QAbstractButton::clicked, this,
                       [this] { on_buttonPatientScreen_clicked(); }));
    check_connected(ok, Q_FUNC_INFO);
    // The worker is attached last, when the page's signals already have their receivers; a signal
    // sent while attaching would otherwise be lost.
    page->attach_camera_worker(first_cam);
}

void MainWindow::create_photo_page()
{
    // The photo page's picture is alone on its page: its buttons set no held side.
    photo_page_ = new PhotoPage(page_widgets::photo(*ui), media_gallery_, picture_requests, hold_repeat_.handle(),
                                {filter_dialog, description_dialog_, save_progress, delete_progress}, this);
    photo_page_->take_measure_presses_of(this);
    // The window keeps the file and folder choosers; the page gets them as callbacks and must have
    // them set before it first asks for a path.
    photo_page_->choose_open_file = [this](const QString &caption, const QString &dir, const QString &filter) {
        return choose_open_file(caption, dir, filter);
    };
    photo_page_->choose_save_file = [this](const QString &caption, const QString &dir, const QString &filter) {
        return choose_save_file(caption, dir, filter);
    };
    photo_page_->choose_folder = [this](const QString &caption, const QString &dir) {
        return choose_folder(caption, dir);
    };
    photo_page_->is_current_page = [this] { return pages_current_is_photo(); };
    photo_page_->is_gallery_fullscreen = [this] { return is_gallery_fullscreen(); };
    // A direct question with an immediate answer, unlike the deletion itself, which is sent as a
    // signal and answered by one.
    photo_page_->deletion_can_be_noted = [this](const QString &capture_id) {
        return outbox_.can_note_deletion(capture_id);
    };
    photo_page_->connect_database(db_worker);
    photo_page_->take_picture_answers();
    photo_page_->register_key_actions(key_dispatch);
    bool ok = bool(connect(photo_page_, &PhotoPage::importing_picture, this, &MainWindow::on_filtered_img_add));
    // A deletion goes round in a circle: discarding_capture reaches Outbox::discard, and the
    // outbox reports back through discard_noted or discard_delayed. Without the two return
    // connections the page would never learn what became of its request.
    ok &= bool(connect(photo_page_, &PhotoPage::discarding_capture, &outbox_, &Outbox::discard));
    ok &= bool(connect(&outbox_, &Outbox::discard_noted, photo_page_, &PhotoPage::on_discard_noted));
    ok &= bool(connect(&outbox_, &Outbox::discard_delayed, photo_page_, &PhotoPage::on_discard_delayed));
    ok &= bool(connect(photo_page_, &PhotoPage::show_description_form, this, &MainWindow::show_description_form));
    ok &= bool(connect(photo_page_, &PhotoPage::gallery_fullscreen_wanted, this,
                       &MainWindow::enter_gallery_fullscreen));
    ok &= bool(connect(photo_page_, &PhotoPage::exit_fullscreen_wanted, this, &MainWindow::exit_fullscreen));
    // Together with the next connection this links the two pages both ways: the camera page learns
    // that the slide show runs, and the photo page is told when a series starts or stops. Both
    // need camera_page_ to exist by now.
    ok &= bool(connect(photo_page_, &PhotoPage::slideshow_running_changed, camera_page_,
                       &CameraPage::set_slideshow_running));
    // The slide show waits while a camera series runs.
    ok &= bool(connect(camera_page_, &CameraPage::series_running_changed, photo_page_, &PhotoPage::hold_slideshow));
    ok &= bool(connect(photo_page_, &PhotoPage::gallery_rows_changed, this, &MainWindow::select_last_list_rows));
    ok &= bool(connect(photo_page_, &PhotoPage::notice, this, &MainWindow::toast));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::create_patients_page()
{
    // Everything the page needs from outside is filled in first, because the structure is moved
    // into the constructor below and must not be used afterwards.
    PatientsPage::Services services;
    services.db_worker = db_worker;
    services.patient_media_model = media_gallery_.patient_media_model();
    services.patient_dialog = patient_dialog;
    services.act_dialog = act_dialog;
    services.preview_dialog = preview_dialog_;
    // The study numbers the series it copies from a number no series holds.
    services.current_serie = [this] { return session.next_serie(); };
    // A function rather than the pointer itself: replace_mail_client() may change mail_client_
    // while the page lives, and a stored copy would then go stale. The mail_service_failed
    // connection below triggers just such a change.
    services.mail_client = [this] { return mail_client_; };
    services.strip_delegate_owner = ui->widgetPages;
    patients_page_ = new PatientsPage(page_widgets::patients(*ui), std::move(services), this);
    patients_page_->connect_database(db_worker);
    patients_page_->register_key_actions(key_dispatch);
    PatientsPage *page = patients_page_;
    bool ok = true;
    ok &= bool(connect(page, &PatientsPage::media_data_outdated, &media_gallery_, &MediaGallery::update_media_data));
    // The patients page does not save strip pictures itself; it passes the request to the photo
    // page, which therefore has to be created earlier.
    ok &= bool(connect(page, &PatientsPage::saving_strip_picture, photo_page_, &PhotoPage::save_img_to_disk_selected));
    // The photo page's deletions change the chosen patient's pictures.
    ok &= bool(connect(photo_page_, &PhotoPage::media_deleted, page, &PatientsPage::update_patient_media));
    ok &= bool(connect(photo_page_, &PhotoPage::gallery_emptied, page, &PatientsPage::on_actData_update));
    ok &= bool(connect(page, &PatientsPage::toast_requested, this, &MainWindow::toast));
    ok &= bool(connect(page, &PatientsPage::mail_service_failed, this, [this] { replace_mail_client(nullptr); }));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::create_atlas_page()
{
    // The study a new atlas entry takes its pictures from is the patients page's.
    const auto chosen_study = [page = patients_page_] { return page->chosen_study(); };
    // The chosen_study lambda holds the patients page's pointer by value, and comparison_sources()
    // calls that page at once for its flat model and delegate. So the patients page must exist
    // before this line and must outlive the atlas page. The two handles keep the held buttons of
    // the left and right picture apart.
    atlas_page_ = new AtlasPage(page_widgets::atlas(*ui), this, atlas_dialog, compare_dialog,
                                hold_repeat_.handle(HoldRepeat::left_side), hold_repeat_.handle(HoldRepeat::right_side),
                                comparison_sources(), chosen_study, key_dispatch, this);
    // A static function is handed over, so reading a table row needs no patients page object.
    atlas_page_->set_row_record(&PatientsPage::table_row_record);
    atlas_page_->use_atlas_group(settings_menu_->first_atlas_group());
    atlas_page_->connect_database(db_worker);
    bool ok = true;
    ok &= bool(connect(atlas_page_, &AtlasPage::toast_requested, this, &MainWindow::toast));
    // New gallery pictures are added in one place: this page and the comparison page both pass the
    // request to the photo page's slot.
    ok &= bool(connect(atlas_page_, &AtlasPage::add_new_gallery_image_requested, photo_page_,
                       &PhotoPage::on_buttonAddNewGalleryImage_clicked));
    ok &= connect_patient_list(atlas_page_->comparison_list());
    // The editor dialog is shared by adding and editing, and it reports each through a signal of
    // its own, so the page need not work out which of the two was meant.
    ok &= bool(connect(atlas_dialog, &add_atlas_record::send_data_to_add_record_atlas, atlas_page_,
                       &AtlasPage::on_recordAtlas_add));
    ok &= bool(connect(atlas_dialog, &add_atlas_record::send_data_to_edit_record_atlas, atlas_page_,
                       &AtlasPage::on_recordAtlas_edit));
    check_connected(ok, Q_FUNC_INFO);
}

// A comparison list follows the patient chosen on the patients page.
bool MainWindow::connect_patient_list(ComparisonList *list)
{
    // Two steps, as the pictures come later than the choice: patient_changed makes the list
    // reload, and patient_pictures_arrived lets it show what has come. The result is false if
    // either connection failed, and the caller folds it into its own flag.
    bool ok = bool(connect(patients_page_, &PatientsPage::patient_changed, list, &ComparisonList::reload_patient));
    ok &= bool(connect(patients_page_, &PatientsPage::patient_pictures_arrived, list,
                       &ComparisonList::show_patient_pictures));
    return ok;
}

void MainWindow::create_comparison_page()
{
    // comparison_sources() is called anew here, so this page gets its own copy of the callbacks
    // while sharing the gallery and patient models with the atlas page.
    comparison_page_ = new ComparisonPage(page_widgets::comparison(*ui), compare_dialog,
                                          hold_repeat_.handle(HoldRepeat::left_side),
                                          hold_repeat_.handle(HoldRepeat::right_side), comparison_sources(),
                                          key_dispatch, this);
    bool ok = bool(connect(comparison_page_, &ComparisonPage::add_new_gallery_image_requested, photo_page_,
                           &PhotoPage::on_buttonAddNewGalleryImage_clicked));
    // Both lists are connected separately; if one were left out, it would keep the previous
    // patient while the other moved on.
    ok &= connect_patient_list(comparison_page_->first_list());
    ok &= connect_patient_list(comparison_page_->second_list());
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::create_drive_page()
{
    drive_page_ = new DrivePage(page_widgets::drive(*ui), {hold_repeat_.handle(), filter_dialog, description_dialog_, this});
    bool ok = bool(connect(this, &MainWindow::usbDrivePlugUnplug, drive_page_, &DrivePage::updateUsbDrives));
    // The photo page measures on the drive's picture too, one picture at a time.
    photo_page_->drive_picture_name = [this] { return drive_page_ ? drive_page_->shown_picture_name() : QString(); };
    // With the next connection this keeps measuring to one picture: a measurement toggled on the
    // drive page is carried out by the photo page, and one started in the gallery makes the drive
    // page let go of its own.
    ok &= bool(connect(drive_page_, &DrivePage::measure_toggled, photo_page_, &PhotoPage::measure_on_pane));
    ok &= bool(connect(photo_page_, &PhotoPage::gallery_measure_started, drive_page_, &DrivePage::let_go_of_measure));
    ok &= bool(connect(drive_page_, &DrivePage::show_description_form, this, &MainWindow::show_description_form));
    ok &= bool(connect(drive_page_, &DrivePage::importing_picture, this, &MainWindow::on_filtered_img_add));
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::create_negatoscope_page()
{
    // The page reaches the window only through these callbacks, which are all set before the
    // structure is moved into the constructor.
    NegatoscopePage::Window window;
    window.host = this;
    window.set_monitor_brightness = [this](int value) { return set_monitor_brightness(value); };
    window.show_full_screen = [this] {
        // Read before going full screen, because afterwards the earlier state can no longer be
        // asked for. restore_window passes it on, and save_menu_settings() uses it too: a window
        // that was maximized before going full screen is saved as maximized.
        was_maximized = frameless->isMaximized();
        frameless->showFullScreen();
    };
    window.show_camera_page = [this] { pages->setCurrentPage(0); };
    // The camera view is put back first, so that it is in its place again when the bars and the
    // window return.
    window.restore_window = [this] {
        put_camera_view_back();
        restore_bars_and_window(was_maximized);
    };
    window.show_alone = [this](QWidget *view) {
        ui->widgetPages->hide();
        ui->widgetTabbar->hide();
        ui->widgetSettings->hide();
        // The stand is emptied before the view goes in and shown only after that, so no earlier
        // content appears beside the new view.
        clear_layout(ui->widgetFullscreen->layout(), true);
        ui->widgetFullscreen->layout()->addWidget(view);
        ui->widgetFullscreen->show();
    };
    negatoscope_page_ = new NegatoscopePage(page_widgets::negatoscope(*ui), std::move(window));
    // The page goes before the form: the pages' changes stop reaching it then.
    const bool ok = bool(connect(ui->widgetPages, &QStackedWidget::currentChanged, negatoscope_page_,
                                 [this](int index) {
                                     // The index is turned into a widget and compared with the
                                     // form's page, so reordering the pages does not break this.
                                     // For index -1, sent when the stack has no current page,
                                     // widget() gives null and the page is told it is not shown.
                                     negatoscope_page_->set_page_shown(ui->widgetPages->widget(index) ==
                                                                       ui->pageNegotoscope);
                                 }));
    check_connected(ok, Q_FUNC_INFO);
}

// The order is the reverse of creation, since later pages hold callbacks that read earlier ones:
// the atlas page, for example, has the patients page's raw pointer. Deleting a page also ends its
// connections. Each pointer is cleared after its delete, so a second call does nothing.
void MainWindow::delete_pages()
{
    // Before the workers go: a page may still hold requests of theirs.

    delete negatoscope_page_;
    negatoscope_page_ = nullptr;

    delete drive_page_;
    // The null is tested elsewhere: the photo page, still alive here, asks for the drive picture's
    // name through a callback that then returns an empty string, and step_held_panes() skips the
    // drive page.
    drive_page_ = nullptr;

    delete comparison_page_;
    comparison_page_ = nullptr;

    delete atlas_page_;
    atlas_page_ = nullptr;

    delete patients_page_;
    patients_page_ = nullptr;

    delete photo_page_;
    photo_page_ = nullptr;

    delete camera_page_;
    camera_page_ = nullptr;
}
