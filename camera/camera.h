#pragma once

#include "camera_type.h"
#include "data_preview_item.h"
#include "toupcam.h"
#include "touptek_settings.h"
#include "uvcsam.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QElapsedTimer>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

Q_DECLARE_METATYPE(cv::Mat)

class QTimer;
class system_camera_list;
class video_capture_factory;

// The capture worker: owns the one microscope camera, finds it among the
// devices of the station, opens it through the vendor SDK or OpenCV, keeps
// it open across unplugging, and hands its frames one at a time to the
// camera page. It lives in the camera thread; every request reaches it as a
// queued signal and every answer leaves it as a signal. The implementation
// is split by concern: camera_connection.cpp (choice of kind, polling,
// opening and release), camera_touptek*.cpp, camera_uvcsam.cpp,
// camera_opencv.cpp, camera_frames.cpp (processing and hand-off),
// camera_controls.cpp and camera_roi.cpp (the settings of the vendor
// cameras), camera_snapshot.cpp and camera_profile.cpp (what a profile file
// says is read by camera_profile_reader.cpp, without a camera).
class camera : public QObject
{
    Q_OBJECT

public:
    explicit camera(int id, QObject *parent = nullptr);
    ~camera() override;

    // Read from the GUI thread while the camera thread changes them.
    bool isConnected() const { return connected.load(); }

    // Seams, set before the worker moves to its thread.
    struct timer_intervals
    {
        int poll = 1499;           // device polling
        int kind_gate = 3000;      // one change of kind per period
        int frame = 50;            // OpenCV frame reading
        int hdmi_frame = 33;       // the same for the HDMI adapter
        int profile_reread = 2000; // second profile reading of a uvcsam camera
        int lost_capture = 2000;   // failed OpenCV reads before the camera counts as lost
        // No new frame of a vendor camera for this long (or five frame
        // periods, or three exposures, when longer) while not frozen: the
        // camera counts as hung and is opened anew.
        int stall = 2000;
        // How long a snapshot waits for a fresh frame before it is refused.
        int snap_wait = 1000;
        // The age a frame may have for a snapshot: two frame periods, but
        // never less than this, and this while the period is not known yet.
        int fresh_frame = 100;
    };
    void set_timer_intervals(const timer_intervals &intervals);
    timer_intervals timer_intervals_in_use() const { return intervals; }
    void set_system_cameras(std::shared_ptr<system_camera_list> list);
    void set_capture_factory(std::shared_ptr<video_capture_factory> factory);

    // Ends capture from the worker's own thread before that thread stops:
    // a snapshot still waiting for its still image or fresh frame is taken
    // first (waited for as long as a snapshot waits), then the camera is
    // released (its profile saved) and the timers go, and no report leaves
    // the worker any more. The destructor runs it when needed.
    void shut_down();

