#pragma once

#include "camera_type.h"
#include "custom_device.h"
#include "database.h"
#include "database_record_types.h"
#include "model_handoffs.h"
#include "key_combinations.h"
#include "key_dispatch.h"
#include "light_levels.h"
#include "live_view.h"
#include "menu_settings.h"
#include "pelco_d_camera.h"
#include "picture_requests.h"
#include "platform_services.h"
#include "touptek_settings.h"
#include "video_recorder_thread.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPersistentModelIndex>
#include <QSet>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <QWidget>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>

namespace Ui {
class MainWindow;
}
class FramelessWindowManager;
class LiveFrameStabilizer;
class OrderedWorker;
class LanguageChooser;
class MessageWaitingWidget;
class PageManager;
class AtlasSortFilterProxyModel;
class HierarchicalListItemDelegate;
class HierarchicalListSortFilterProxyModel;
class ImageViewerPane;
class ThumbnailLoader;
class NonHierarchicalProxyModel;
class PatientSortFilterProxyModel;
class QAbstractItemModel;
class QAbstractItemView;
class QGraphicsScene;
class QGraphicsSceneContextMenuEvent;
class QGraphicsSceneMouseEvent;
class QLabel;
class QGraphicsView;
class QListView;
class QAbstractButton;
class ElidedLabel;
class QSqlRecord;
class ZoomedGraphicsView;
class clickedGraphicsScene;
class QModelIndex;
class QMouseEvent;
class QPushButton;
class QToolButton;
class QShortcut;
class QStandardItemModel;
class QThread;
class QTreeView;
class Preview;
class QActionGroup;
class QStandardItem;
class QWheelEvent;
class SaveDeleteProgressWidget;
class SettingsMenu;
class SpeechServer;
class about_program;
class CameraPage;
class PatientsPage;
class PhotoPage;
class AtlasPage;
class ComparisonPage;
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
class slider_camera;
class slider_images;
class update_program;
class StudiesTableModel;
class authorization;
class camera;
class clickedGraphicsScene;
class clickedGraphicsView;
class QGraphicsSceneMouseEvent;

