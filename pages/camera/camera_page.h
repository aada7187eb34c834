#pragma once

#include "camera_light_panel.h"
#include "camera_type.h"
#include "camera_wire_table.h"
#include "capture_row.h"
#include "outbox_core.h"
#include "data_preview_item.h"
#include "database_record_types.h"
#include "image_viewer_pane.h"
#include "key_combinations.h"
#include "key_dispatch.h"
#include "live_view.h"
#include "pelco_head_ports.h"
#include "touptek_settings.h"
#include "video_recorder_thread.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>

class LiveFrameStabilizer;
class HierarchicalListSortFilterProxyModel;
class OrderedWorker;
class QAbstractItemModel;
class QStandardItemModel;
class QGraphicsSceneMouseEvent;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QTreeView;
class QVBoxLayout;
class QWheelEvent;
class QWidget;
class SettingsMenu;
class clickedGraphicsScene;
class clickedGraphicsView;
class patient_window;
class slider_camera;

// The camera page: the live view, snapshots, series and videos, the camera panel and the light.
//
// The implementation is split by concern into camera_page_*.cpp files: the
// worker's connection tables and the camera kinds (worker), the worker's
// reports (controls), the live view (live), snapshots and series (snaps),
// recording (video), the settings controls (settings), zoom and move
// (zoom) and the camera keys (hotkeys). The light section of the side
// panel is a CameraLightPanel, the SG camera's head a PelcoHeadPorts.
class CameraPage : public QObject
{
    Q_OBJECT

public:
    // The widgets of the window's form that the page owns.
    struct Widgets
    {
        QWidget *pageCamera;
        QVBoxLayout *cameraLayout;
        QWidget *widgetCameraToolbar;
        // The live picture, or in its place the message that no camera is
        // connected.
        QWidget *widgetNormalScreen;
        QWidget *widgetCameraMessage;
        QTreeView *treeRecentMedia;
        QToolButton *buttonCameraSnap;
        QToolButton *buttonStartSnapSeries;
        QToolButton *buttonVideoGrab;
        QToolButton *buttonCameraFreeze;
        QToolButton *buttonCameraFilter_R;
        QToolButton *buttonCameraFilter_G;
        QToolButton *buttonCameraFilter_B;
        QSlider *sliderRedFilterCamera;
        QToolButton *buttonCameraZoomIn;
        QToolButton *buttonCameraZoomOut;
        QToolButton *buttonCameraMoveUp;
        QToolButton *buttonCameraMoveDown;
        QToolButton *buttonCameraMoveLeft;
        QToolButton *buttonCameraMoveRight;
        QToolButton *buttonCameraFullScreen;
    };

    // Made from its widgets of the window's form; dialogs open over
    // dialog_parent, which is also the page's parent. The snapshots' disk
    // copies are written on the picture worker the window shares with the
    // gallery; the hold state is the window's one press-and-hold repeat,
    // shared with the picture panes.
    CameraPage(const Widgets &widgets, QWidget *dialog_parent, OrderedWorker *snapshot_worker,
               const PaneHoldState &hold);
    ~CameraPage() override;

    // What the page is given by the window.
    // Whether the camera page is the one shown.
    void set_page_shown(std::function<bool()> shown) { page_shown = std::move(shown); }
    void set_patient_monitor(patient_window *monitor) { patient_monitor = monitor; }
    // The settings menu's camera entries and the head's port list.
    void set_settings_menu(SettingsMenu *menu);
    // The series number of the last series, and the start of the next one.
    void set_series_numbers(std::function<int()> current, std::function<void()> start_next)
    {
        current_serie = std::move(current);
        start_next_serie = std::move(start_next);
    }
    // The file choosers of the camera profiles: caption, starting place, filter.
    using file_chooser = std::function<QString(const QString &, const QString &, const QString &)>;
    void set_profile_choosers(file_chooser open_file, file_chooser save_file)
    {
        choose_open_file = std::move(open_file);
        choose_save_file = std::move(save_file);
    }
    // Registers the page's key actions, which the keys dispatch.
    void register_key_actions(KeyDispatch &dispatch);
    // The page's recent strip over the gallery's recent media: what the
    // camera made since start, newest first; sorted and filtered again
    // after a refill of the gallery.
    void show_recent_media(QStandardItemModel *recent_media);
    // What the list of recent pictures beside the live view shows, which the
    // full screen lists too; null before show_recent_media.
    QAbstractItemModel *recent_media_list() const;
    void refresh_recent_media();

