#pragma once

#include "microphone_list.h"
#include "camera_type.h"
#include "database.h"
#include "database_record_types.h"
#include "model_handoffs.h"
#include "key_combinations.h"
#include "hold_repeat.h"
#include "key_dispatch.h"
#include "media_gallery.h"
#include "menu_settings.h"
#include "database_reports.h"
#include "outbox.h"
#include "outbox_gallery.h"
#include "picture_requests.h"
#include "picture_route.h"

#include <memory>
#include "platform_services.h"
#include "work_session.h"

#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QWidget>
#include <functional>

namespace Ui {
class MainWindow;
}
class FramelessWindowManager;
class OrderedWorker;
class LanguageChooser;
class MessageWaitingWidget;
class PageManager;
class QGraphicsScene;
class QMouseEvent;
class QShortcut;
class QThread;
class QTreeView;
class Preview;
class QActionGroup;
class SaveDeleteProgressWidget;
class SettingsMenu;
class SpeechServer;
class about_program;
class CameraPage;
class PatientsPage;
class PhotoPage;
class AtlasPage;
class ComparisonPage;
class ComparisonList;
struct ComparisonSources;
class DrivePage;
class NegatoscopePage;
class add_act;
class add_atlas_record;
class add_description;
class add_patient;
class compare_images;
class database_settings;
class filter_photo;
class keyboard_settings;
class patient_window;
class post_client;
class update_program;
class authorization;
class camera;
class clickedGraphicsView;

