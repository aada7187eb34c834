// The camera page's live picture: each frame of the worker fitted to the
// camera view with its overlays, the answer that lets the worker send the
// next one, the frame rate, the aim mark and the stabiliser.

#include "camera_page.h"

#include "clicked_graphics_scene.h"
#include "clicked_graphics_view.h"
#include "common_helpers.h"
#include "connection_check.h"
#include "frame_stabilizer.h"
#include "ordered_worker.h"
#include "patient_window.h"
#include "slider_camera.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>

namespace {

// Equal within a relative tolerance of 1e-12.
bool nearly_equal(double a, double b)
{
    return qAbs(a - b) * 1000000000000.0 <= qMin(qAbs(a), qAbs(b));
}

} // namespace

void CameraPage::prepare_first_cam_scene()
{
    // The view keeps its scene for its whole life and releases it.
    camera_scene = new clickedGraphicsScene(first_cam_view);
    check_connected(connect(camera_scene, &clickedGraphicsScene::graphicsScenePressEvent, this, &CameraPage::set_aim),
                    Q_FUNC_INFO);
    first_cam_view->setScene(camera_scene);
    first_cam_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    first_cam_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    first_cam_view->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    first_cam_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    aim.clear();
    aim.set_image(QImage(QStringLiteral(":/icons/icons/aim.png")));
    live_stabilizer = std::make_shared<LiveFrameStabilizer>();
    stabilizing_worker = new OrderedWorker(QStringLiteral("stabilizer"), this);
}

void CameraPage::display_first_cam_frame(QImage frame, bool frames_stabilization, cv::Mat image)
{
    Q_UNUSED(image)
    // The frame is kept as it came (RGB888 or RGB32); its users convert it
    // when they need another format, so a frame is not converted twice.
    latest_cam_frame = frame;
    ++frames_this_second;
    // The patient's monitor shows the frame as the camera sent it.
    if (patient_monitor && patient_monitor->isVisible())
        patient_monitor->show_frame(&frame);
    route_cam_frame(frame, frames_stabilization);
}

void CameraPage::route_cam_frame(const QImage &frame, bool frames_stabilization)
{
    if (stabilizing_frame) {
        // Frames are shown in the order they came: this one waits for the
        // one being stabilised. Only the newest waits; one it replaces is
        // answered now, so the worker is never held.
        if (waiting_frame)
            emit send_first_cam_frame_procceed();
        waiting_frame = std::make_pair(frame, frames_stabilization);
        return;
    }
    if (!frames_stabilization || frame.isNull()) {
        show_cam_frame(frame);
        return;
    }
    // The stabiliser measures and warps full frames: on its own thread, so
    // the page stays responsive, one frame at a time.
    stabilizing_frame = true;
    std::shared_ptr<LiveFrameStabilizer> stabilizer = live_stabilizer;
    stabilizing_worker->run(
        this, [stabilizer, frame] { return stabilizer->stabilize_frame(frame); },
        [this, frame](const QImage &stabilized) {
            stabilizing_frame = false;
            show_cam_frame(stabilized.isNull() ? frame : stabilized);
            if (waiting_frame) {
                const std::pair<QImage, bool> next = *waiting_frame;
                waiting_frame.reset();
                route_cam_frame(next.first, next.second);
            }
        });
}

void CameraPage::show_cam_frame(QImage frame)
{
    if (!frame.isNull())
        connecting_label->hide();
    if (wired_cam_type() != camera_toupcam)
        frame = digital_zoom.crop(frame);
    QImage shown = scale_frame_to_view(frame, first_cam_view->size());
    if (shown.isNull())
        shown = frame;
    if (recording)
        draw_recording_clock(shown, record_clock.elapsed());
    show_live_frame(camera_scene, shown, recording && current_cam_index == 0, &aim);

    QGraphicsItem *wb_rect = find_scene_item(camera_scene, QStringLiteral("resizableFrameItem"));
    bool wb_rect_wanted = !wb_rect;
    if (wb_rect) {
        const QSizeF kept = wb_rect->data(1).toSizeF();
        const QSizeF now(shown.width(), shown.height());
        wb_rect->setData(1, now);
        wb_rect_wanted = !nearly_equal(kept.width(), now.width()) || !nearly_equal(kept.height(), now.height());
    }
    if (wb_rect_wanted && current_cam_index == 0 && camera_panel_->get_checkBoxDisplayWBRect()->isChecked())
        emit get_WBAuxRect_value_request();

    emit send_first_cam_frame_procceed();
}

void CameraPage::reset_cam_fps()
{
    if (cam_connected) {
        camera_panel_->get_labelCamera1Status()->setText(QStringLiteral("Скорость (к/c) = ")
                                                         + QString::number(frames_this_second));
        frames_in_window += frames_this_second;
        frames_this_second = 0;
    }
    if (++fps_ticks == 10) {
        average_fps = frames_in_window / 10;
        frames_in_window = 0;
        fps_ticks = 0;
    }
    // A frame whose answer got lost would hold the worker for ever.
    if (cam_connected && average_fps == 0 && !cam_frozen)
        emit send_first_cam_frame_procceed();
}

void CameraPage::set_aim(QGraphicsSceneMouseEvent *event)
{
    if (!event || !(event->buttons() & Qt::RightButton))
        return;
    if (camera_scene->items(event->scenePos(), Qt::IntersectsItemShape).isEmpty())
        return;
    QGraphicsItem *parent = find_scene_item(camera_scene, QStringLiteral("parentItem"));
    if (!parent)
        return;
    if (aim.is_set()) {
        delete find_scene_item(camera_scene, QStringLiteral("aimItem"));
        aim.clear();
        return;
    }
    QGraphicsItem *frame_item = find_scene_item(camera_scene, QStringLiteral("frameItem"));
    if (!frame_item)
        return;
    if (!aim.place(event->scenePos(), frame_item->boundingRect().size()))
        return;
    const QSize frame_size(int(frame_item->boundingRect().width()), int(frame_item->boundingRect().height()));
    const QImage mark = aim.image_for(frame_size);
    auto *aim_item = new QGraphicsPixmapItem(QPixmap::fromImage(mark), parent);
    aim_item->setPos(aim.rect_on(frame_size).topLeft());
    aim_item->setZValue(1);
    aim_item->setData(0, QStringLiteral("aimItem"));
}