// The one top-level window of the workstation. Its constructor brings the
// whole program up in a fixed order (database worker and login first, then
// frame, dialogs, camera worker, pages, voice server, saved settings) and its
// destructor takes it down again: worker threads stopped before their
// workers are deleted, menu settings saved.
//
// The implementation is split by concern into mainwindow_*.cpp files:
// construction (and teardown), login (and the database wiring), settings
// (menu_settings.ini), window_state, navigation, monitors (brightness,
// patient screen, drives, power-off) and camera_page.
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

    // Forwarding to the camera page until its callers move
    // The page's side panel, for the photo page's slide show (set in create_camera_page()).
    slider_camera *camera_panel_ = nullptr;

    // For the program's checks.
    authorization *login_dialog() const { return auth_dialog; }
    database *database_worker() const { return db_worker; }
    camera *camera_worker() const { return first_cam; }
    SpeechServer *speech_server() const { return voice_server; }
    QThread *database_thread() const { return db_thread; }
    QThread *camera_thread() const { return cam_thread; }
    QThread *voice_thread() const { return voice_thread_; }
    PageManager *page_manager() const { return pages; }
    FramelessWindowManager *frame_manager() const { return frameless; }
    QPushButton *negatoscope_close_button() const { return negatoscope_close; }
    QTreeView *fullscreen_list() const { return fullscreen_list_view.data(); }
    QStandardItemModel *recent_media() const { return recent_media_model; }
    QStandardItemModel *patient_media() const { return patient_media_model; }
    // The library views' models, as the pages show them.
    PatientSortFilterProxyModel *patients_filter() const { return patients_filter_model; }
    StudiesTableModel *acts_table() const { return acts_table_model; }
    AtlasSortFilterProxyModel *atlas_filter() const { return atlas_filter_model; }
    HierarchicalListSortFilterProxyModel *gallery_filter() const { return gallery_proxy; }
    HierarchicalListSortFilterProxyModel *patient_images() const { return patient_images_filter; }
    // The picture a request of the given pane is answered into; one buffer
    // per pane, so answers for different panes never share one.
    // The picture last answered for a target (photo page, comparison panes,
    // save roads), and whether a request of that target is still out.
    QImage *fetch_buffer(database::TargetName target) { return picture_requests.picture(target); }
    QGraphicsScene *pane_scene(database::TargetName target) const;
    bool is_fetching(database::TargetName target) const { return picture_requests.in_flight(target); }
    // A gallery refill is with the worker.
    bool is_refilling() const { return refill_in_flight; }
    // The photo page's state, for the program's checks.
    DataPreviewItem *gallery_current_item() const { return current_item.data(); }
    const QMap<int, DataPreviewItem *> &series_roots() const { return serie_roots; }
    bool is_gallery_fullscreen() const { return fullscreen && pages_current_is_photo(); }
    bool is_slideshow_running() const { return slideshow_running; }
    const QList<QPointF> &measured_points() const { return measure_points; }
    bool get_image_measure_state() const { return measure_mode; }
    QTimer *slideshow_step_timer() { return &slideshow_timer; }
    QTimer *measure_step_timer() { return &measure_timer; }
    // Pictures of the folder save still to be fetched, last one first.
    int pending_folder_saves() const { return pending_save_items.size(); }
    int current_serie_id() const { return current_serie; }
    bool is_camera_fullscreen() const { return fullscreen; }
    bool is_patient_screen_on() const { return patient_screen_on; }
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
    // The press-and-hold repeat of the zoom and move buttons.
    QTimer *hold_repeat_timer() { return &hold_timer; }
    slider_images *patient_images_panel() const { return patient_images_panel_; }
    slider_images *act_images_panel() const { return act_images_panel_; }
    // The removable-drive page's listing and picture.
    QStandardItemModel *usb_images() const { return usb_images_model; }
    HierarchicalListSortFilterProxyModel *usb_images_proxy() const { return usb_images_filter; }
    QGraphicsScene *usb_picture_scene() const;
    ImageViewerPane *usb_image_pane() const { return usb_pane; }
    const QImage &usb_picture() const { return usb_image; }
    ThumbnailLoader *usb_thumbnail_loader() const { return usb_thumbnails; }
    // A clicked file is still being read; how the page reads one (the
    // bounded reader unless a check puts its own; it runs on a worker).
    bool is_opening_usb_picture() const;
    using UsbPictureReader = std::function<QImage(const QString &file, QString *reason)>;
    void set_usb_picture_reader(UsbPictureReader reader) { usb_picture_reader = std::move(reader); }
    // Gathers the drive's change notices into one listing.
    QTimer *usb_relist_timer() { return &usb_relist; }
    // A removable volume: its root folder and total size in bytes.
    struct drive_volume
    {
        QString root;
        qint64 bytes_total = 0;
    };
    // Seams for the checks: the volumes the drive page lists (the system's
    // removable volumes when unset), the file chooser of the mail (the
    // toolkit's dialog when unset) and the mail client (taken over).
    void set_volume_lister(std::function<QList<drive_volume>()> lister) { volume_lister = std::move(lister); }
    using FileChooser = std::function<QStringList(QWidget *, const QString &, const QString &, const QString &)>;
    void set_file_chooser(FileChooser chooser) { file_chooser = std::move(chooser); }
    void replace_mail_client(post_client *client);
    static QString drive_label(const drive_volume &volume);
    QActionGroup *atlas_group() const { return atlas_group_; }
    const key_combinations *published_key_combinations() const { return key_table; }
    bool is_voice_control_on() const { return voice_control_on; }
    Ui::MainWindow *form() const { return ui; }
    // The five picture panes of the library pages (mainwindow_panes.cpp).
    ImageViewerPane *gallery_image_pane() const { return gallery_pane; }
    ImageViewerPane *diagnosis_image_pane() const { return diagnosis_pane; }
    ImageViewerPane *atlas_cmp_image_pane() const { return atlas_cmp_pane; }
    ImageViewerPane *cmp_image1_pane() const { return cmp1_pane; }
    ImageViewerPane *cmp_image2_pane() const { return cmp2_pane; }
    // Press-and-hold state shared by the camera page and the panes.
    int held_step() const { return hold_step; }
    int held_action() const { return hold_action; }

    // Opens a video or its folder with the desktop's own program; tests put
    // a recorder in its place.
    std::function<bool(const QUrl &)> open_with_desktop;
    // The file choosers of the gallery and the camera profiles (the
    // desktop's dialogs unless a test puts its own answers here): caption,
    // starting place, filter.
    std::function<QString(const QString &, const QString &, const QString &)> choose_open_file;
    std::function<QString(const QString &, const QString &, const QString &)> choose_save_file;
    std::function<QString(const QString &, const QString &)> choose_folder;
    // Page-independent keys (mainwindow_hotkeys.cpp): the pages register the
    // actions a key runs on them; a page slot of the same name serves too.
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
    void closeFullScreenNegatoscope();