// The one top-level window of the workstation. It hosts the seven pages
// (camera, patients, photo, atlas, comparison, removable drive,
// negatoscope), each a class of its own made from the one form, and the
// gallery's models they share. Its constructor brings the whole program up
// in a fixed order (database worker and login first, then frame, dialogs,
// camera worker, gallery models, pages, voice server, saved settings) and
// its destructor takes it down again: pages deleted before the workers,
// worker threads stopped before their workers are deleted, menu settings
// saved.
//
// The implementation is split by concern into mainwindow_*.cpp files:
// construction (and teardown), login (and the database wiring), pages (each
// page made and wired to the workers and to the others), gallery (the
// picture requests, whose answers go to the page or list that asked),
// panes (press-and-hold repeat, what the comparison lists are given),
// settings (menu_settings.ini), settings_menu,
// window_state, navigation, monitors (brightness, patient screen, drives,
// power-off), dialogs, updates, hotkeys (keys and voice) and library (the
// toast).
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // False when the start-up login ended without a verified user: the
    // window was not built further and the program must end with code 1.
    bool is_logged_in() const { return logged_in; }

    // The pages the window hosts (mainwindow_pages.cpp).
    CameraPage *camera_page() const { return camera_page_; }
    PatientsPage *patients_page() const { return patients_page_; }
    PhotoPage *photo_page() const { return photo_page_; }
    AtlasPage *atlas_page() const { return atlas_page_; }
    ComparisonPage *comparison_page() const { return comparison_page_; }
    DrivePage *drive_page() const { return drive_page_; }
    NegatoscopePage *negatoscope_page() const { return negatoscope_page_; }
    // The gallery's models, which the pages are given.
    MediaGallery &media_gallery() { return media_gallery_; }

    // For the program's checks.
    authorization *login_dialog() const { return auth_dialog; }
    database *database_worker() const { return db_worker; }
    camera *camera_worker() const { return first_cam; }
    SpeechServer *speech_server() const { return voice_server; }
    QThread *database_thread() const { return db_thread; }
    QThread *camera_thread() const { return cam_thread; }
    QThread *voice_thread() const { return voice_thread_; }
    OrderedWorker *picture_worker() const { return snapshot_worker; }
    PageManager *page_manager() const { return pages; }
    FramelessWindowManager *frame_manager() const { return frameless; }
    QTreeView *fullscreen_list() const { return fullscreen_list_view.data(); }
    // The picture a request of the given target (photo page, comparison
    // panes, save roads) is answered into, one buffer per target, so answers
    // for different panes never share one; the scene it is shown in; and
    // whether a request of that target is still out.
    QImage *fetch_buffer(database::TargetName target) { return picture_requests.picture(target); }
    QGraphicsScene *pane_scene(database::TargetName target) const;
    bool is_fetching(database::TargetName target) const { return picture_requests.in_flight(target); }
    bool is_gallery_fullscreen() const { return fullscreen && pages_current_is_photo(); }
    // The series number and the patient the comparison lists were given.
    WorkSession &work_session() { return session; }
    bool is_camera_fullscreen() const { return fullscreen; }
    bool is_patient_screen_on() const { return patient_screen_on; }
    // How long the close waits for the database worker to finish what it
    // runs before it gives up on the server (3 s).
    void set_close_save_deadline(int ms) { close_save_deadline_ms = ms; }
    // The station's outbox: every capture on disk first, stored once.
    Outbox &outbox() { return outbox_; }
    DatabaseReports &database_reports() { return database_reports_; }
    QString caption_title() const { return caption_title_text; }
    const menu_settings_values &menu_settings() const { return settings; }
    // The dialogs and panels the window made, for the program's checks.
    update_program *update_dialog() const { return upd_dialog; }
    about_program *about_dialog() const { return about_dialog_; }
    patient_window *patient_monitor_window() const { return patient_monitor; }
    filter_photo *image_editor() const { return filter_dialog; }
    add_patient *patient_editor() const { return patient_dialog; }
    add_atlas_record *atlas_record_editor() const { return atlas_dialog; }
    add_description *description_dialog() const { return description_dialog_; }
    compare_images *overlay_dialog() const { return compare_dialog; }
    add_act *study_window() const { return act_dialog; }
    database_settings *users_dialog() const { return users_dialog_; }
    Preview *preview_dialog() const { return preview_dialog_; }
    keyboard_settings *shortcut_dialog() const { return shortcut_dialog_; }
    post_client *mail_client() const { return mail_client_; }
    SettingsMenu *settings_menu() const { return settings_menu_; }
    // The press-and-hold repeat of the zoom and move buttons, which the
    // camera page and the panes share.
    HoldRepeat &hold_repeat() { return hold_repeat_; }
    // A seam for the checks: the mail client (taken over).
    void replace_mail_client(post_client *client);
    const key_combinations *published_key_combinations() const { return key_table; }
    bool is_voice_control_on() const { return voice_control_on; }
    // Switched on and waiting for the voice thread's answer whether
    // anything can be heard.
    bool is_voice_switch_waiting() const { return voice_switch_waiting; }
    Ui::MainWindow *form() const { return ui; }

    // The file choosers of the gallery and the camera profiles (the
    // desktop's dialogs unless a test puts its own answers here): caption,
    // starting place, filter.
    std::function<QString(const QString &, const QString &, const QString &)> choose_open_file;
    std::function<QString(const QString &, const QString &, const QString &)> choose_save_file;
    std::function<QString(const QString &, const QString &)> choose_folder;
    // Page-independent keys (mainwindow_hotkeys.cpp): the pages register the
    // actions a key runs on them.
    KeyDispatch &key_actions() { return key_dispatch; }
    QShortcut *command_shortcut(const QString &ini_key) const { return command_shortcuts.value(ini_key); }
    const QList<QShortcut *> &navigation_shortcuts() const { return fixed_shortcuts; }
    // The newest voice action of a spoken command.
    QAction *voice_command_action(const QString &ini_key) const { return newest_voice_actions.value(ini_key); }
    int microphone() const { return microphone_number; }
    // Device number of one line of the recogniser's device list, -1 when the
    // line is no microphone.
    static int get_micnumber_fromstring(QString audiostring);

    // The camera name shown in the caption for a camera kind.
    static QString camera_title_name(int cam_type);

    // The patient-screen button of the camera panel. A plain member: the
    // button lives on the panel, so the form's by-name wiring has no widget
    // of that name to look for.
    void on_buttonPatientScreen_clicked();