    // The vendor SDKs call these on their own threads, with the worker as context.
    static void touptek_event_callback(unsigned event, void *context);
    static void uvcsam_event_callback(unsigned bits, void *context);
    static void scmcam_event_callback(unsigned bits, void *context);

signals:
    // The settings record and the resolution list travel as copies.
    void send_touptek_settings(touptek_settings_struct touptek_settings);
    void send_touptek_exposure(ushort gain, uint expo_time);
    void send_touptek_temp_tint(int wb_temp, int wb_tint);
    void send_touptek_rgb_gain(int gain_r, int gain_g, int gain_b);
    void send_touptek_minMaxAutoExpoTimeAGain(uint max_auto_expo_time, uint min_auto_expo_time, ushort max_auto_gain,
                                              ushort min_auto_gain);
    void send_red_filter_state(bool value);
    void send_green_filter_state(bool value);
    void send_blue_filter_state(bool value);
    void send_freeze_cam_state(bool value);
    void send_WBAuxRect_value(QPointF pos, QRectF rect, QSizeF max_resolution, int id);
    void send_cam_resolutions_list(QVector<QSize> list_res, int frame_res, int snap_res);
    void send_cam_video_resolution(int width, int height);
    void send_cam_state(bool is_connecnted, QString cam_name, int cam_id);
    void send_wb_gain_min_max_values(int min, int max);
    void send_change_snap_resolution_combobox_availability(bool state);
    void send_uvcsam_snap_resolution(int res_id);
    void send_scmcam_snap_resolution(int res_id);
    // The receiver owns the picture and the item.
    void send_snap(QImage *snap, DataPreviewItem *snap_info, QString camera_info);
    void send_frame(QImage frame, bool frames_stabilization, cv::Mat image);
    void cam_ROI_zoom_in_limit_met();
    void cam_ROI_zoom_out_limit_met();
    void cam_ROI_move_up_limit_met();
    void cam_ROI_move_down_limit_met();
    void cam_ROI_move_right_limit_met();
    void cam_ROI_move_left_limit_met();
    void send_voice_state(bool is_voice_enabled);
    void cameraForTitle(camera_type cam_type, bool in_connection);
    // The kind now in force, each time a choice is applied (a choice made
    // while changes were closed is applied later), so the menu can follow.
    void cam_type_changed(camera_type cam_type);
    // A short Russian text for the doctor: the camera was lost and is being
    // opened anew, or a snapshot could not be taken fresh.
    void send_camera_notice(QString text);

public slots:
    void releaseOtherCam();
    void set_cam_type_value(camera_type value);
    void change_cam_red_filter_value();
    void change_cam_green_filter_value();
    void change_cam_blue_filter_value();
    void change_cam_is_freeze_value();
    void change_cam_stabilization_value();
    void get_WBAuxRect_value();
    void set_WBAuxRect_value(QPointF pos, QRectF rect);
    void cam_ROI_zoom_in();
    void cam_ROI_zoom_out();
    void cam_ROI_move_up();
    void cam_ROI_move_down();
    void cam_ROI_move_right();
    void cam_ROI_move_left();
    void reset_cam_ROI();
    void set_cam_ROI();
    void setRedFilterValue(int val);
    bool set_touptek_rgb_gain_mode(bool value);
    bool set_touptek_horizontal_flip(bool value);
    bool set_touptek_vertical_flip(bool value);
    bool set_touptek_auto_expo(bool value);
    bool set_touptek_gain_red(int value);
    bool set_touptek_gain_green(int value);
    bool set_touptek_gain_blue(int value);
    bool set_touptek_expo_value(int value);
    bool set_touptek_color_temp(int value);
    bool set_touptek_color_tint(int value);
    bool set_touptek_bright_value(int value);
    bool set_touptek_contrast_value(int value);
    bool set_touptek_gamma_value(int value);
    bool set_touptek_saturation_value(int value);
    bool set_touptek_hue_value(int value);
    bool set_touptek_expo_gain(int value);
    void make_snap();
    bool make_touptek_auto_wb();
    bool rotate_left();
    bool rotate_right();
    void open_touptek_cam_profile();
    void save_touptek_cam_profile();
    // The same with a profile file the user named instead of the last used one.
    void open_touptek_cam_profile_file(const QString &file);
    void save_touptek_cam_profile_as(const QString &file);
    void request_cam_settings();
    void open_uvcsam_profile();
    void save_uvcsam_cam_profile();
    void open_scmcam_profile();
    void save_scmcam_profile();
    void apply_touptek_settings();
    void apply_ucvsam_settings();
    void apply_scmcam_settings();
    void check_WBAuxRect_borders(QSizeF size);
    bool check_AuxRect_borders(RECT rect, QSizeF size);
    void set_frame_resolution(int id);
    void set_snap_resolution(int id);
    void delete_cam_instance();
    // Releases the one frame that may be on its way to the camera page.
    void confirm_frame_procceed();
    camera_type camType() const { return cam_type.load(); }
    void enableCamChange();

private slots:
    void get_other_cam_frame();
    void update_connection();

private:
    // camera_connection.cpp
    bool connect_camera();
    bool start_camera();
    void release_camera();
    bool fail_opening();
    void ensure_connection_timer();
    // camera_touptek.cpp
    bool open_touptek();
    bool start_touptek();
    void set_touptek_frame_resolution(int id);
    void handle_touptek_event(unsigned event);
    void handle_touptek_frame();
    void take_touptek_still();
    void send_touptek_still(HToupcam h);
    void ask_for_owed_still(HToupcam h);
    void close_touptek();
    // camera_uvcsam.cpp
    int poll_uvcsam_devices(camera_type kind);
    bool open_uvcsam(camera_type kind);
    void start_uvcsam_stream(camera_type kind, int id);
    void handle_uvcsam_bits(camera_type kind, unsigned bits);
    void handle_uvcsam_frame(camera_type kind);
    void close_uvcsam_handles();
    // camera_opencv.cpp
    bool open_opencv();
    void start_opencv();
    void set_opencv_frame_resolution(int id);
    void make_opencv_snap();
    bool read_snapshot_frame(cv::Mat &bgr);
    void notice_failed_read();
    QImage rgb32_frame(const cv::Mat &bgr);
    // camera_frames.cpp
    QImage take_pooled_frame(int width, int height);
    void keep_in_pool(const QImage &frame);
    cv::Mat &free_handout_matrix();
    void process_colours(QImage &image) const;
    bool claim_frame_slot();
    void hand_out_frame(const QImage &frame, const cv::Mat &image = cv::Mat());
    bool can_take_filter() const;
    void toggle_filter(std::atomic_bool &chosen, std::atomic_bool &other, std::atomic_bool &third,
                       void (camera::*report)(bool));
    // camera_profile.cpp
    QString profile_path() const;
    void save_resolution_indexes();
    void read_resolution_indexes(camera_type kind, int count);
    void read_uvcsam_group(const QString &group, const QString &prefix, bool fixed_limits);
    void write_settings_group(const QString &group, const QString &prefix, const QString &path);
    void read_touptek_profile(const QString &path);

public:
    // A missing file, or a regular file no larger than any profile.
    static bool profile_is_readable(const QString &path);

private:
    // camera_controls.cpp
    HUvcsam open_uvcsam_handle() const;
    bool put_uvcsam(int property, int value);
    bool put_to_camera(HRESULT (*toupcam_put)(HToupcam, int), int uvcsam_property, int value);
    bool put_temp_tint(int touptek_settings_struct::*field, int value);
    void put_gains_again();
    bool put_white_balance_gains(int uvcsam_property, int value);
    bool return_to_manual_exposure();
    void read_auto_exposure_limits(const QString &group, const QString &prefix, bool uvcsam_defaults);
    void push_uvcsam_settings();
    // camera_roi.cpp
    bool current_size(HToupcam h, int &width, int &height) const;
    void step_roi(int &value, int step, int low, int high);
    bool mirror_wb_position(double &x, double &y, double rw, double rh, double w, double h) const;
    // camera_snapshot.cpp
    QString camera_info_text() const;
    static DataPreviewItem *new_snapshot_item();
    void emit_snapshot(const QImage &image);
    void snap_from_last_frame();
    void wait_for_fresh_frame();
    void finish_waiting_snaps();
    void refuse_waiting_snaps();
    void take_waiting_snaps_before_shut_down();
    // camera_health.cpp
    static qint64 monotonic_ns();
    static QString stale_snapshot_notice();
    static QString no_camera_snapshot_notice();
    void note_frame_arrival();
    void store_last_frame(const QImage &frame);
    bool last_frame_fresh(qint64 stamp_ns) const;
    void watch_frames(bool on);
    void check_frame_stall();
    void lose_camera(const QString &notice);
    void lose_unplugged_camera();
    void lose_camera_of_event(unsigned event, void *handle);