signals:
    // Opening the preview and description dialogs for an item.
    void show_preview_form(DataPreviewItem *info);
    void show_description_form(DataPreviewItem *info);
    // Requests to the database worker.
    void getting_update_version();
    void getting_combined_serie_img(DataPreviewItem *root_inf, QImage *combined_img, database::TargetName target);
    void getting_img(DataPreviewItem *img_inf, QImage *img, database::TargetName target);
    void filling_recent_media_data(QStandardItemModel *model, int img_previews_count, int video_previews_count);
    void filling_patient_media_data(QStandardItemModel *model, int patient_id, int patient_src);
    void filling_table_patients();
    void filling_table_acts(QString type_act, QString user_id, QString user_src);
    void filling_table_atlas();
    void filling_table_atlas(QString atlas_name);
    void getting_illustration_atlas(int id, int src, int atlas_num, QList<QVariant> *data,
                                    database::TargetName target);
    void deleting_atlas_record(int id, int src);
    void adding_patient(PatientsTableModel *model, QStringList data);
    // Patients are named by their key (id, src), read in this thread.
    void editing_patient(PatientsTableModel *model, int id, int src, QStringList data);
    void deleting_patient(PatientsTableModel *model, int id, int src);
    void deleting_act(int act_id, int act_src, int contents_id, int contents_src);
    void saving_img_to_db(DataPreviewItem *img_info, QImage *img, QString description, bool disk_backup,
                          bool wait_query_end);
    void storing_picture_backup(picture_backup backup);
    // The keys of the entries to delete, collected in this thread: the
    // worker never reads the models on screen.
    void deleting_selected_media_data(media_key_groups keys);
    void deleting_media_data(media_key_groups keys);
    void saving_video_preview(DataPreviewItem *vid_info);
    // A removable volume came or went, once per volume.
    void usbDrivePlugUnplug();

protected:
    // Measure points of the photo page (mainwindow_photo_page.cpp).
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    // login
    void user_reauthorization();
    // window state
    void on_widgetPages_currentChanged(int index);
    void update_content();
    void check_updates();
    void show_error_message(QString error_header, QString error_text);
    void show_warning_message(QString error_header, QString error_text);
    void show_progress(QString caption, int value, int max_value = 0);
    // navigation
    void on_buttonCameraFullScreen_clicked();
    void customize_pageNegatoscope();
    // library views (mainwindow_library.cpp)
    void update_media_data();
    void update_tablePatients();
    void update_tableActs();
    void update_tableAtlas();
    void update_patient_media();
    void set_current_serie_id(int serie_id);
    void updateUsbDrives();
    void reset_serie_check_flags(QStandardItem *item);
    // photo page (mainwindow_photo_page.cpp)
    void fullscreen_galleryImage_next();
    // patients page (mainwindow_patients.cpp), bound by name
    void on_buttonAddPatient_clicked();
    void on_buttonAddAct_clicked();
    void on_buttonUpdatePatientsTable_clicked();
    void on_buttonUpdateActsTable_clicked();
    void on_tablePatients_doubleClicked(const QModelIndex &index);
    void on_tableActs_doubleClicked(const QModelIndex &index);
    void on_editSearchPatient_textEdited(const QString &text);
    // hot keys of the patients and atlas pages
    void add_act_or_patient();
    void update_act_or_patient();
    void delete_act_or_patient();
    void search_patient();
    void add_diagnosis_to_atlas();
    void update_diagnosis_atlas();
    void search_diagnosis();
    void delete_diagnosis();
    // atlas page (mainwindow_atlas.cpp), bound by name
    void on_editSearchDiagnosis_textChanged(const QString &text);
    void on_buttonDiagnosisGoLeft_clicked();
    void on_buttonDiagnosisGoRight_clicked();
    void on_tableAtlas_doubleClicked(const QModelIndex &index);
    void on_buttonAddDiagnosis_clicked();
    void on_buttonUpdateAtlasTable_clicked();
    void on_buttonCompareImages_clicked();
    void on_buttonCompareImages2_clicked();
    // removable-drive page (mainwindow_usb.cpp), bound by name
    void on_buttonFilterGUsb_clicked();
    void on_buttonFilterBUsb_clicked();
    void on_buttonFilterRUsb_clicked();
    void on_sliderRedFilterUsb_sliderReleased();
    // comparison lists (mainwindow_compare.cpp), bound by name
    void on_buttonGalleryImagesToAtlasCmp_clicked();
    void on_buttonActImagesToAtlasCmp_clicked();
    void on_buttonAtlasCmpImageGoLeft_clicked();
    void on_buttonAtlasCmpImageGoRight_clicked();
    void on_buttonGalleryImagesToCmp1_clicked();
    void on_buttonActImagesToCmp1_clicked();
    void on_buttonCmpImage1GoLeft_clicked();
    void on_buttonCmpImage1GoRight_clicked();
    void on_buttonGalleryImagesToCmp2_clicked();
    void on_buttonActImagesToCmp2_clicked();
    void on_buttonCmpImage2GoLeft_clicked();
    void on_buttonCmpImage2GoRight_clicked();
    void on_buttonAddAtlasCmpImage_clicked();
    void on_buttonAddCmpImage1_clicked();
    void on_buttonAddCmpImage2_clicked();
    void fullscreen_galleryImage_previous();
    void move_to_next_serie_img();
    void move_to_prev_serie_img();
    void show_slideshowGalleryImage();
    void check_photo_hotkeys(key_combinations combination);
    void custom_menu_treeGalleryMultimedia(QPoint pos);
    void open_video_file(DataPreviewItem *preview);
    void open_video_folder(DataPreviewItem *preview);
    void add_image_to_gallery();
    void delete_from_gallery();
    void update_media_gallery();
    void set_image_measure_mode(bool on);
    void add_measure_point(QPointF point);
    // Starts or ends the area measurement on the photo page's or the drive
    // page's picture.
    void measure_on_pane(ImageViewerPane *pane, bool on);
    // gallery data flow (mainwindow_gallery.cpp)
    void save_img_to_disk(DataPreviewItem *img_info, QImage *img);
    void add_img_to_bands(DataPreviewItem *preview, const QImage &shown);
    void update_media_views();
    // the photo page's form widgets, connected by name
    void on_buttonStartSlideshow_clicked();
    void on_buttonImageMeasure_toggled(bool checked);
    void on_treeGalleryMultimedia_doubleClicked(const QModelIndex &index);
    void on_buttonAddNewGalleryImage_clicked();
    void on_buttonEditGalleryImage_clicked();
    void on_buttonRefreshGalleryImages_clicked();
    void on_buttonDeleteAllGalleryImages_clicked();
    void on_buttonDeleteCheckedGalleryImages_clicked();
    // gallery file operations (mainwindow_gallery_files.cpp)
    void save_img_to_disk_selected(DataPreviewItem *img_info);
    void save_imgs_to_selected_folder(DataPreviewItem *img_info);
    // picture panes (mainwindow_panes.cpp): the entries the hot keys, the
    // voice commands and the picture loaders call, by pane
    // galleryImage
    void zoom_in_gallery_image();
    void zoom_out_gallery_image();
    void move_up_gallery_image();
    void move_down_gallery_image();
    void move_left_gallery_image();
    void move_right_gallery_image();
    void green_filter_on_gallery_image();
    // diagnosisImage
    void zoom_in_atlas_diagnosis_image();
    void zoom_out_atlas_diagnosis_image();
    void move_up_diagnosis_image();
    void move_down_diagnosis_image();
    void move_left_diagnosis_image();
    void move_right_diagnosis_image();
    void green_filter_on_atlasDiagnosisImage();
    // atlasCmpImage
    void zoom_in_atlas_cmp_image();
    void zoom_out_atlas_cmp_image();
    void move_up_atlas_cmp_image();
    void move_down_atlas_cmp_image();
    void move_left_atlas_cmp_image();
    void move_right_atlas_cmp_image();
    void green_filter_on_atlasCmpImage();
    // cmpImage1
    void zoom_in_cmpImage1();
    void zoom_out_cmpImage1();
    void move_up_cmpImage1();
    void move_down_cmpImage1();
    void move_left_cmpImage1();
    void move_right_cmpImage1();
    void green_filter_on_cmpImage1();
    // cmpImage2
    void zoom_in_cmpImage2();
    void zoom_out_cmpImage2();
    void move_up_cmpImage2();
    void move_down_cmpImage2();
    void move_left_cmpImage2();
    void move_right_cmpImage2();
    void green_filter_on_cmpImage2();
    void gallery_image_inbounds();
    void diagnosis_cmp_images_inbounds();
    void cmpImage1_cmpImage2_inbounds();
    // dialogs (mainwindow_dialogs.cpp)
    void run_update_installer();
    // settings menu (mainwindow_settings_menu.cpp)
    void on_buttonSettings_pressed();
    void on_buttonSettings_released();
    void on_buttonSettings_clicked();
    void on_buttonRef_clicked();
    void select_Atlas(QAction *atlasnum);
    // hot keys and voice (mainwindow_hotkeys.cpp)
    void update_key_combinations(key_combinations *new_key_combinations);
    void handleVoiceCommand(QAction *command);
    void on_buttonVoiceControl_clicked();
    void refresh_audiodevices_list();
    void check_common_hotkeys(key_combinations combination);
    void check_main_window_hotkeys(key_combinations combination);
    void select_Microphone(QAction *microphon);
    void voiceboxCurrentIndexChanged(int ind);