    clickedGraphicsView *camera_view() const { return first_cam_view; }
    QPushButton *floating_snap_button() const { return snap_button; }
    // In full screen: the floating snapshot button shown over the view,
    // centred (the otoscope's place) or in the corner.
    void show_floating_snap_button(bool centred);
    slider_camera *camera_panel() const { return camera_panel_; }

    // The camera page, for the program's checks.
    const QImage &latest_camera_frame() const { return latest_cam_frame; }
    int camera_frames_per_second() const { return average_fps; }
    bool is_recording() const { return recording; }
    // A frame is with the stabiliser (later ones wait for it).
    bool is_stabilizing_frame() const { return stabilizing_frame; }
    int recorded_frames() const { return video_recorder.frames_written(); }
    bool is_series_running() const { return series_running; }
    const AimMark &camera_aim() const { return aim; }
    DigitalZoom &camera_digital_zoom() { return digital_zoom; }
    clickedGraphicsScene *camera_page_scene() const { return camera_scene; }
    QTimer &camera_fps_timer() { return fps_timer; }
    QTimer &camera_series_timer() { return snap_series_timer; }
    QTimer &camera_record_timer() { return record_timer; }
    QString video_temp_file() const { return video_temp_path; }
    // Where a finished recording goes: asked of the user by a save dialog
    // unless a test puts its own chooser here. An empty answer is a cancel.
    using video_target_chooser = std::function<QString(QWidget *parent, const QString &start_path)>;
    void set_video_target_chooser(video_target_chooser chooser) { choose_video_target = std::move(chooser); }
    // The camera worker the page's connection tables are wired to.
    QObject *wired_camera() const { return wired_cam; }
    // Wires the page to a worker (the camera worker, or a stand-in with the
    // same signals and slots): the permanent rows, then the tables. Defined
    // in camera_worker_wiring.h.
    template <class Worker>
    void attach_camera_worker(Worker *cam);
    // The camera view's zoom and move state and the SG camera's head.
    PelcoDCamera *camera_head() { return &head_ports.head(); }
    int camera_roi_percent() const { return cam_roi_percent; }

    // The reflect command of the camera keys: toggles the horizontal flip. A
    // plain member: no form widget has this name.
    void on_key_reflect_camera_image_clicked();
    // The light section of the side panel and its controller: the window
    // starts it once the settings are loaded, keeps its levels in the
    // settings and puts the lights off as it closes.
    CameraLightPanel &light_panel() { return *light_panel_; }