public slots:
    void connect_db_warnings(database *db);
    void connect_db_read_slots(database *db);
    void connect_db_write_slots(database *db);

    // Sets the primary monitor's brightness; returns the brightness it had
    // before, or -1 when it cannot be read (then nothing was changed).
    int set_monitor_brightness(int value);
    void systemShutDown();
    void change_other_screen_state(bool turning_on);

    void set_windowManagerTitle(camera_type cam_type, bool in_connection);
    void change_fullscreen(QMouseEvent *event, clickedGraphicsView *view);
    void exit_fullscreen();

signals:
    // Opening the description dialog for an item.
    void show_description_form(DataPreviewItem *info);
    // Requests to the database worker.
    void getting_update_version();
    void getting_combined_serie_img(DataPreviewItem *root_inf, QImage *combined_img, database::TargetName target);
    void getting_img(DataPreviewItem *img_inf, QImage *img, database::TargetName target);
    // A removable volume came or went, once per volume.
    void usbDrivePlugUnplug();

protected:
    // Measure points of the photo page (mainwindow_gallery.cpp).
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    // login
    void user_reauthorization();
    // window state
    void update_content();
    void check_updates();
    void show_error_message(QString error_header, QString error_text);
    void show_warning_message(QString error_header, QString error_text);
    void show_progress(QString caption, int value, int max_value = 0);
    // A new picture filed in the gallery, shown on the photo page and in the
    // comparison lists that show the gallery.
    void add_img_to_bands(DataPreviewItem *preview, const QImage &shown);
    // dialogs (mainwindow_dialogs.cpp)
    void run_update_installer();
    // settings menu (mainwindow_settings_menu.cpp)
    // hot keys and voice (mainwindow_hotkeys.cpp)
    void update_key_combinations(key_combinations *new_key_combinations);
    void handleVoiceCommand(QAction *command);
    void refresh_audiodevices_list();
    void check_common_hotkeys(key_combinations combination);
    void check_main_window_hotkeys(key_combinations combination);
    void select_Microphone(QAction *microphon);
    void voiceboxCurrentIndexChanged(int ind);

private:
    // Answers and notices reached only through functor connections. They
    // are plain member functions so the form's by-name wiring, which looks
    // at slots only, does not look for widgets of these names.
    // The frame's buttons and the page stack, connected when the form is
    // built (mainwindow_construction.cpp).
    void connect_frame_widgets();
    void page_changed(int index);
    void show_camera_fullscreen();
    void open_settings_menu();
    void settings_button_up();
    void show_about_program();
    // The voice switch's button, the camera panel's box and the menu entry.
    void toggle_voice_control();
    void on_user_deleted(bool succeed);
    void on_current_page_changed(int current_page_id);
    void on_window_maximized();
    void on_upd_version_recieved(QString ver_name, int ver_num);
    // Receivers of the dialogs, the camera view and the timers.
    void on_filtered_img_add(DataPreviewItem *img_info, QImage *img);
    void on_auto_update_value_changed(bool value);
    // One repeat of the held zoom or move button, on the page shown.
    void step_held_button();
    // Settings-menu entries (their objects come after the form is wired).
    void on_action_Emailtriggered();
    void on_action_saveDisk_triggered(bool checked);
    void on_action_saveDatetime_triggered(bool checked);
    void on_action_formatJPG_triggered();
    void on_action_formatBMP_triggered();
    void on_action_updatesAutoCheck_triggered();