private:
    // Answers and notices reached only through functor connections. They
    // are plain member functions so the form's by-name wiring, which looks
    // at slots only, does not look for widgets of these names.
    // The hot-key table reaches these; no widget carries their names.
    void on_key_zoom_in_left_clicked();
    void on_key_zoom_out_left_clicked();
    void on_key_zoom_in_right_clicked();
    void on_key_zoom_out_right_clicked();
    void on_key_zoom_in_clicked();
    void on_key_zoom_out_clicked();
    void on_key_green_filter_left_clicked();
    void on_key_green_filter_right_clicked();
    void on_key_green_filter_clicked();
    void on_key_add_clicked();
    void on_key_delete_clicked();
    void on_key_update_clicked();
    void on_key_search_clicked();
    void on_key_inbounds_clicked();
    void on_key_move_up_clicked();
    void on_key_move_down_clicked();
    void on_key_move_left_clicked();
    void on_key_move_right_clicked();
    void on_key_reference_clicked();
    void on_key_authorization_clicked();
    void on_user_deleted(bool succeed);
    void on_current_page_changed(int current_page_id);
    void on_window_maximized();
    void on_recent_media_data_filled();
    void on_patient_media_data_filled(bool result);
    void on_tablePatients_fill(bool result, PatientsTableModel *table_model);
    void on_tableActs_fill(bool result, StudiesTableModel *new_model);
    void on_tableAtlas_fill(bool result, AtlasTableModel *new_model);
    void on_get_img_res(bool result, database::TargetName target);
    void on_illustrationAtlas_getSucceed(database::TargetName target);
    void on_patient_addSucceed();
    void on_patient_editSucceed();
    void on_patient_deleteSucceed();
    void on_act_deleteSucceed();
    void on_recordAtlas_deleteSucceed();
    void on_diagnosisAtlas_add(const QString &diagnosis);
    void on_save_img_to_db_succeed(DataPreviewItem *img_info, QImage *img);
    void on_save_img_to_db_disk_backup(DataPreviewItem *img_info, QImage *img);
    void on_selected_media_data_deleted(bool is_succeed);
    void on_media_data_deleted(bool is_succeed);
    void on_save_video_preview_succeed(DataPreviewItem *vid_info);
    // photo page controls (plain members: the form's by-name wiring would
    // look for widgets of these names)
    void on_treeGalleryMultimedia_currentChanged(const QModelIndex &current, const QModelIndex &previous);
    void on_galleryImageScene_doubleClicked(QGraphicsSceneMouseEvent *event);
    void custom_menu_galleryImageScene(QGraphicsSceneContextMenuEvent *event);
    void on_action_galleryImageFullscreen_triggered();
    void on_action_addDescription_triggered();
    void on_action_openVideoPreview_triggered();
    void on_action_openVideoFolder_triggered();
    void on_enable_pagePhoto_controls();
    void on_disable_pagePhoto_controls();
    void measure_tick();
    // gallery file operations (plain members, see above)
    void on_action_saveGalleryImageToDisk_triggered();
    void on_action_saveSelectedGalleryImagesToDisk_triggered();
    void save_fetched_to_chosen_file(bool result);
    // Takes the rows the worker has deleted out of the gallery.
    void remove_deleted_rows(bool is_succeed);
    void on_upd_version_recieved(QString ver_name, int ver_num);
    // Receivers of the dialogs, the camera view and the timers.
    void on_filtered_img_add(DataPreviewItem *img_info, QImage *img);
    void on_patient_add(QStringList data_patient);
    void on_patient_edit(QStringList data_patient);
    void on_recordAtlas_add();
    void on_recordAtlas_edit();
    void on_actData_update();
    void on_auto_update_value_changed(bool value);
    void on_buttonHold_timer_tick();
    // The panes' scale-menu entries (plain members: no form widget has
    // these names).
    void on_atlasImages_fitWindow();
    void on_action_galleryImageFitWindow_triggered();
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
    void place_snap_button_centre();
    void place_snap_button_corner();
    QString get_patient_full_name(int row);
    void restore_bars_and_window(bool maximised);
    // navigation (mainwindow_navigation.cpp)
    void customize_tabBar();
    void enter_negatoscope();
    void return_negatoscope_view();
    void put_camera_view_back();
    // picture panes (mainwindow_panes.cpp)
    void create_image_panes();
    // One repeat of the held pane button on a library page (2, 3 or 4).
    void step_held_panes(int page);
    // library views (mainwindow_library.cpp)
    void customize_pagePhoto();
    void customize_pagePatients();
    void customize_pageAtlas();
    void customize_pageCompare();
    void customize_pageUsb();
    void refresh_atlass_list();
    void add_item_to_media_model(DataPreviewItem *item);
    void choose_patient(const QModelIndex &current);
    // patients page (mainwindow_patients.cpp)
    void on_tablePatients_resize();
    void on_buttonMenuSearchPatient_filterChanged(int index);
    void on_tablePatients_currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void on_tableActs_currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void on_action_editPatientRecord_triggered();
    void on_action_deletePatientRecord_triggered();
    void on_action_editActRecord_triggered();
    void on_action_deleteActRecord_triggered();
    void on_action_savePatientImageToDisk_triggered();
    void on_action_saveActImageToDisk_triggered();
    void on_listPatientsImages_doubleClicked(const QModelIndex &index);
    void on_listWidgetActImages_doubleClicked(const QModelIndex &index);
    void custom_menu_tablePatients(const QPoint &position);
    void custom_menu_tableActs(const QPoint &position);
    void custom_menu_listPatientImages(const QPoint &position);
    void custom_menu_listActImages(const QPoint &position);
    void on_SendEmail();
    QStringList choose_files(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    int current_patient_source_row() const;
    QVariant current_patient_value(int column) const;
    DataPreviewItem *strip_item(HierarchicalListSortFilterProxyModel *filter, const QModelIndex &index) const;
    void preview_strip_item(DataPreviewItem *item);
    void save_strip_picture(DataPreviewItem *item);
    // The comparison lists that show the patient's pictures follow its
    // pictures' arrival: shown, or the message in their place.
    void show_patient_pictures_in_lists(bool any, const QString &message);
    // The chosen patient: his views emptied, his pictures' requests told
    // apart from those of the patient before (each request's notice comes
    // back through the worker behind its answer).
    void clear_patient_views();
    void forget_patient_media();
    bool patient_media_pending() const { return !patient_media_in_flight.isEmpty() && patient_media_in_flight.last() == patient_media_wanted; }
    bool patient_media_answer_is_stale() const;
    void on_patient_media_settled(int request);
    void forget_chosen_patient();
    // A context menu of a view's rows, opened only over a row.
    void popup_menu(QAbstractItemView *view, const QPoint &position,
                    const QList<QPair<QString, void (MainWindow::*)()>> &entries);
    // record editors (mainwindow_record_forms.cpp)
    static QSqlRecord table_row_record(const QAbstractItemModel *model, int row);
    void open_patient_form(const QSqlRecord *patient);
    void open_act_form(const QSqlRecord &patient, const QSqlRecord *study);
    void open_atlas_form(const QSqlRecord *entry, bool study_chosen);
    void open_unknown_diagnosis_form(const QString &diagnosis);
    // atlas page (mainwindow_atlas.cpp)
    void clear_atlas_entry();
    void show_atlas_illustration();
    int current_atlas_source_row() const;
    bool study_chosen() const;
    void on_action_editAtlasRecord_triggered();
    void on_action_deleteAtlasRecord_triggered();
    void custom_menu_tableAtlas(const QPoint &position);
    void customMenuRequested(const QPoint &position);
    static QImage render_scene(QGraphicsScene *scene);
    void compare_scenes(QGraphicsScene *first, QGraphicsScene *second);
    // removable-drive page (mainwindow_usb.cpp)
    static QList<drive_volume> mounted_drive_volumes();
    void showUsbImages(const QString &path);
    void treeindexChanged(const QModelIndex &current, const QModelIndex &previous);
    void dirChanged(const QString &path);
    void usb_context_menu(const QPoint &position);
    void addDescrUsbImg();
    void save_usb_file_to_db(const QPersistentModelIndex &index);
    void delete_usb_file(const QPersistentModelIndex &index);
    DataPreviewItem *usb_item(const QModelIndex &index) const;
    void show_usb_picture(QImage *picture);
    void collapse_usb_red_slider();
    void create_usb_pane();
    void relist_changed_usb_folder();
    void take_usb_thumbnail(const QString &path, const QImage &thumbnail, const QString &reason);
    QImage *usb_filtered(QImage *copy, int wavelength);
    // The filtered copy the checked filter shows and its wavelength, or none.
    std::pair<QImage *, int> usb_chosen_filter();
    void show_opened_usb_picture(QImage picture, const QString &reason, int wavelength, QImage filtered);
    void edit_usb_picture();
    // comparison lists (mainwindow_compare.cpp)
    enum class cmp_list_kind { atlas, first, second };
    struct comparison_list
    {
        QListView *list;
        HierarchicalListSortFilterProxyModel *proxy;
        int *source; // 0 gallery pictures, 1 the chosen patient's
        QAbstractButton *gallery;
        QAbstractButton *patient_button;
        QAbstractButton *add;
        QLabel *message;
        ElidedLabel *name;
        QLabel *date;
        QLabel *patient;
        QAbstractButton *left;
        QAbstractButton *right;
        ImageViewerPane *pane;
        database::TargetName target;
        int page;
    };
    comparison_list cmp_list(cmp_list_kind kind) const;
    HierarchicalListSortFilterProxyModel *make_cmp_list(QListView *list, cmp_list_kind kind);
    void clear_cmp_pane(const comparison_list &list);
    void cmp_show_list(const comparison_list &list, bool shown);
    void load_gallery_to(cmp_list_kind kind);
    // True when a patient is chosen.
    bool load_patient_to(cmp_list_kind kind);
    void cmp_gallery_button(cmp_list_kind kind);
    void cmp_patient_button(cmp_list_kind kind);
    DataPreviewItem *cmp_item(const comparison_list &list, const QModelIndex &index) const;
    void cmp_current_changed(cmp_list_kind kind, const QModelIndex &current);
    void cmp_double_clicked(cmp_list_kind kind, const QModelIndex &index);
    void cmp_step(cmp_list_kind kind, int step);
    void reload_patient_lists(bool comparison_page_only = false);
    int pages_current_index() const;
    void fetch_pane_item(database::TargetName target, DataPreviewItem *item);
public:
    void load_galleryImages_to_atlasCmp();
    void load_actImages_to_atlasCmp();
    void load_galleryImages_to_cmp1();
    void load_actImages_to_cmp1();
    void load_galleryImages_to_cmp2();
    void load_actImages_to_cmp2();
private:
    void choose_atlas_record(const QModelIndex &current);
    // gallery data flow (mainwindow_gallery.cpp)
    void send_picture_request(PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer,
                              database::TargetName target);
    void show_gallery_picture(const QImage &picture, const QString &name);
    // Notes the refill just asked for as running until the worker is past it.
    void watch_refill();
    void on_refill_settled();
    void set_aside_unstored_pictures();
    void put_back_unstored_pictures();
    void reset_list_pane(database::TargetName target);
    void select_last_list_row(database::TargetName target);
    bool pages_current_is_photo() const;
    // photo page (mainwindow_photo_page.cpp)
    void step_gallery(bool forwards);
    void collect_slideshow_items();
    QPointF cursor_in_gallery_scene() const;
    QString measured_picture_name() const;
    void show_measured_area(double area, bool finished);
    DataPreviewItem *gallery_item_at(const QModelIndex &proxy_index) const;
    // gallery file operations (mainwindow_gallery_files.cpp)
    // The keys of what a deletion takes, one group per counted entry, and
    // the rows that go when the worker confirms.
    media_key_groups collect_media_keys(bool checked_only, QList<QPersistentModelIndex> &rows) const;
    // The deletion question with "Да" and "Нет"; true on "Да".
    bool confirm_deletion(const QString &question);
    void toast(const QString &text);
    // monitors (mainwindow_monitors.cpp)
    void connect_volume_watcher();
    void restore_negatoscope_brightness();
    // settings menu (mainwindow_settings_menu.cpp)
    void build_settings_menu();
    // hot keys and voice (mainwindow_hotkeys.cpp)
    void dispatch_key(KeyDispatch::Key key);
    // A page action registered under the name, else the window's slot of
    // that name, else nothing.
    void run_page_action(const char *name);
    // Binds one command: re-keys its shortcut or makes it, and registers a
    // new voice action when it can be spoken.
    void bind_command(const key_combinations &combination, const std::function<void()> &target,
                      const std::function<void()> &spoken_target);
    void create_navigation_shortcuts();
    void confirm_spoken_shutdown();
    void fill_microphone_menu();
    void apply_microphone(int mic_number);

    // Members held by value, in the order they come up.
    CustomDevice light_controller;
    QTimer fps_timer;
    QTimer record_timer;
    QTimer slideshow_timer;
    QTimer hold_timer;
    QTimer measure_timer;
    // Press-and-hold repeat of the zoom and move buttons: the step grows by
    // 25 per tick of hold_timer; the held flags tell the two-picture pages
    // which side repeats.
    int hold_step = 100;
    int hold_action = 0;
    bool left_pane_held = false;
    bool right_pane_held = false;
    camera *first_cam = nullptr;
    // Full-size picture work of the snapshots and the gallery (disk copies,
    // the stored look of a new picture), in order, off the GUI thread.
    OrderedWorker *snapshot_worker = nullptr;
    int gallery_shows_pending = 0;
    int selected_patient_id = -1;
    int selected_patient_src = -1;
    QPair<int, int> patient_to_reselect{-1, -1};
    // Pictures the database does not hold, kept through a gallery refill.
    QList<DataPreviewItem *> unstored_pictures_aside;
    int patient_media_wanted = 0;
    QList<int> patient_media_in_flight;
    int atlas_cmp_source = 0;
    int cmp1_source = 0;
    int cmp2_source = 0;
    QFileSystemWatcher drive_watcher;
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
    QPushButton *negatoscope_close = nullptr;
    QPointer<QTreeView> fullscreen_list_view;
    QStandardItemModel *recent_media_model = nullptr;
    QStandardItemModel *patient_media_model = nullptr;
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
    slider_images *patient_images_panel_ = nullptr;
    slider_images *act_images_panel_ = nullptr;
    QActionGroup *atlas_group_ = nullptr;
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
    // The shortcut dialog's table, as last published (owned by the dialog).
    key_combinations *key_table = nullptr;
    // Roots of series filed since the last refill, by series number.
    QMap<int, DataPreviewItem *> serie_roots;
    // A refill is with the worker; another was asked for meanwhile.
    bool refill_in_flight = false;
    bool refill_again = false;
    bool serie_check_sync_active = false;
    bool voice_control_on = false;
    // Library views. The worker hands over a new table model with every
    // fill; the window owns it from then on.
    PatientsTableModel *patients_table_model = nullptr;
    PatientSortFilterProxyModel *patients_filter_model = nullptr;
    StudiesTableModel *acts_table_model = nullptr;
    AtlasTableModel *atlas_table_model = nullptr;
    AtlasSortFilterProxyModel *atlas_filter_model = nullptr;
    HierarchicalListSortFilterProxyModel *gallery_proxy = nullptr;
    HierarchicalListItemDelegate *gallery_delegate = nullptr;
    ImageViewerPane *gallery_pane = nullptr;
    ImageViewerPane *diagnosis_pane = nullptr;
    ImageViewerPane *atlas_cmp_pane = nullptr;
    ImageViewerPane *cmp1_pane = nullptr;
    ImageViewerPane *cmp2_pane = nullptr;
    HierarchicalListSortFilterProxyModel *camera_media_proxy = nullptr;
    NonHierarchicalProxyModel *patient_media_flat_model = nullptr;
    HierarchicalListSortFilterProxyModel *patient_images_filter = nullptr;
    HierarchicalListSortFilterProxyModel *act_images_filter = nullptr;
    // Every picture request of the window: each owns its buffer and a copy
    // of its item, so the worker never touches the items on screen.
    PictureRequests picture_requests{[this](PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer,
                                            database::TargetName target) {
        send_picture_request(kind, item, buffer, target);
    }};
    // The item whose picture was last asked for or shown on the photo page.
    QPointer<DataPreviewItem> current_item;
    bool suppress_gallery_fetch = false;
    // Slide show.
    bool slideshow_running = false;
    QList<QPointer<DataPreviewItem>> slideshow_items;
    int slideshow_position = 0;
    // Area measurement on the photo page.
    bool measure_mode = false;
    QList<QPointF> measure_points;
    QImage measure_base_image;
    // The pane the measurement draws on: the photo page's or the drive page's.
    ImageViewerPane *measured_pane = nullptr;
    // The photo page's two configurable shortcuts, made on first use.
    QShortcut *add_commentary_shortcut = nullptr;
    QShortcut *start_slideshow_shortcut = nullptr;
    QAction *gallery_fullscreen_action = nullptr;
    // Saving: the one-picture file and the folder save's queue.
    QString save_file_path;
    QString save_file_format;
    QString save_folder;
    QList<QPointer<DataPreviewItem>> pending_save_items;
    QStringList folder_saved_names;
    // Rows the worker is deleting; they go when its answer comes.
    QList<QPersistentModelIndex> deleting_rows;
    QList<QVariant> atlas_illustration;
    // A list handed to the worker is not touched again until its answer;
    // what was asked for meanwhile waits for that answer.
    QPersistentModelIndex wanted_atlas_index;
    bool atlas_illustration_in_flight = false;
    // The series number of the last series, as the worker reported or a
    // series start took it.
    int current_serie = 0;
    // Patients page.
    HierarchicalListItemDelegate *strip_item_delegate = nullptr;
    // The card in the patient editor, by key: its answer changes this one.
    QPair<int, int> edited_patient{-1, -1};
    FileChooser file_chooser;
    // Atlas page.
    QImage diagnosis_image;
    bool atlas_header_menu_connected = false;
    // Comparison lists.
    NonHierarchicalProxyModel *recent_media_flat_model = nullptr;
    HierarchicalListSortFilterProxyModel *atlasCmp_list_proxy = nullptr;
    HierarchicalListSortFilterProxyModel *cmp1_list_proxy = nullptr;
    HierarchicalListSortFilterProxyModel *cmp2_list_proxy = nullptr;
    // Removable-drive page.
    std::function<QList<drive_volume>()> volume_lister;
    QStandardItemModel *usb_images_model = nullptr;
    HierarchicalListSortFilterProxyModel *usb_images_filter = nullptr;
    DataPreviewItem *usb_current_item = nullptr;
    clickedGraphicsScene *usb_scene = nullptr;
    ZoomedGraphicsView *usb_zoom = nullptr;
    QImage usb_image;
    QImage usb_image_green;
    QImage usb_image_blue;
    QImage usb_image_red;
    ImageViewerPane *usb_pane = nullptr;
    ThumbnailLoader *usb_thumbnails = nullptr;
    // Clicked files are read here; the serial of the last click decides
    // which answer is shown.
    OrderedWorker *usb_opener = nullptr;
    std::shared_ptr<std::atomic<int>> usb_open_serial = std::make_shared<std::atomic<int>>(0);
    UsbPictureReader usb_picture_reader;
    // The listed files by path, for the thumbnails that arrive later.
    QHash<QString, DataPreviewItem *> usb_listed;
    QTimer usb_relist;
    QSet<QString> usb_changed_folders;
    // The copy the edit dialog works on (a child of the window): a relisting
    // may free the listed one while the dialog is open.
    DataPreviewItem *usb_edit_item = nullptr;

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
    // Brightness in force before the negatoscope raised it; set only while
    // it must still be given back.
    std::optional<int> saved_monitor_brightness;
    QString caption_title_text;

    // pictures kept on disk while the database is away, and saves still
    // unanswered at exit (mainwindow_picture_backups.cpp)
    void connect_picture_backups(database *db);
    // Sends every backup waiting on disk to the worker.
    void resend_picture_backups();
    void on_picture_backup_stored(const picture_backup &backup, int id, int src);
    void on_picture_backup_refused(const picture_backup &backup, const QString &reason);
    // Writes a picture the database could not take into the images folder,
    // whole or not at all, and registers it to be stored later; the path, or
    // empty with the reason in `fault`.
    QString write_picture_backup(DataPreviewItem *item, const QImage &picture, QString *fault);
    // At exit, once the worker's thread has ended: a save whose answer never
    // came is either stored (its answer was dropped) or written as a backup.
    void write_unanswered_picture_saves();
    // Saves asked with a disk backup and not answered yet, with their pictures.
    QHash<DataPreviewItem *, QImage *> unanswered_saves;
};