    // The camera page's controls for a camera that is, or is not, connected.
    void reset_cam_interface(bool value);
    // The camera-kind slot of each kind 1 to 9.
    static const QMap<camera_type, void (CameraPage::*)()> &camera_kind_slots();
    // A recording still running or still being filed is finished and filed
    // before the program ends.
    void finish_recording_before_exit();
    // Recordings the outbox holds unfinished from the last run: their pieces
    // joined in the writing thread and filed, and the doctor told what ended
    // each (the journal knows: the program's end or a full disk). Leftovers
    // of earlier versions, which no journal names, are filed too.
    void recover_recordings(const QList<held_capture> &unfinished);
    // While the window closes nothing opens a box: what must be said is
    // printed and said at the next start.
    void begin_close() { closing = true; }
    // The hold timer's step while the camera page is current.
    void step_held_camera_button();
    // The camera group of the shortcut table, bound through the window's binder.
    using BindCommand = std::function<void(const key_combinations &, const std::function<void()> &,
                                           const std::function<void()> &)>;
    void check_camera_hotkeys(key_combinations combination, const BindCommand &bind_command);
    // Starts the head's port list, once the settings are loaded.
    void connect_pelco_ports() { head_ports.start(); }

signals:
    // A short notice for the toast.
    void toast_requested(const QString &text);
    // The toolbar's full-screen button: the window shows the live view alone.
    void full_screen_requested();
    // A series started (true) or ended (false).
    void series_running_changed(bool running);
    // Captures for the station's outbox: a snapshot, and a recording as it
    // begins, is filed whole, stays in pieces for the next start or leaves
    // nothing that plays.
    void keeping_picture(capture_row row, shared_picture picture);
    void recording_begun(capture_row row);
    void recording_filed(QString capture_id, QString file_path, QImage icon, QString ended_by);
    void recording_kept_in_pieces(QString capture_id, QString ended_by);
    // A whole recording the window's close stopped: filed and told by the
    // next start.
    void recording_left(QString capture_id, QString file_path, QImage icon, QString ended_by);
    void recording_dropped(QString capture_id);
    // Requests to the camera worker.
    void send_cam_type_value(camera_type value);
    void send_change_red_filter_request();
    void send_change_green_filter_request();
    void send_change_blue_filter_request();
    void send_change_freeze_cam_request();
    void send_horizotal_flip_value(bool value);
    void send_vertical_flip_value(bool value);
    void send_auto_expo_value(bool value);
    void send_color_temp_value(int value);
    void send_color_tint_value(int value);
    void send_expo_gain_value(int value);
    void send_expo_value(int value);
    void send_saturation_value(int value);
    void send_contrast_value(int value);
    void send_bright_value(int value);
    void send_gamma_value(int value);
    void send_hue_value(int value);
    void send_rgb_mode_value(bool value);
    void send_gain_green_value(int value);
    void send_gain_red_value(int value);
    void send_gain_blue_value(int value);
    void send_frame_resolution_value(int value);
    void send_snap_resolution(int value);
    void send_save_camera_profile_request();
    void send_open_camera_profile_request();
    void send_save_camera_profile_as_request(QString file);
    void send_open_camera_profile_file_request(QString file);
    void send_cam_settings_request();
    void send_rotate_right_request();
    void send_rotate_left_request();
    void send_auto_wb_request();
    void send_change_stabilization_request();
    void get_WBAuxRect_value_request();
    void set_WBAuxRect_value_request(QPointF pos, QRectF rect);
    void cam_ROI_zoom_in_request();
    void cam_ROI_zoom_out_request();
    void reset_cam_ROI_request();
    void cam_ROI_move_up_request();
    void cam_ROI_move_down_request();
    void cam_ROI_move_left_request();
    void cam_ROI_move_right_request();
    void sendRedFilterValue(int value);
    void send_first_cam_frame_procceed();
    void send_snap_request();

public slots:
    // While the slide show runs no series is started: both series buttons wait.
    void set_slideshow_running(bool running) { enable_series_start(!running); }
    // Camera kinds, from the menu, the saved settings and the keys.
    void on_action_cameraToupcam_triggered();
    void on_action_cameraZenit_triggered();
    void on_action_cameraWirelessDM_triggered();
    void on_action_cameraDM_triggered();
    void on_action_cameraOtoscope_triggered();
    void onActionCameraUVCSAMTriggered();
    void onActionCameraSCMCAMTriggered();
    void onActionHDMICameraTriggered();
    void onActionSGCameraTriggered();
    // zoom and move buttons, also reached from the arrow keys
    void on_buttonCameraMoveUp_clicked();
    void on_buttonCameraMoveDown_clicked();
    void on_buttonCameraMoveLeft_clicked();
    void on_buttonCameraMoveRight_clicked();

private slots:
    // wiring with the worker (camera_page_worker.cpp)
    void connect_camera_signals();
    void connect_camera_slots();
    void disconnect_camera_signals();
    void disconnect_camera_slots();
    // what the worker reports of its settings (camera_page_controls.cpp)
    void display_touptek_settings(touptek_settings_struct settings);
    void display_touptek_exposure(ushort gain, uint expo_time);
    void display_touptek_minMaxAutoExpoTimeAGain(uint max_auto_expo_time, uint min_auto_expo_time,
                                                 ushort max_auto_gain, ushort min_auto_gain);
    void display_touptek_temp_tint(int temp, int tint);
    void display_touptek_rgb_gain(int red, int green, int blue);
    void display_red_filter_pb_state(bool state);
    void display_green_filter_pb_state(bool state);
    void display_blue_filter_pb_state(bool state);
    void display_freeze_cam_pb_state(bool state);
    void display_WBAuxRect(QPointF pos, QRectF rect, QSizeF max_resolution, int id);
    void display_cam_resolutions_list(QVector<QSize> list_res, int frame_res, int snap_res);
    void lock_cam_ROI_zoom_in();
    void lock_cam_ROI_zoom_out();
    void lock_cam_ROI_move_up();
    void lock_cam_ROI_move_down();
    void lock_cam_ROI_move_right();
    void lock_cam_ROI_move_left();
    // live view (camera_page_live.cpp)
    void prepare_first_cam_scene();
    void set_aim(QGraphicsSceneMouseEvent *event);
    void display_first_cam_frame(QImage frame, bool frames_stabilization, cv::Mat image);
    void get_cam_snap(QImage *snap, DataPreviewItem *snap_info, QString camera_info);
    void set_first_cam_video_resolution(int width, int height);
    void display_cam_state(bool is_connected, QString cam_name, int cam_id);
    // The camera worker's short notices (camera lost, snapshot refused), in the toast.
    void display_camera_notice(QString text);
    // The kind the worker now runs, each time it applies one.
    void display_cam_type(camera_type cam_type);
    void set_wb_gain_min_max_values(int min, int max);
    void set_snap_resolution_combobox_availability(bool state);
    void set_uvcsam_snap_resolution(int res_id);
    void set_scmcam_snap_resolution(int res_id);
    void reset_cam_fps();
    void record_cam_frame();
    void snapSeries_make();
    void on_buttonCameraSnap_clicked();
    // The snapshot key (or its spoken command, or the foot switch): one
    // request per press, or a toast saying why none is made.
    void press_snapshot_key();
    void on_buttonStartSnapSeries_clicked();
    void on_buttonVideoGrab_clicked();
    // The icon a recording is shown and stored with: its frame with the video mark.
    QImage video_icon_of(const QImage &frame) const;
    // zoom and move (camera_page_zoom.cpp)
    void on_buttonCameraZoomIn_clicked();
    void on_buttonCameraZoomOut_clicked();
    void on_buttonCameraZoomIn_pressed();
    void on_buttonCameraZoomOut_pressed();
    void on_buttonCameraMoveUp_pressed();
    void on_buttonCameraMoveDown_pressed();
    void on_buttonCameraMoveLeft_pressed();
    void on_buttonCameraMoveRight_pressed();
    void on_buttonCameraZoomIn_released();
    void on_buttonCameraZoomOut_released();
    void on_buttonCameraMoveUp_released();
    void on_buttonCameraMoveDown_released();
    void on_buttonCameraMoveLeft_released();
    void on_buttonCameraMoveRight_released();
    void zoom_in_camera_image();
    void zoom_out_camera_image();
    void camera_image_inbounds();
    void green_filter_on_camera_image();
    // settings controls (camera_page_settings.cpp): the page form's filter,
    // freeze and red-level controls
    void on_buttonCameraFilter_G_clicked();
    void on_buttonCameraFilter_R_clicked();
    void on_buttonCameraFilter_B_clicked();
    void on_buttonCameraFreeze_clicked();
    void on_sliderRedFilterCamera_valueChanged(int value);
    void hide_WBAuxRect();

private:
    // The page's form widgets, connected explicitly (the page is not the
    // form's parent, so the form's by-name wiring does not find them).
    void connect_form_widgets();
    // The camera view and its floating snapshot button.
    void create_camera_view();
    void customize_pageCamera();
    void toast(const QString &text) { emit toast_requested(text); }
    void on_cameraView_zoom(QWheelEvent *event);
    void switch_camera_kind(camera_type kind);
    // The menu entry, the panel's settings group and the floating snapshot
    // button arranged for a kind.
    void show_camera_kind(camera_type kind);
    // The panel's camera and resolution lists; plain members, as the form
    // has no widgets of these names for its by-name wiring.
    void on_comboBoxCurrentCam_currentIndexChanged(int index);
    void on_comboBoxVideoRes_currentIndexChanged(int index);
    void on_comboBoxPhotoRes_currentIndexChanged(int index);
    void place_floating_snap_button(camera_type kind);
    void move_floating_snap_button(bool centred);
    // The wired worker's kind, read directly (it keeps it atomically).
    camera_type wired_cam_type() const;
    void request_green_filter_toggle();
    void update_camera_filter_buttons();
    void series_step_shot();
    // The side panel's series button and the toolbar's.
    void enable_series_start(bool enabled);
    void end_series();
    // A frame on to the stabiliser or, in its turn, to the view.
    void route_cam_frame(const QImage &frame, bool frames_stabilization);
    void show_cam_frame(QImage frame);
    // A snapshot to the data layer once its disk copy is written.
    void store_cam_snap(QImage *snap, DataPreviewItem *snap_info, const QString &camera_info);
    // Asks the worker for a snapshot, or tells the doctor why not.
    void request_snapshot();
    // Why a snapshot cannot be asked for now; empty when it can.
    QString snapshot_refusal() const;
    void start_recording();
    void stop_recording();
    // Stops the recording and files it; ask_target false keeps it in the
    // temporary folder without asking (the end of the program, a failed
    // write).
    void finish_recording(bool ask_target);
    void file_recorded_video(const VideoRecordingOutcome &outcome, const QString &capture_id, const QImage &frame);
    QString video_temp_folder() const;
    void move_camera_view(QToolButton *button, QToolButton *opposite);
    // zoom and move (camera_page_zoom.cpp)
    void camera_zoom_in_step();
    void camera_zoom_out_step();
    void start_camera_hold(QToolButton *opposite, int step, int action);
    void end_camera_hold();
    // settings controls (camera_page_settings.cpp). The side panel's
    // handlers are plain members: the form's by-name wiring would look for
    // widgets of these names, which live on the panel.
    void connect_camera_settings_controls();
    void forget_view_geometry();
    void on_checkBoxAutoExposure_stateChanged(int state);
    void on_checkBoxRedLevel_stateChanged(int state);
    void on_buttonAutoWhiteBalance_clicked();
    void on_checkBoxDisplayWBRect_stateChanged(int state);
    void on_resizableFrameItem_change(int cam_id);
    void on_buttonRotateLeft_clicked();
    void on_buttonRotateRight_clicked();
    void on_checkBoxFlipVertical_stateChanged(int state);
    void on_checkBoxFlipHorizontal_stateChanged(int state);
    void on_buttonProfileSave_clicked();
    void on_buttonProfileOpen_clicked();
    void on_buttonProfileByDefault_clicked();

