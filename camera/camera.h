#pragma once

#include "camera_type.h"
#include "data_preview_item.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <opencv2/core.hpp>

Q_DECLARE_METATYPE(cv::Mat)

// The capture worker: owns the one microscope camera, lives in the camera
// thread and talks to the camera page only through queued signals.
//
// So far it opens no device: it keeps the chosen kind and the connection
// state that the main window reads, and declares the hand-off signals and
// slots the main window wires at start-up. The capture paths fill it in.
class camera : public QObject
{
    Q_OBJECT

public:
    explicit camera(int id, QObject *parent = nullptr);
    ~camera() override;

    // Read from the GUI thread while the camera thread changes them.
    bool isConnected() const { return connected.load(); }

signals:
    void send_cam_video_resolution(int width, int height);
    void send_cam_state(bool is_connecnted, QString cam_name, int cam_id);
    void send_wb_gain_min_max_values(int min, int max);
    void send_change_snap_resolution_combobox_availability(bool state);
    void send_uvcsam_snap_resolution(int res_id);
    void send_scmcam_snap_resolution(int res_id);
    // The receiver owns the picture and the item.
    void send_snap(QImage *snap, DataPreviewItem *snap_info, QString camera_info);
    void send_frame(QImage frame, bool frames_stabilization, cv::Mat image);
    void cameraForTitle(camera_type cam_type, bool in_connection);

public slots:
    void set_cam_type_value(camera_type value);
    void reset_cam_ROI();
    void make_snap();
    // Releases the one frame of a vendor camera that may be on its way.
    void confirm_frame_procceed();
    camera_type camType() const { return cam_type.load(); }

private:
    std::atomic<camera_type> cam_type{camera_none};
    std::atomic_bool connected{false};
    std::atomic_bool frame_in_flight{false};
    int cam_id = 0;
    QString cam_name = QStringLiteral("none");
};