    bool handle_open(camera_type kind) const;
    bool capture_open() const { return capture && capture->isOpened(); }
    bool resolution_index_valid(int index) const { return index >= 0 && index < list_res.size(); }

    std::atomic<camera_type> cam_type{camera_none};
    touptek_settings_struct touptek_settings;
    std::atomic<HToupcam> toupcam_handle{nullptr};
    std::unique_ptr<cv::VideoCapture> capture; // the OpenCV kinds' device, null when closed
    std::atomic<HUvcsam> uvcsam_handle{nullptr};
    std::atomic<HUvcsam> scmcam_handle{nullptr};
    QVector<QSize> list_res;
    cv::Mat cv_frame;
    QImage last_frame;    // guarded by frame_lock
    std::unique_ptr<std::uint8_t[]> uvcsam_buffer;
    std::unique_ptr<std::uint8_t[]> scmcam_buffer;
    std::array<UvcsamDevice, UVCSAM_MAX> uvcsam_devices{};
    std::array<UvcsamDevice, UVCSAM_MAX> scmcam_devices{};
    QTimer *connection_timer = nullptr;
    QTimer *frame_timer = nullptr;
    QTimer *cam_change_timer = nullptr;
    int cam_id = 0;
    QString cam_name = QStringLiteral("none");
    std::atomic_int frame_res{0};
    int snap_res = 0;
    bool in_connection = false;
    std::atomic_bool connected{false};
    std::atomic_bool frozen{false};
    std::atomic_bool green_filter{false};
    std::atomic_bool red_filter{false};
    std::atomic_bool blue_filter{false};
    std::atomic_bool frames_stabilization{false};
    std::atomic_bool frame_in_flight{false};
    std::atomic_int red_wavelength{590};
    std::atomic_bool reopening{false};
    bool cam_change_enabled = true;
    unsigned manual_expo_time = 0xFFFFFFFF;
    unsigned short manual_gain = 0xFFFF;