    Widgets w;
    QWidget *dialog_parent = nullptr;
    // Given by the window.
    std::function<bool()> page_shown = [] { return false; };
    patient_window *patient_monitor = nullptr;
    SettingsMenu *settings_menu_ = nullptr;
    std::function<int()> current_serie = [] { return 0; };
    std::function<void()> start_next_serie = [] {};
    file_chooser choose_open_file;
    file_chooser choose_save_file;
    // Full-size picture work of the snapshots and the gallery (disk copies,
    // the stored look of a new picture), in order, off the GUI thread.
    HierarchicalListSortFilterProxyModel *camera_media_proxy = nullptr;
    OrderedWorker *snapshot_worker = nullptr;
    PaneHoldState hold;

    // Made with the side panel, which it shows the light on.
    std::unique_ptr<CameraLightPanel> light_panel_;
    QTimer fps_timer;
    QTimer record_timer;
    QTimer snap_series_timer;
    // Ends a series whose snapshots did not all come back.
    QTimer series_end_timer;
    clickedGraphicsView *first_cam_view = nullptr;
    QPushButton *snap_button = nullptr;
    // Shown over the view from the page's start and each new connection
    // until the camera's first frame.
    QLabel *connecting_label = nullptr;
    slider_camera *camera_panel_ = nullptr;
    // The wired worker and its index in the panel's list.
    QObject *wired_cam = nullptr;
    std::function<camera_type()> read_wired_cam_type;
    CameraWireTable page_requests;
    CameraWireTable worker_reports;
    CameraWireTable roi_limit_reports;
    int current_cam_index = 0;
    // The kind last asked of the worker, and whether the worker has yet to
    // report it applied: until then the menu keeps showing that choice.
    camera_type requested_cam_kind = camera_none;
    bool cam_kind_pending = false;
    // Live view.
    QImage latest_cam_frame;
    // Stabilisation runs on a thread of its own, one frame at a time, with
    // one stabiliser for the whole run; a frame that comes meanwhile waits
    // (only the newest).
    std::shared_ptr<LiveFrameStabilizer> live_stabilizer;
    OrderedWorker *stabilizing_worker = nullptr;
    bool stabilizing_frame = false;
    std::optional<std::pair<QImage, bool>> waiting_frame;
    bool cam_connected = false;
    bool cam_frozen = false;
    // Zoom and move of the camera view: the worker's region of interest in
    // percent (100 = the whole sensor, up to 175) and its offsets, as last
    // reported or stepped.
    int cam_roi_percent = 0;
    int cam_roi_x = 0;
    int cam_roi_y = 0;
    int frames_this_second = 0;
    int frames_in_window = 0;
    int average_fps = 0;
    int fps_ticks = 0;
    int video_width = 0;
    int video_height = 0;
    clickedGraphicsScene *camera_scene = nullptr;
    AimMark aim;
    DigitalZoom digital_zoom;
    // Raised while the worker's settings are written into the controls, so
    // the controls' own signals send nothing back.
    bool settings_display_guard = false;
    bool cam_red_filter = false;
    bool cam_green_filter = false;
    bool cam_blue_filter = false;
    // Snapshot series.
    bool series_running = false;
    int series_step = 0;
    int series_received = 0;
    int series_count = 0;
    bool delay_first_video_res = true;
    // Video recording.
    bool recording = false;
    QElapsedTimer record_clock;
    VideoRecorderThread video_recorder;
    QString video_temp_path;
    // The outbox's id of the running recording.
    QString video_capture_id;
    bool closing = false;
    QImage video_icon;
    QString last_video_folder;
    video_target_chooser choose_video_target;
    PelcoHeadPorts head_ports;
};