private:
    // The pages, made in this order and wired to the workers and to each
    // other (mainwindow_pages.cpp); deleted before the workers.
    void create_camera_page();
    void create_photo_page();
    void create_patients_page();
    void create_atlas_page();
    void create_comparison_page();
    void create_drive_page();
    void create_negatoscope_page();
    void delete_pages();
    // A comparison list follows the patient chosen on the patients page.
    bool connect_patient_list(ComparisonList *list);
    // What the comparison lists and the two-picture pages are given (mainwindow_panes.cpp).
    ComparisonSources comparison_sources();
    CameraPage *camera_page_ = nullptr;
    PatientsPage *patients_page_ = nullptr;
    PhotoPage *photo_page_ = nullptr;
    AtlasPage *atlas_page_ = nullptr;
    ComparisonPage *comparison_page_ = nullptr;
    DrivePage *drive_page_ = nullptr;
    NegatoscopePage *negatoscope_page_ = nullptr;

    // construction (mainwindow_construction.cpp)
    void load_translation();
    void register_meta_types();
    void start_database_worker();
    void build_frame();
    void use_desktop_file_dialogs();
    void create_overlays();
    void create_dialogs();
    void connect_dialogs_read_slots(database *db);
    void connect_dialogs_write_slots(database *db);
    void create_timers();
    // The station's outbox and what the data layer reports (mainwindow_construction.cpp).
    void connect_outbox(database *db);
    // What the outbox holds since an earlier run: filed, recordings joined.
    void file_held_captures();
    // From here on nothing opens a dialog: the window is going.
    void begin_close();
    void start_camera_worker();
    void start_voice_server();
    void create_media_models();
    void create_shortcuts();
    void route_arrow_shortcuts(int page);
    void remove_exit_leftovers();
    void stop_worker_threads();
    // login (mainwindow_login.cpp)
    bool run_start_up_login();
    bool wait_for_silent_login();
    // A later login, shown over the window that asked for it, with the focus.
    void run_login_on_top();
    // settings (mainwindow_settings.cpp)
    void load_menu_settings();
    void save_menu_settings();
    // window state (mainwindow_window_state.cpp)
    void remember_normal_size();
    void restore_bars_and_window(bool maximised);
    // navigation (mainwindow_navigation.cpp)
    void customize_tabBar();
    void put_camera_view_back();
    // picture panes (mainwindow_panes.cpp)
    // One repeat of the held pane button on a library page (2, 3 or 4).
    void step_held_panes(int page);
    // Another user signed in: the patients page forgets its patient
    // (mainwindow_window_state.cpp).
    void forget_chosen_patient();
    // gallery data flow (mainwindow_gallery.cpp)
    void send_picture_request(PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer,
                              database::TargetName target);
    // The pages' comparison lists, the atlas page's first; none before the
    // pages are made; and the list a picture request's target belongs to.
    QList<ComparisonList *> comparison_lists() const;
    ComparisonList *comparison_list_of(database::TargetName target) const;
    // The comparison lists' part of a refill: emptied, then filled.
    void reset_list_panes();
    void select_last_list_rows();
    void on_gallery_rows_filled();
    bool pages_current_is_photo() const;
    // The photo page's picture fills the screen.
    void enter_gallery_fullscreen();
    // library (mainwindow_library.cpp): a short result for the user
    void toast(const QString &text);
    // monitors (mainwindow_monitors.cpp)
    void connect_volume_watcher();
    // settings menu (mainwindow_settings_menu.cpp)
    void build_settings_menu();
    // hot keys and voice (mainwindow_hotkeys.cpp)
    void dispatch_key(KeyDispatch::Key key);
    // The window's own keys: exactly what a click on "Справка" does, on every
    // page; a later login without reloading the remembered sign-in.
    void show_reference();
    void log_in_again();
    // Binds one command: re-keys its shortcut or makes it, and registers a
    // new voice action when it can be spoken.
    void bind_command(const key_combinations &combination, const std::function<void()> &target,
                      const std::function<void()> &spoken_target);
    void create_navigation_shortcuts();
    void confirm_spoken_shutdown();
    void fill_microphone_menu(const QVector<microphone_entry> &entries);
    // Reads the device list off the window's thread and fills the menu with
    // it when it comes; a later read's list is never replaced by an earlier one's.
    void read_microphone_list_later();
    void apply_microphone(int mic_number);
    // The voice switch never waits for the voice thread: it asks and shows
    // the answer when it comes.
    void switch_voice_on();
    void switch_voice_off();
    void voice_switch_answered(quint64 request, const QString &problem, bool quiet);
    void voice_recognizer_failed(const QString &reason);
    void show_voice_state();
    // Queued to the voice thread, while voice control is on.
    void restart_recognizer();

    // Members held by value, in the order they come up.
    MediaGallery media_gallery_;
    Outbox outbox_;
    OutboxGallery outbox_gallery_{outbox_, media_gallery_};
    DatabaseReports database_reports_;
    HoldRepeat hold_repeat_;
    camera *first_cam = nullptr;
    // Full-size picture work of the snapshots and the gallery (disk copies,
    // the stored look of a new picture), in order, off the GUI thread.
    OrderedWorker *snapshot_worker = nullptr;
    // Where the picture requests are read: the station's disk or the
    // database worker.
    std::unique_ptr<PictureRoute> picture_route;
    QTranslator translator;

    Ui::MainWindow *ui = nullptr;
    PlatformServices platform;
    LanguageChooser *language_chooser = nullptr;
    MessageWaitingWidget *waiting_widget = nullptr;
    SaveDeleteProgressWidget *delete_progress = nullptr;
    SaveDeleteProgressWidget *save_progress = nullptr;
    database *db_worker = nullptr;
    QThread *db_thread = nullptr;
    QThread *cam_thread = nullptr;
    QThread *voice_thread_ = nullptr;
    SpeechServer *voice_server = nullptr;
    authorization *auth_dialog = nullptr;
    FramelessWindowManager *frameless = nullptr;
    PageManager *pages = nullptr;
    QPointer<QTreeView> fullscreen_list_view;
    QShortcut *escape_shortcut = nullptr;
    QShortcut *right_shortcut = nullptr;
    QShortcut *left_shortcut = nullptr;
    QShortcut *up_shortcut = nullptr;
    QShortcut *down_shortcut = nullptr;
    update_program *upd_dialog = nullptr;
    patient_window *patient_monitor = nullptr;
    about_program *about_dialog_ = nullptr;
    filter_photo *filter_dialog = nullptr;
    add_patient *patient_dialog = nullptr;
    add_atlas_record *atlas_dialog = nullptr;
    add_description *description_dialog_ = nullptr;
    compare_images *compare_dialog = nullptr;
    add_act *act_dialog = nullptr;
    database_settings *users_dialog_ = nullptr;
    Preview *preview_dialog_ = nullptr;
    keyboard_settings *shortcut_dialog_ = nullptr;
    post_client *mail_client_ = nullptr;
    SettingsMenu *settings_menu_ = nullptr;
    QActionGroup *microphone_group = nullptr;
    KeyDispatch key_dispatch;
    QHash<QString, QShortcut *> command_shortcuts;
    QList<QShortcut *> fixed_shortcuts;
    // Every voice action made; a queued voice signal may still carry an
    // older one, so they live as long as the window.
    QList<QAction *> voice_actions;
    QHash<QString, QAction *> newest_voice_actions;
    bool device_listing_running = false;
    bool device_listing_wanted = false;
    quint64 microphone_lists_asked = 0;
    quint64 microphone_list_shown = 0;
    MicrophoneListFaults microphone_list_faults;
    // The shortcut dialog's table, as last published (owned by the dialog).
    key_combinations *key_table = nullptr;
    bool voice_control_on = false;
    bool voice_switch_waiting = false;
    // Each switching on or off counts; an answer to an older one is stale.
    quint64 voice_switch_request = 0;
    // Every picture request of the window: each owns its buffer and a copy
    // of its item, so the worker never touches the items on screen.
    PictureRequests picture_requests{[this](PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer,
                                            database::TargetName target) {
        send_picture_request(kind, item, buffer, target);
    }};
    WorkSession session;

    menu_settings_values settings;
    bool logged_in = false;
    bool fully_built = false;
    bool auto_login = false;
    bool update_enabled = true;
    bool progress_running = false;
    bool fullscreen = false;
    bool was_maximized = false;
    bool patient_screen_on = false;
    bool threads_stopped = false;
    ModelHandoffs model_handoffs;
    int microphone_number = 0;
    int normal_width = 1000;
    int normal_height = 600;
    QString caption_title_text;

    // From the close on, nothing opens a dialog.
    bool closing = false;
    int close_save_deadline_ms = 3000;
};