    // A kind chosen while changes were closed, applied when they reopen.
    bool kind_waiting = false;
    camera_type waiting_kind = camera_none;
    // The kind whose camera is open, so its resolution indexes are saved
    // under its own keys when it is released.
    camera_type open_kind = camera_none;
    // Size of the running uvcsam stream, read on the SDK's thread.
    std::atomic_int stream_width{0};
    std::atomic_int stream_height{0};
    int opencv_device_index = 0;
    QElapsedTimer last_good_read;
    // Set, and signals blocked, under handout_lock: frames are handed out
    // on the SDK's threads.
    bool shut = false;
    std::mutex handout_lock;

    // Frame health of the vendor cameras: when the last frame came from the
    // SDK and the period between frames (both written on the SDK's thread),
    // and when last_frame was stored (guarded by frame_lock).
    std::atomic<qint64> last_arrival_ns{0};
    std::atomic<qint64> frame_period_ns{0};
    std::atomic_bool frame_seen{false}; // since delivery last started
    qint64 last_frame_stamp_ns = 0;
    QTimer *stall_timer = nullptr;
    // Snapshots asked for while the last frame was stale, answered by the
    // next frame or refused when snap_wait_timer runs out.
    std::atomic_int snaps_waiting{0};
    qint64 snaps_waiting_since_ns = 0; // a frame stored after this is of the moment asked for
    QTimer *snap_wait_timer = nullptr;
    bool still_waiting = false;
    // Presses that came while a still was on its way: the camera keeps one
    // still request at a time, so each is asked for once the one before has
    // come (worker thread only).
    int stills_owed = 0;
    // The camera said its still image is ready (on its own thread); read
    // where the worker cannot wait for the event it posts.
    std::atomic_bool still_ready{false};
    // The frame the last snapshot was made of (its stamp; for the OpenCV
    // kinds the count of frames read then), so no frame makes two.
    qint64 last_snap_stamp_ns = 0;
    quint64 opencv_reads = 0;
    quint64 last_snap_read = 0;

    timer_intervals intervals;
    std::shared_ptr<system_camera_list> system_cameras;
    std::shared_ptr<video_capture_factory> capture_factory;
    std::mutex frame_lock;
    // Used by the one thread that delivers frames: an SDK thread, or the
    // worker's own for the OpenCV kinds; never two of them at once.
    std::array<QImage, 3> frame_pool;
    // The RGB matrices handed out with the OpenCV kinds' frames, written
    // again once no receiver holds them (same thread rule as frame_pool).
    std::array<cv::Mat, 2> handout_matrices;
};
